// What Find needs of the toolkit beyond the screens' own: word of each change
// of the edit box's text, so that results follow the typing, and the width of
// a painted text, so that a control is put only where no text reaches.
#include "platform/platform.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QString>

#include <math.h>

void PlatformWatchEditBox(void* box, void (*changed)(void))
{
    if (!box || !changed)
        return;
    QLineEdit* edit = static_cast<QLineEdit*>(box);
    // The connection goes with the box when it is destroyed.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [changed](const QString&) { changed(); });
}

static QString FromCp1252(const char* text)
{
    QString s;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        s.append(QChar((char16_t)PlatformCp1252ToCodePoint(*p)));
    return s;
}

int PlatformTextWidth(const char* text, int fontHeight, int fontWidth)
{
    if (!text || !text[0])
        return 0;
    if (fontHeight <= 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return -1;
    // The same font as PlatformText: "arial" at that em height, no kerning,
    // stretched to the average character width asked for.
    QFont font(QStringLiteral("arial"));
    font.setPixelSize(fontHeight);
    font.setWeight(QFont::Normal);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferAntialias);
    QFontMetricsF metrics(font);
    double sx = 1.0;
    if (fontWidth > 0 && metrics.averageCharWidth() > 0)
        sx = fontWidth / metrics.averageCharWidth();
    return (int)ceil(metrics.horizontalAdvance(FromCp1252(text)) * sx);
}
