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
static QPainter* g_painter;
static QPdfWriter* g_pdf;        // when writing a file
static QPrinter* g_printer;      // when printing (or printing to a file from the dialog)
static QRectF g_page;            // the printable area in points
static int g_failed;             // a page could not be started

// The queued answer of the next print dialog (tests and tools).
static int g_answerQueued;
static int g_answerPrint;
static char g_answerPath[1024];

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
    g_answerQueued = 1;
    g_answerPrint = print && pdfPath;
    g_answerPath[0] = 0;
    if (pdfPath) {
        strncpy(g_answerPath, pdfPath, sizeof g_answerPath - 1);
        g_answerPath[sizeof g_answerPath - 1] = 0;
    }
}

static void ReleaseDocument(void)
{
    delete g_painter;
    g_painter = nullptr;
    delete g_pdf;
    g_pdf = nullptr;
    delete g_printer;
    g_printer = nullptr;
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
    if (g_answerQueued) {
        g_answerQueued = 0;
        if (!g_answerPrint)
            return 0;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromLocal8Bit(g_answerPath));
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
    g_failed = 0;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return -1;
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    QPaintDevice* device = nullptr;
    int resolution = 72;
    if (pdfPath) {
        g_pdf = new QPdfWriter(QString::fromLocal8Bit(pdfPath));
        g_pdf->setPageLayout(layout);
        g_pdf->setResolution(resolution);
        g_pdf->setTitle(FromCp1252(title ? title : ""));
        g_pdf->setCreator(QStringLiteral("Tablora"));
        device = g_pdf;
    } else {
        g_printer = new QPrinter(QPrinter::HighResolution);
        g_printer->setPageLayout(layout);
        g_printer->setDocName(FromCp1252(title ? title : ""));
        g_printer->setCreator(QStringLiteral("Tablora"));
        if (!AskForPrinter(g_printer, static_cast<QWidget*>(owner))) {
            ReleaseDocument();
            return 1;
        }
        resolution = g_printer->resolution();
        device = g_printer;
    }
    g_painter = new QPainter();
    if (!g_painter->begin(device)) {
        ReleaseDocument();
        return -1;
    }
    // One unit of the painter is one point.
    double scale = resolution / 72.0;
    g_painter->scale(scale, scale);
    QPageLayout used = g_pdf ? g_pdf->pageLayout() : g_printer->pageLayout();
    QRectF paint = used.paintRect(QPageLayout::Point);
    g_page = QRectF(0, 0, paint.width(), paint.height());
    return 0;
}

void PlatformPrintPageSize(int* width, int* height)
{
    *width = (int)g_page.width();
    *height = (int)g_page.height();
}

int PlatformNewPrintPage(void)
{
    if (!g_painter)
        return -1;
    int ok = g_pdf ? g_pdf->newPage() : g_printer->newPage();
    if (!ok)
        g_failed = 1;
    return ok ? 0 : -1;
}

void PlatformPrintText(const char* text, int left, int right, int y, int pointSize, int bold,
                       int align, unsigned colour)
{
    if (!g_painter || !text || !text[0])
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
    g_painter->setFont(font);
    g_painter->setPen(Colour(colour));
    g_painter->drawText(QPointF(x, y + metrics.ascent()), s);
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
    if (!g_painter)
        return;
    QPen pen(Colour(colour));
    pen.setWidthF(0.5);
    g_painter->setPen(pen);
    g_painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

int PlatformEndPrint(void)
{
    if (!g_painter)
        return -1;
    int ok = g_painter->end() && !g_failed;
    ReleaseDocument();
    return ok ? 0 : -1;
}
