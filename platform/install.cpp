// What a program installed on a desktop machine needs from the system around
// it: the per-user data folder, folders and files readable by their owner
// alone, the application id that ties the window to its menu entry and
// icon, the toolkit's own translations, and a call made once the event loop
// is free again.
//
// Paths cross here as the file system's bytes (UTF-8 on the machines the
// program runs on), never as Windows-1252 texts.
#include "platform/platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTimer>
#include <QTranslator>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Folders and files
// ---------------------------------------------------------------------------

int PlatformDataHome(char* buf, int size)
{
    if (size <= 0)
        return -1;
    buf[0] = 0;
    // A relative XDG_DATA_HOME is invalid and to be ignored.
    const char* xdg = getenv("XDG_DATA_HOME");
    int n;
    if (xdg && xdg[0] == '/') {
        n = snprintf(buf, (size_t)size, "%s", xdg);
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/')
            return -1;
        n = snprintf(buf, (size_t)size, "%s/.local/share", home);
    }
    if (n < 0 || n >= size) {
        buf[0] = 0;
        return -1;
    }
    // Without a trailing separator, as the program folder is given.
    while (n > 1 && buf[n - 1] == '/')
        buf[--n] = 0;
    return 0;
}

int PlatformFileExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

int PlatformFolderExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int PlatformFolderWritable(const char* path)
{
    return PlatformFolderExists(path) && access(path, W_OK | X_OK) == 0;
}

int PlatformMakePrivateFolders(const char* path)
{
    char partial[4096];
    size_t length = strlen(path);
    if (length == 0 || length >= sizeof partial)
        return -1;
    memcpy(partial, path, length + 1);
    // Each missing folder on the way is made in turn; folders that exist keep
    // their mode, whoever made them.
    for (size_t i = 1; i <= length; i++) {
        if (partial[i] != '/' && partial[i] != 0)
            continue;
        char saved = partial[i];
        partial[i] = 0;
        if (mkdir(partial, 0700) != 0 && errno != EEXIST) {
            partial[i] = saved;
            return -1;
        }
        partial[i] = saved;
    }
    return PlatformFolderExists(path) ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Application id, translations, deferred calls
// ---------------------------------------------------------------------------

void PlatformSetApplicationId(const char* id)
{
    // Static, so that it holds for the application object made later.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(id));
}

static QTranslator* gTranslator;  // owned by the application object
static int gToolkitTranslated;    // gTranslator is installed

int PlatformLoadToolkitTranslations(int french)
{
    if (!french || gToolkitTranslated)
        return gToolkitTranslated;
    if (!QCoreApplication::instance())
        return 0;
    if (!gTranslator)
        gTranslator = new QTranslator(QCoreApplication::instance());
    // Debian's qt6-translations-l10n puts it in the toolkit's own folder.
    if (!gTranslator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return 0;
    QCoreApplication::installTranslator(gTranslator);
    gToolkitTranslated = 1;
    return 1;
}

void PlatformUnloadToolkitTranslations(void)
{
    if (gTranslator && gToolkitTranslated)
        QCoreApplication::removeTranslator(gTranslator);
    gToolkitTranslated = 0;
}

int PlatformToolkitTranslated(void)
{
    return gToolkitTranslated;
}

void PlatformCallSoon(void (*function)(void* arg), void* arg)
{
    if (!QCoreApplication::instance())
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [function, arg]() { function(arg); });
}
