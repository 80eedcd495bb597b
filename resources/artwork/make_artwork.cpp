// Draws the program's bitmaps and icon into the resources folder. Run once by
// hand when the artwork changes; the resulting PNG files are what the program
// carries. Not part of the build:
//
//   g++ -fPIC make_artwork.cpp -o /tmp/make_artwork $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_artwork resources
//
// The button and navigation bitmaps are 24-bit pictures on white, since they
// are AND-copied onto the canvas: white lets what lies beneath show through.
// The icon is 32-bit with alpha, in the five sizes a desktop asks for.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <math.h>
#include <stdio.h>

static QString gDir;

static QImage WhiteCanvas(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

static int Save(const QImage& image, const char* name, QImage::Format format)
{
    QString path = gDir + QLatin1Char('/') + QLatin1String(name);
    if (!image.convertToFormat(format).save(path, "PNG")) {
        fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

// A light grey disc with a dark grey triangle pointing down (or up).
static int MakeArrow(const char* name, int pointsDown)
{
    QImage image = WhiteCanvas(44, 44);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 232, 232));
    p.drawEllipse(QRectF(1, 1, 42, 42));
    QPolygonF triangle;
    if (pointsDown)
        triangle << QPointF(11, 15) << QPointF(33, 15) << QPointF(22, 31);
    else
        triangle << QPointF(11, 29) << QPointF(33, 29) << QPointF(22, 13);
    p.setBrush(QColor(116, 116, 116));
    p.drawPolygon(triangle);
    p.end();
    return Save(image, name, QImage::Format_RGB888);
}

// A white button face inside a rounded frame about 3 pixels wide.
static int MakeFrame(const char* name, int w, int h, QColor colour)
{
    QImage image = WhiteCanvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), 8, 8);
    p.end();
    return Save(image, name, QImage::Format_RGB888);
}

// A gear of eight teeth around (cx, cy), with a hole in the middle.
static QPainterPath Gear(double cx, double cy, double body, double tip, double hole)
{
    QPainterPath gear;
    gear.addEllipse(QPointF(cx, cy), body, body);
    for (int i = 0; i < 8; i++) {
        QPainterPath tooth;
        tooth.addRect(QRectF(-1.9, -tip, 3.8, tip - body + 1));
        QTransform t;
        t.translate(cx, cy);
        t.rotate(i * 45.0);
        gear = gear.united(t.map(tooth));
    }
    QPainterPath centre;
    centre.addEllipse(QPointF(cx, cy), hole, hole);
    return gear.subtracted(centre);
}

// The settings hot spot: a blue-grey plate with a white gear.
static int MakeSettings(const char* name)
{
    QImage image = WhiteCanvas(41, 27);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(103, 126, 160));
    p.drawRoundedRect(QRectF(0.5, 0.5, 40, 26), 6, 6);
    p.setBrush(Qt::white);
    p.drawPath(Gear(20.5, 13.5, 7.0, 10.5, 3.0));
    p.end();
    return Save(image, name, QImage::Format_RGB888);
}

// The window icon: a green square with a black "T".
static int MakeIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(46, 158, 72));
    double radius = size * 0.14;
    p.drawRoundedRect(QRectF(0, 0, size, size), radius, radius);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(qRound(size * 0.78));
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("T"));
    p.end();
    char name[32];
    snprintf(name, sizeof name, "icon_%d.png", size);
    return Save(image, name, QImage::Format_ARGB32);
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    gDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    int failures = 0;
    failures += MakeArrow("bitmap_131.png", 1);
    failures += MakeArrow("bitmap_132.png", 0);
    failures += MakeFrame("bitmap_135.png", 138, 42, QColor(245, 0, 0));
    failures += MakeFrame("bitmap_139.png", 138, 42, Qt::black);
    failures += MakeFrame("bitmap_140.png", 53, 42, Qt::black);
    failures += MakeSettings("bitmap_141.png");
    const int sizes[] = {256, 48, 32, 24, 16};
    for (int size : sizes)
        failures += MakeIcon(size);
    return failures ? 1 : 0;
}
