// The program's own command line, as a user or a packaging check types it:
// --help and --version answer on standard output and exit 0 without a
// display; with no display at all the program says so in the user's
// language on standard error and exits non-zero.
#include "tests/app/tool_fixture.h"

#include <gtest/gtest.h>

namespace {

ToolRun RunProgram(const std::string& arguments, const std::string& locale, const std::string& folder)
{
    std::string program = ToolPath();
    program = program.substr(0, program.rfind('/')) + "/tablora";
    return RunCommandLine("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE HOME=" +
                              ShellQuote(folder) + " LC_ALL=" + locale + " LANG=" + locale + " " +
                              ShellQuote(program) + " " + arguments,
                          folder);
}

TEST(ProgramCommandLine, HelpVersionAndNoDisplay)
{
    char folder[] = "/tmp/tablora-cmdline-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    struct Case {
        const char* arguments;
        const char* locale;
        int status;
        const char* out; // held by standard output
        const char* err; // held by standard error
    } cases[] = {
        {"--help", "C.UTF-8", 0, "usage: tablora [--db FILE]", ""},
        {"-h", "C.UTF-8", 0, "--version", ""},
        {"--version", "C.UTF-8", 0, "tablora 1.0.0\n", ""},
        {"--db book.sql --version", "C.UTF-8", 0, "tablora 1.0.0\n", ""},
        {"--db book.sql", "C.UTF-8", 1, "", "tablora: No display: the window cannot be shown"},
        {"--db book.sql", "fr_FR.UTF-8", 1, "", "tablora: Pas d'\xC3\xA9" "cran"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunProgram(c.arguments, c.locale, folder);
        EXPECT_EQ(run.status, c.status) << c.arguments << " " << c.locale << ": " << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.arguments << ": " << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << ": " << run.err;
        if (c.status == 0) {
            EXPECT_EQ(run.err, "") << c.arguments;
        }
    }
    // Nothing was made where there was no window to show it in.
    EXPECT_FALSE(FileExists(std::string(folder) + "/book.sql"));
    EXPECT_EQ(system(("rm -rf " + ShellQuote(folder)).c_str()), 0);
}

} // namespace
