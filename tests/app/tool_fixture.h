// Running the built tablora-sheet as a user runs it, over a store file made
// by the test: its output, errors and exit status.
#pragma once

#include "tests/seating/seating_fixture.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ToolRun {
    int status;       // exit status, -1 when it did not exit normally
    std::string out;  // standard output, bytes as written
    std::string err;  // standard error
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// build/tablora-sheet, found from build/tests/<this test>.
inline std::string ToolPath()
{
    char self[PATH_MAX] = "";
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? (size_t)n : 0);
    return path.substr(0, path.rfind('/')) + "/../tablora-sheet";
}

inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command line with its output and errors caught in files of
// `folder`.
inline ToolRun RunCommandLine(const std::string& command, const std::string& folder)
{
    int raw = system((command + " >" + ShellQuote(folder + "/out") + " 2>" + ShellQuote(folder + "/err")).c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadWholeFile(folder + "/out");
    run.err = ReadWholeFile(folder + "/err");
    return run;
}

// The tool's command line under a locale, each argument quoted.
inline std::string ToolCommand(const std::vector<std::string>& args, const std::string& locale = "C.UTF-8")
{
    std::string command = "env -u LANGUAGE LC_ALL=" + locale + " LANG=" + locale + " " + ShellQuote(ToolPath());
    for (const std::string& arg : args)
        command += " " + ShellQuote(arg);
    return command;
}

class ToolTest : public SeatingStoreTest {
protected:
    void SetUp() override
    {
        SeatingStoreTest::SetUp();
        ASSERT_TRUE(FileExists(ToolPath())) << ToolPath();
    }

    // Runs the tool with the arguments under the given locale, the store closed
    // meanwhile so that the tool is the file's only user.
    ToolRun Run(const std::vector<std::string>& args, const std::string& locale = "C.UTF-8")
    {
        CloseStore();
        return RunCommandLine(ToolCommand(args, locale), dir);
    }

    // Reopens the test's store after a run.
    void Reopen() { ASSERT_EQ(OpenStoreAt(path.c_str()), 0); }
};
