// The operating system around the program: the application object, where the
// program lives, today's date, the wait cursor, the browser, the clipboard and
// the message boxes.
//
// Everything here copes with a core application (no display): the terminal
// tool runs so, and then the cursor, the clipboard and the boxes do nothing.
#include "platform/platform.h"
#include "platform/qt_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QPushButton>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Application object
// ---------------------------------------------------------------------------

static int HasEnv(const char* name)
{
    const char* value = getenv(name);
    return value && value[0];
}

void EnsurePlatformApp(int* argc, char** argv)
{
    if (QCoreApplication::instance())
        return;
    if (HasEnv("QT_QPA_PLATFORM") || HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY"))
        new QApplication(*argc, argv);
    else
        new QCoreApplication(*argc, argv);
}

void EnsurePlatformCoreApp(int* argc, char** argv)
{
    if (QCoreApplication::instance())
        return;
    new QCoreApplication(*argc, argv);
}

static QGuiApplication* GuiApp(void)
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

int PlatformHasGui(void)
{
    return GuiApp() != nullptr;
}

// A platform whose windows nobody sees: modal boxes there would wait forever.
static int IsHeadlessGui(void)
{
    QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

// ---------------------------------------------------------------------------
// Location and clock
// ---------------------------------------------------------------------------

static int CopyOut(char* buf, int size, const QByteArray& bytes)
{
    if (size <= 0)
        return -1;
    if (bytes.size() >= size) {
        buf[0] = 0;
        return -1;
    }
    memcpy(buf, bytes.constData(), bytes.size());
    buf[bytes.size()] = 0;
    return 0;
}

int PlatformProgramDir(char* buf, int size)
{
    if (QCoreApplication::instance())
        return CopyOut(buf, size, QFile::encodeName(QCoreApplication::applicationDirPath()));
    char path[4096];
    ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
    if (len <= 0)
        return CopyOut(buf, size, QByteArray());
    path[len] = 0;
    char* slash = strrchr(path, '/');
    if (slash)
        *(slash == path ? slash + 1 : slash) = 0;
    return CopyOut(buf, size, QByteArray(path));
}

int PlatformJoinPath(char* buf, int size, const char* dir, const char* name)
{
    QByteArray joined(dir);
    if (!joined.endsWith('/'))
        joined.append('/');
    joined.append(name);
    return CopyOut(buf, size, joined);
}

static unsigned gFixedDay, gFixedMonth, gFixedYear;   // all 0: the real clock

void PlatformToday(unsigned* day, unsigned* month, unsigned* year)
{
    if (gFixedDay) {
        *day = gFixedDay;
        *month = gFixedMonth;
        *year = gFixedYear;
        return;
    }
    QDate today = QDate::currentDate();
    *day = (unsigned)today.day();
    *month = (unsigned)today.month();
    *year = (unsigned)today.year();
}

void PlatformFixToday(unsigned day, unsigned month, unsigned year)
{
    gFixedDay = day;
    gFixedMonth = month;
    gFixedYear = year;
}

// ---------------------------------------------------------------------------
// Wait cursor
// ---------------------------------------------------------------------------

static int gWaitDepth;   // override cursors pushed by us and not yet restored

void PlatformBeginWaitCursor(void)
{
    if (!GuiApp())
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    gWaitDepth++;
}

void PlatformEndWaitCursor(void)
{
    if (!GuiApp() || gWaitDepth <= 0)
        return;
    QGuiApplication::restoreOverrideCursor();
    gWaitDepth--;
}

// ---------------------------------------------------------------------------
// Browser
// ---------------------------------------------------------------------------

static int gRecordUrls;
static char gLastUrl[1024];

int PlatformOpenUrl(const char* url)
{
    snprintf(gLastUrl, sizeof gLastUrl, "%s", url);
    if (gRecordUrls)
        return 0;
    if (!GuiApp() || IsHeadlessGui())
        return -1;
    return QDesktopServices::openUrl(QUrl(QStringFromCp1252(url))) ? 0 : -1;
}

void PlatformRecordUrls(int record)
{
    gRecordUrls = record;
    gLastUrl[0] = 0;
}

const char* PlatformLastUrl(void)
{
    return gLastUrl;
}

// ---------------------------------------------------------------------------
// Clipboard
// ---------------------------------------------------------------------------

int PlatformSetClipboardText(const char* text)
{
    if (!GuiApp())
        return -1;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return -1;
    clipboard->setText(QStringFromCp1252(text));
    return 0;
}

int PlatformGetClipboardText(char* buf, int size)
{
    if (size > 0)
        buf[0] = 0;
    if (!GuiApp())
        return -1;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return -1;
    return QStringToCp1252(clipboard->text(), buf, size);
}

// ---------------------------------------------------------------------------
// Message boxes
// ---------------------------------------------------------------------------

enum { kAnswerQueueCapacity = 16 };

static int gAnswers[kAnswerQueueCapacity];   // a ring: gAnswerFirst, gAnswerCount
static int gAnswerFirst;
static int gAnswerCount;
static int gLastBoxText;
static char gLastBoxPath[1024];   // the file named by the last error box, or empty
static char gLastBoxMessage[1024]; // the text of the last question (Windows-1252), or empty

// The answers queued by tests: yes/no for questions, an index for choices.
static void QueueBoxAnswer(int answer)
{
    if (gAnswerCount >= kAnswerQueueCapacity)
        return;
    gAnswers[(gAnswerFirst + gAnswerCount) % kAnswerQueueCapacity] = answer;
    gAnswerCount++;
}

// Takes the next queued answer into *answer; 0 when none is queued.
static int TakeBoxAnswer(int* answer)
{
    if (gAnswerCount <= 0)
        return 0;
    *answer = gAnswers[gAnswerFirst];
    gAnswerFirst = (gAnswerFirst + 1) % kAnswerQueueCapacity;
    gAnswerCount--;
    return 1;
}

void PlatformQueueAnswer(int yes)
{
    QueueBoxAnswer(yes ? 1 : 0);
}

void PlatformQueueChoice(int index)
{
    QueueBoxAnswer(index);
}

int PlatformLastBoxText(void)
{
    return gLastBoxText;
}

void PlatformResetBoxes(void)
{
    gAnswerFirst = 0;
    gAnswerCount = 0;
    gLastBoxText = 0;
    gLastBoxPath[0] = 0;
    gLastBoxMessage[0] = 0;
}

const char* PlatformLastBoxMessage(void)
{
    return gLastBoxMessage;
}

// A box can be shown only by a widget application on a real display.
static int CanShowBox(void)
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && !IsHeadlessGui();
}

static QString BoxCaption(void)
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// The day list's row height of the window at its start size: the boxes'
// smallest text before any paint.
enum { kStartRowTextHeight = 21, kFingerSize = 44 };

static int gBoxTextHeight = kStartRowTextHeight;

void PlatformSetBoxTextHeight(int pixels)
{
    if (pixels > 0)
        gBoxTextHeight = pixels;
}

const char* PlatformLastBoxPath(void)
{
    return gLastBoxPath;
}

// A box for a finger on a touch screen: text as large as the day list's
// rows, buttons of at least 44 x 44; in French, buttons named in French even
// when the toolkit's translations are missing.
static void PrepareBox(QMessageBox* box, int french)
{
    QFont font = box->font();
    if (QFontInfo(font).pixelSize() < gBoxTextHeight) {
        font.setPixelSize(gBoxTextHeight);
        box->setFont(font);
    }
    for (QAbstractButton* button : box->buttons())
        button->setMinimumSize(kFingerSize, kFingerSize);
    if (french && !PlatformToolkitTranslated()) {
        if (QAbstractButton* yes = box->button(QMessageBox::Yes))
            yes->setText(QStringLiteral("Oui"));
        if (QAbstractButton* no = box->button(QMessageBox::No))
            no->setText(QStringLiteral("Non"));
    }
}

static void ShowErrorBox(void* window, int textId, const char* text, const QString& detail)
{
    gLastBoxText = textId;
    QString shown = QStringFromCp1252(text);
    if (!detail.isEmpty())
        shown += QLatin1Char('\n') + detail;
    if (!GuiApp()) {
        // A terminal tool: the message goes where its user looks.
        fprintf(stderr, "%s\n", shown.toLocal8Bit().constData());
        return;
    }
    if (!CanShowBox())
        return;
    QMessageBox box(QMessageBox::Critical, BoxCaption(), shown, QMessageBox::Ok, (QWidget*)window);
    PrepareBox(&box, 0);
    box.exec();
}

void PlatformErrorBox(void* window, int textId, const char* text)
{
    gLastBoxPath[0] = 0;
    ShowErrorBox(window, textId, text, QString());
}

void PlatformErrorBoxWithPath(void* window, int textId, const char* text, const char* path)
{
    snprintf(gLastBoxPath, sizeof gLastBoxPath, "%s", path ? path : "");
    ShowErrorBox(window, textId, text, QFile::decodeName(gLastBoxPath));
}

// A question that deletes must not be answered Yes by a stray Enter: No is
// the default button, and Escape answers No too.
static void MakeQuestion(QMessageBox* box, int french)
{
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    // Qt's own button texts are English unless its translations are installed;
    // the question itself is in the program's language, so the answers must be too.
    PrepareBox(box, french);
}

int PlatformQuestionDefaultIsYes(int french)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    QMessageBox box(QMessageBox::Question, BoxCaption(), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
    MakeQuestion(&box, french);
    return (QAbstractButton*)box.defaultButton() == box.button(QMessageBox::Yes) ? 1 : 0;
}

int PlatformQuestionBox(void* window, int textId, const char* text, int french)
{
    gLastBoxText = textId;
    snprintf(gLastBoxMessage, sizeof gLastBoxMessage, "%s", text ? text : "");
    int yes = 0;
    if (TakeBoxAnswer(&yes))
        return yes;
    if (!CanShowBox())
        return 0;
    QMessageBox box(QMessageBox::Question, BoxCaption(), QStringFromCp1252(text),
                    QMessageBox::Yes | QMessageBox::No, (QWidget*)window);
    MakeQuestion(&box, french);
    return box.exec() == QMessageBox::Yes ? 1 : 0;
}

int PlatformChoiceBox(void* window, int textId, const char* text, const char* const* labels, int count,
                      int french)
{
    gLastBoxText = textId;
    snprintf(gLastBoxMessage, sizeof gLastBoxMessage, "%s", text ? text : "");
    int index = -1;
    if (TakeBoxAnswer(&index))
        return index >= 0 && index < count ? index : -1;
    if (!CanShowBox())
        return -1;
    // One answer a line, as wide as the longest, so that a day of many
    // services still fits a small screen and no name is cut.
    QDialog box((QWidget*)window);
    box.setWindowTitle(BoxCaption());
    QFont font = box.font();
    if (QFontInfo(font).pixelSize() < gBoxTextHeight) {
        font.setPixelSize(gBoxTextHeight);
        box.setFont(font);
    }
    QVBoxLayout* column = new QVBoxLayout(&box);
    column->addWidget(new QLabel(QStringFromCp1252(text), &box));
    int chosen = -1;
    if (count > 12)
        count = 12;
    for (int i = 0; i <= count; i++) {
        QString label = i < count ? QStringFromCp1252(labels[i])
                                  : french ? QStringLiteral("Annuler") : QStringLiteral("Cancel");
        QPushButton* button = new QPushButton(label, &box);
        button->setMinimumSize(kFingerSize, kFingerSize);
        button->setAutoDefault(false);
        column->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, &box, [&box, &chosen, i, count]() {
            chosen = i < count ? i : -1;
            box.accept();
        });
    }
    box.exec();
    return chosen;
}

int PlatformInspectBox(int question, const char* text, int french, char* firstButton, int size,
                       int* buttonWidth, int* buttonHeight, int* textPixels)
{
    if (size > 0)
        firstButton[0] = 0;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Critical, BoxCaption(),
                    QStringFromCp1252(text), question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    PrepareBox(&box, french);
    box.ensurePolished();
    box.adjustSize();
    QList<QAbstractButton*> buttons = box.buttons();
    int smallestW = 0, smallestH = 0;
    for (int i = 0; i < buttons.size(); i++) {
        QSize s = buttons[i]->sizeHint().expandedTo(buttons[i]->minimumSize());
        if (i == 0 || s.width() < smallestW)
            smallestW = s.width();
        if (i == 0 || s.height() < smallestH)
            smallestH = s.height();
    }
    QAbstractButton* first = box.button(question ? QMessageBox::Yes : QMessageBox::Ok);
    if (first)
        CopyOut(firstButton, size, first->text().toUtf8());
    *buttonWidth = smallestW;
    *buttonHeight = smallestH;
    *textPixels = QFontInfo(box.font()).pixelSize();
    return 0;
}
