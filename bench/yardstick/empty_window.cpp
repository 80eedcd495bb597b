// The yardstick of the start-up figure: a Qt program that only opens a window
// of the program's size and paints it white. It prints "painted" at the end
// of its first paint and ends at once, as bench_startup_probe does. It is
// plain Qt on purpose (the program's own platform layer would not be a
// yardstick), so it lives apart from the benchmarks that must not include Qt.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <stdio.h>
#include <unistd.h>

class EmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.end();
        printf("painted\n");
        fflush(stdout);
        _exit(0);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    EmptyWindow window;
    window.resize(800, 500);
    window.show();
    return app.exec();
}
