// Helpers of the hardening tests: files made bad on purpose, a look at a
// store file through a connection of its own, and a child process that runs
// without the superuser's rights, so that a folder that cannot be written
// stays unwritable for it even when the tests run as root.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Runs SQL on a file through a connection of its own; false when it fails.
inline bool SqlOnFile(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The first column of the first row of a query on a file, read only;
// "<error>" when it fails, "<none>" when there is no row.
inline std::string QueryFile(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string result = "<error>";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            int rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                result = text ? (const char*)text : "";
            } else if (rc == SQLITE_DONE) {
                result = "<none>";
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// Whether the three tables of the store can be read from the file.
inline bool StoreTablesReadable(const std::string& path)
{
    return QueryFile(path, "SELECT count(*) FROM RESERVATIONS") != "<error>" &&
           QueryFile(path, "SELECT count(*) FROM RESOURCES") != "<error>" &&
           QueryFile(path, "SELECT count(*) FROM SERVICES") != "<error>";
}

// Runs `body` in a child process and gives its exit code (-1 when it died).
// When the tests run as root the child first takes the rights of "nobody"
// (uid and gid 65534), for whom file modes hold. The child touches neither
// the toolkit nor the parent's open store: it leaves through _exit.
inline int RunAsUnprivilegedChild(const std::function<int()>& body)
{
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
