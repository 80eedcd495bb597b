// Printing on Qt: the system's print dialog and printer (Qt Print Support),
// or a PDF file written with no printer and no display. Pages are laid out by
// the caller in points (1/72 inch) from the top left of the printable area;
// the painter is scaled here so that a point is a point on every device.
#include "platform/platform.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QString>
#include <QWidget>

#include <stdlib.h>
#include <string.h>

// The one open document.
static QPainter* gPainter;
static QPdfWriter* gPdf;        // when writing a file
static QPrinter* gPrinter;      // when printing (or printing to a file from the dialog)
static QRectF gPage;            // the printable area in points
static int gFailed;             // a page could not be started

// The queued answer of the next print dialog (tests and tools).
static int gAnswerQueued;
static int gAnswerPrint;
static char gAnswerPath[1024];

static const double kMarginMm = 15.0;

static QString FromCp1252(const char* text)
{
    QString s;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        s.append(QChar((char16_t)PlatformCp1252ToCodePoint(*p)));
    return s;
}

static QColor Colour(unsigned c)
{
    return QColor((int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF));
}

// The screens' face, in points (the painter's unit).
static QFont PrintFont(int pointSize, int bold)
{
    QFont font(QStringLiteral("arial"));
    font.setPixelSize(pointSize > 0 ? pointSize : 1);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setKerning(false);
    return font;
}

void EnsurePlatformPrintApp(int* argc, char** argv)
{
    if (QCoreApplication::instance())
        return;
    // No window is ever shown: the offscreen platform lays out and draws text
    // wherever the tool runs, display or not.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QGuiApplication(*argc, argv);
}

void PlatformQueuePrintAnswer(const char* pdfPath, int print)
{
    gAnswerQueued = 1;
    gAnswerPrint = print && pdfPath;
    gAnswerPath[0] = 0;
    if (pdfPath) {
        strncpy(gAnswerPath, pdfPath, sizeof gAnswerPath - 1);
        gAnswerPath[sizeof gAnswerPath - 1] = 0;
    }
}

static void ReleaseDocument(void)
{
    delete gPainter;
    gPainter = nullptr;
    delete gPdf;
    gPdf = nullptr;
    delete gPrinter;
    gPrinter = nullptr;
}

static int IsHeadless(void)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 1;
    QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

// Asks the user for a printer; 1 when they chose to print.
static int AskForPrinter(QPrinter* printer, QWidget* owner)
{
    if (gAnswerQueued) {
        gAnswerQueued = 0;
        if (!gAnswerPrint)
            return 0;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromLocal8Bit(gAnswerPath));
        return 1;
    }
    if (IsHeadless())
        return 0;
    // Its own words follow the toolkit translations that start-up installs.
    QPrintDialog dialog(printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

int PlatformBeginPrint(const char* pdfPath, const char* title, void* owner)
{
    ReleaseDocument();
    gFailed = 0;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return -1;
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    QPaintDevice* device = nullptr;
    int resolution = 72;
    if (pdfPath) {
        gPdf = new QPdfWriter(QString::fromLocal8Bit(pdfPath));
        gPdf->setPageLayout(layout);
        gPdf->setResolution(resolution);
        gPdf->setTitle(FromCp1252(title ? title : ""));
        gPdf->setCreator(QStringLiteral("Tablora"));
        device = gPdf;
    } else {
        gPrinter = new QPrinter(QPrinter::HighResolution);
        gPrinter->setPageLayout(layout);
        gPrinter->setDocName(FromCp1252(title ? title : ""));
        gPrinter->setCreator(QStringLiteral("Tablora"));
        if (!AskForPrinter(gPrinter, static_cast<QWidget*>(owner))) {
            ReleaseDocument();
            return 1;
        }
        resolution = gPrinter->resolution();
        device = gPrinter;
    }
    gPainter = new QPainter();
    if (!gPainter->begin(device)) {
        ReleaseDocument();
        return -1;
    }
    // One unit of the painter is one point.
    double scale = resolution / 72.0;
    gPainter->scale(scale, scale);
    QPageLayout used = gPdf ? gPdf->pageLayout() : gPrinter->pageLayout();
    QRectF paint = used.paintRect(QPageLayout::Point);
    gPage = QRectF(0, 0, paint.width(), paint.height());
    return 0;
}

void PlatformPrintPageSize(int* width, int* height)
{
    *width = (int)gPage.width();
    *height = (int)gPage.height();
}

int PlatformNewPrintPage(void)
{
    if (!gPainter)
        return -1;
    int ok = gPdf ? gPdf->newPage() : gPrinter->newPage();
    if (!ok)
        gFailed = 1;
    return ok ? 0 : -1;
}

void PlatformPrintText(const char* text, int left, int right, int y, int pointSize, int bold,
                       int align, unsigned colour)
{
    if (!gPainter || !text || !text[0])
        return;
    QFont font = PrintFont(pointSize, bold);
    QFontMetricsF metrics(font);
    QString s = FromCp1252(text);
    double width = metrics.horizontalAdvance(s);
    double x = left;
    if (align == 2)
        x = right - width;
    else if (align == 1)
        x = left + (right - left - width) / 2;
    gPainter->setFont(font);
    gPainter->setPen(Colour(colour));
    gPainter->drawText(QPointF(x, y + metrics.ascent()), s);
}

int PlatformPrintTextWidth(const char* text, int pointSize, int bold)
{
    if (!text || !text[0])
        return 0;
    QFontMetricsF metrics(PrintFont(pointSize, bold));
    return (int)(metrics.horizontalAdvance(FromCp1252(text)) + 0.999);
}

int PlatformPrintLineHeight(int pointSize, int bold)
{
    QFontMetricsF metrics(PrintFont(pointSize, bold));
    return (int)(metrics.height() + 0.999);
}

void PlatformPrintLine(int x1, int y1, int x2, int y2, unsigned colour)
{
    if (!gPainter)
        return;
    QPen pen(Colour(colour));
    pen.setWidthF(0.5);
    gPainter->setPen(pen);
    gPainter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

int PlatformEndPrint(void)
{
    if (!gPainter)
        return -1;
    int ok = gPainter->end() && !gFailed;
    ReleaseDocument();
    return ok ? 0 : -1;
}
