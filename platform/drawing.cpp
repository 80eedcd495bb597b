// Drawing on the back buffer of the current paint, with the rules of the
// Windows drawing interface that the screens were laid out for.
//
// The back buffer is a 32-bit image of the canvas with a painter on it, made
// at the start of each paint and shown in one copy at its end; the copy is
// kept as the last frame, which tests and tools read. The caller keeps the
// two handles and gives the painter to every drawing call. The rules kept here:
// a rectangle (l, t, r, b) covers the pixels l..r-1 and t..b-1 and its outline
// lies inside that area; a line leaves out its end point; a font is asked for
// by its em height and its average character width; bitmaps are AND-copied,
// so their white lets what lies beneath show through. Colours are 0x00BBGGRR
// and texts Windows-1252 bytes.
//
// Sections: back buffer; rectangles, lines and clipping; text; bitmaps and
// icon; last frame.
#include "platform/platform.h"
#include "platform/qt_text.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

enum { kCanvasLimit = 16384 };   // pixels: no screen is larger; guards against a garbage size

static double gDevicePixelRatio = 1.0;
static QImage gLastFrame;


static QColor Colour(unsigned bgr)
{
    return QColor((int)(bgr & 0xFF), (int)((bgr >> 8) & 0xFF), (int)((bgr >> 16) & 0xFF));
}

static int HasFonts(void)
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] Back buffer
// ---------------------------------------------------------------------------

void PlatformSetDevicePixelRatio(double ratio)
{
    gDevicePixelRatio = ratio > 0 ? ratio : 1.0;
}

void PlatformFreeBackBuffer(void* dc, void* bitmap)
{
    QPainter* painter = (QPainter*)dc;
    if (painter) {
        if (painter->isActive())
            painter->end();
        delete painter;
    }
    delete (QImage*)bitmap;
}

void PlatformCreateBackBuffer(unsigned width, unsigned height, void** dc, void** bitmap)
{
    int w = (int)qBound(1u, width, (unsigned)kCanvasLimit);
    int h = (int)qBound(1u, height, (unsigned)kCanvasLimit);
    // On a high-density screen a canvas pixel is one logical pixel: the image
    // has the screen's resolution so that text and lines stay sharp.
    QSize size(qRound(w * gDevicePixelRatio), qRound(h * gDevicePixelRatio));
    // The last frame's pixels are painted over when its size still fits: a
    // fresh image per paint (8 MB at 1920 x 1080) costs as much as drawing a
    // busy day. The composer paints the whole buffer white first anyway.
    QImage* image;
    if (gLastFrame.size() == size && gLastFrame.devicePixelRatio() == gDevicePixelRatio) {
        image = new QImage(std::move(gLastFrame));
        gLastFrame = QImage();
    } else {
        image = new QImage(size, QImage::Format_RGB32);
        image->setDevicePixelRatio(gDevicePixelRatio);
    }
    QPainter* painter = new QPainter(image);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    *bitmap = image;
    *dc = painter;
}

void PlatformPresentBackBuffer(void* screenDc, void* dc, void* bitmap)
{
    QImage* image = (QImage*)bitmap;
    QPainter* painter = (QPainter*)dc;
    if (painter && painter->isActive())
        painter->end();
    if (image) {
        if (screenDc)
            ((QPainter*)screenDc)->drawImage(QPoint(0, 0), *image);
        gLastFrame = *image;
    }
    PlatformFreeBackBuffer(dc, bitmap);
}

// ---------------------------------------------------------------------------
// [SECTION] Rectangles, lines and clipping
// ---------------------------------------------------------------------------

// Swaps the edges of a rectangle given right to left or bottom to top, as the
// Windows rectangle calls do.
static void NormaliseBox(int* left, int* top, int* right, int* bottom)
{
    if (*right < *left) {
        int t = *left;
        *left = *right;
        *right = t;
    }
    if (*bottom < *top) {
        int t = *top;
        *top = *bottom;
        *bottom = t;
    }
}

void PlatformRectangle(void* dc, int left, int top, int right, int bottom,
                       int penWidth, unsigned penColour, int filled, unsigned fillColour)
{
    QPainter* p = (QPainter*)dc;
    if (!p)
        return;
    NormaliseBox(&left, &top, &right, &bottom);
    int w = right - left;
    int h = bottom - top;
    if (w <= 0 || h <= 0)
        return;
    if (filled)
        p->fillRect(QRect(left, top, w, h), Colour(fillColour));
    if (penWidth > 0) {
        QColor c = Colour(penColour);
        int pw = penWidth;
        int ph = pw < h ? pw : h;   // a band never reaches past the far edge
        int pv = pw < w ? pw : w;
        p->fillRect(QRect(left, top, w, ph), c);
        p->fillRect(QRect(left, bottom - ph, w, ph), c);
        p->fillRect(QRect(left, top, pv, h), c);
        p->fillRect(QRect(right - pv, top, pv, h), c);
    }
}

void PlatformLine(void* dc, int x1, int y1, int x2, int y2, unsigned colour)
{
    QPainter* p = (QPainter*)dc;
    if (!p)
        return;
    QColor c = Colour(colour);
    if (y1 == y2) {
        if (x2 > x1)
            p->fillRect(QRect(x1, y1, x2 - x1, 1), c);
        else if (x2 < x1)
            p->fillRect(QRect(x2 + 1, y1, x1 - x2, 1), c);
        return;
    }
    if (x1 == x2) {
        if (y2 > y1)
            p->fillRect(QRect(x1, y1, 1, y2 - y1), c);
        else
            p->fillRect(QRect(x1, y2 + 1, 1, y1 - y2), c);
        return;
    }
    // Any other slope: Bresenham's walk, stopping before the end point.
    int dx = abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    while (x != x2 || y != y2) {
        p->fillRect(QRect(x, y, 1, 1), c);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void PlatformSetClip(void* dc, int left, int top, int right, int bottom)
{
    QPainter* p = (QPainter*)dc;
    if (!p)
        return;
    NormaliseBox(&left, &top, &right, &bottom);
    p->setClipRect(QRect(left, top, right - left, bottom - top), Qt::ReplaceClip);
}

void PlatformClearClip(void* dc)
{
    QPainter* p = (QPainter*)dc;
    if (p)
        p->setClipping(false);
}

// ---------------------------------------------------------------------------
// [SECTION] Text
// ---------------------------------------------------------------------------

// The face "arial" (fontconfig gives its metric twin where Arial itself is
// missing) at em height fontHeight, normal weight, antialiased, without
// kerning, as the Windows text calls draw it.
static QFont TextFont(int fontHeight)
{
    QFont font(QStringLiteral("arial"));
    font.setPixelSize(fontHeight);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The horizontal scale that gives the font an average character width of
// fontWidth; the natural average is the face's own (its OS/2 xAvgCharWidth).
static double WidthScale(const QFont& font, int fontWidth)
{
    if (fontWidth <= 0)
        return 1.0;
    double natural = QFontMetricsF(font).averageCharWidth();
    return natural > 0 ? fontWidth / natural : 1.0;
}

void PlatformText(void* dc, const char* text, int left, int top, int right, int bottom,
                  unsigned colour, int align, int fontHeight, int fontWidth)
{
    (void)bottom;   // text is top-aligned and never clipped to its box
    QPainter* p = (QPainter*)dc;
    if (!p || !text || !text[0] || fontHeight <= 0 || !HasFonts())
        return;
    QFont font = TextFont(fontHeight);
    double sx = WidthScale(font, fontWidth);
    QFontMetricsF metrics(font);
    int ascent = qRound(metrics.ascent());
    int lineStep = ascent + qRound(metrics.descent());

    // Only a line break inside the text starts a new line: CR LF, LF or CR.
    QString s = QStringFromCp1252(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = s.split(QLatin1Char('\n'));

    p->save();
    p->setFont(font);
    p->setPen(Colour(colour));
    p->setBackgroundMode(Qt::TransparentMode);
    int baseline = top + ascent;
    for (const QString& line : lines) {
        double width = metrics.horizontalAdvance(line) * sx;
        double x = left;
        if (align == 2)
            x = right - width;
        else if (align == 1)
            x = left + (right - left - width) / 2;
        p->save();
        p->translate(floor(x + 0.5), baseline);
        if (sx != 1.0)
            p->scale(sx, 1.0);
        p->drawText(QPointF(0, 0), line);
        p->restore();
        baseline += lineStep;
    }
    p->restore();
}

int PlatformFontAverageWidth(int fontHeight, int fontWidth)
{
    if (fontHeight <= 0 || !HasFonts())
        return -1;
    QFont font = TextFont(fontHeight);
    double sx = WidthScale(font, fontWidth);
    return qRound(QFontMetricsF(font).averageCharWidth() * sx);
}

void* PlatformCreateFont(int fontHeight, int fontWidth)
{
    if (!HasFonts())
        return nullptr;
    QFont* font = new QFont(TextFont(fontHeight > 0 ? fontHeight : 1));
    double sx = WidthScale(*font, fontWidth);
    if (sx != 1.0)
        font->setStretch(qBound(1, qRound(sx * 100), 4000));
    return font;
}

void PlatformDestroyFont(void* font)
{
    delete (QFont*)font;
}

// ---------------------------------------------------------------------------
// [SECTION] Bitmaps and icon
// ---------------------------------------------------------------------------

enum { kBitmapCacheCapacity = 16 };   // the resources hold six bitmaps

// Bitmaps decoded once and kept for the process's life: a paint draws the
// same few buttons many times, and decoding a PNG costs more than drawing it.
static int gBitmapIds[kBitmapCacheCapacity];
static QImage gBitmaps[kBitmapCacheCapacity];
static int gBitmapCount;

// The bitmap of resource id, or null when the resources have none.
static const QImage* FindBitmap(int id)
{
    for (int i = 0; i < gBitmapCount; i++) {
        if (gBitmapIds[i] == id)
            return &gBitmaps[i];
    }
    PlatformEnsureResources();
    char name[32];
    snprintf(name, sizeof name, ":/bitmap_%d.png", id);
    QImage image;
    if (!image.load(QString::fromLatin1(name)))
        return nullptr;
    if (gBitmapCount >= kBitmapCacheCapacity)
        return nullptr;
    gBitmapIds[gBitmapCount] = id;
    gBitmaps[gBitmapCount] = image.convertToFormat(QImage::Format_RGB32);
    return &gBitmaps[gBitmapCount++];
}

int PlatformBitmap(void* dc, int id, int x, int y, int* width, int* height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    const QImage* image = FindBitmap(id);
    if (!image)
        return -1;
    if (width)
        *width = image->width();
    if (height)
        *height = image->height();
    QPainter* p = (QPainter*)dc;
    if (p) {
        p->save();
        p->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p->drawImage(QPoint(x, y), *image);
        p->restore();
    }
    return 0;
}

void* PlatformLoadIcon(void)
{
    if (!HasFonts())
        return nullptr;
    PlatformEnsureResources();
    QIcon* icon = new QIcon;
    const int sizes[] = {16, 24, 32, 48, 256};
    for (int size : sizes)
        icon->addFile(QStringLiteral(":/icon_%1.png").arg(size), QSize(size, size));
    return icon;
}

void PlatformFreeIcon(void* icon)
{
    delete (QIcon*)icon;
}

// ---------------------------------------------------------------------------
// [SECTION] Last frame
// ---------------------------------------------------------------------------

void PlatformFrameSize(int* width, int* height)
{
    double ratio = gLastFrame.isNull() ? 1.0 : gLastFrame.devicePixelRatio();
    *width = qRound(gLastFrame.width() / ratio);
    *height = qRound(gLastFrame.height() / ratio);
}

unsigned PlatformFramePixel(int x, int y)
{
    if (gLastFrame.isNull())
        return 0xFFFFFFFFu;
    double ratio = gLastFrame.devicePixelRatio();
    int px = (int)floor(x * ratio);
    int py = (int)floor(y * ratio);
    if (x < 0 || y < 0 || px >= gLastFrame.width() || py >= gLastFrame.height())
        return 0xFFFFFFFFu;
    QRgb rgb = gLastFrame.pixel(px, py);
    return ((unsigned)qBlue(rgb) << 16) | ((unsigned)qGreen(rgb) << 8) | (unsigned)qRed(rgb);
}

int PlatformSaveFrame(const char* pngPath)
{
    if (gLastFrame.isNull())
        return -1;
    return gLastFrame.save(QString::fromLocal8Bit(pngPath), "PNG") ? 0 : -1;
}
