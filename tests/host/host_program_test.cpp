// skimlet-host as a program: the test plugin driven by a script from start to endPlugin, and
// failures reported on stderr with a nonzero exit code.
#include "plugin_sandbox.h"

#include "kit/owners.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// exitCode keeps its initial value when the program could not be created or had to be killed after
// the time limit, so a test expecting 0 or 1 fails in both cases.
struct HostRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out, err;
};

// Runs the host with arguments, its standard input read from stdinFile when given.
HostRun runHost(const PluginSandbox& sandbox, const std::string& arguments, const std::string& stdinFile = "") {
    HostRun run;
    // The files must be inheritable, and CreateProcessA must be told to inherit, or the child
    // could not use them as its standard handles.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Files instead of pipes: the child can write any amount while this side only waits, with no
    // pipe to fill up and block it.
    std::string outPath = sandbox.file("out.txt"), errPath = sandbox.file("err.txt");
    Handle out(CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    Handle err(CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    Handle in(stdinFile.empty() ? INVALID_HANDLE_VALUE
                                : CreateFileA(stdinFile.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                              OPEN_EXISTING, 0, nullptr));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    std::string program = windowsPath(SKIMLET_HOST_EXE);
    // The quotes keep a program path with blanks together as one argument. Callers quote the paths
    // in arguments themselves.
    std::string commandLine = "\"" + program + "\" " + arguments;
    // CreateProcessA takes the command line as a writable, null-terminated buffer, hence the copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    PROCESS_INFORMATION process = {};
    BOOL created = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    // The program's ends of the files are its own now: the files are read once it has ended.
    out.reset();
    err.reset();
    in.reset();
    if (!created)
        return run;
    Handle childThread(process.hThread), child(process.hProcess);
    // A script that hangs is ended after 90 s. The 99 given to the killed process is not copied
    // into run.
    if (WaitForSingleObject(child.get(), 90000) == WAIT_OBJECT_0)
        GetExitCodeProcess(child.get(), &run.exitCode);
    else
        TerminateProcess(child.get(), 99);
    // Read after a time-out too, so that the failure message can show how far the script came.
    run.out = sandbox.read("out.txt");
    run.err = sandbox.read("err.txt");
    return run;
}

// Splits at line feeds and drops one carriage return before each. "a\r\n\nb\n" gives "a", "" and
// "b": blank lines inside the text are kept, but the final line feed adds no empty line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed runs to the end of the text; start then passes the size
        // and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Whether a line beginning with each expected text occurs in lines, in this order (other lines
// may come between).
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected, std::string& missing) {
    // Only ever moves forward, which is what enforces the order.
    size_t at = 0;
    for (const std::string& want : expected) {
        // Compares as many characters as the expected text has, so "state x=130" also matches a
        // line with more fields after it, while a shorter line never matches.
        while (at < lines.size() && lines[at].compare(0, want.size(), want) != 0)
            ++at;
        if (at == lines.size()) {
            // Set only on failure; after a success it keeps whatever it held before.
            missing = want;
            return false;
        }
        // Steps past the matched line, so an expected text given twice needs two lines.
        ++at;
    }
    return true;
}

// googletest builds a new fixture for each test, so files written for one script are not shared
// through the sandbox object with the next. An empty plugin path means the test plugin could not
// be put in place, and the test stops there.
class HostProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.ok());
        plugin = sandbox.addPlugin("TestPlugin.dll");
        ASSERT_FALSE(plugin.empty());
    }
    PluginSandbox sandbox;
    std::string plugin;
};

TEST_F(HostProgram, ScriptDrivesThePluginFromStartToEndPlugin) {
    // Only the colour is set. The plugin falls back to its own defaults for the rest: level 5,
    // name "nobody" and position 100, 100, which the state line below shows.
    sandbox.write("TestPlugin.rc", "HostTest.color: #336699\n");
    std::string shot = sandbox.file("shot.png");
    sandbox.write("script.txt", "# drives the test plugin\n"
                                "state\n"
                                "registrations\n"
                                "broadcast @HostTest.level 33\n"
                                "click 10 10 ctrl\n"
                                "menu\n"
                                "choose Level = 150\n"
                                "choose More > Write\n"
                                "broadcast @HostTest.worker\n"
                                "wait-log 5\n"
                                "wait-still 200\n"
                                "capture " + shot + "\n"
                                "hide-plugins\n"
                                "state\n"
                                "stop\n");
    HostRun run = runHost(sandbox, "--reload-style --log \"" + sandbox.file("events.log") + "\" --script \"" +
                                   sandbox.file("script.txt") + "\" \"" + plugin + "\"");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.err, "");
    std::string missing;
    // The state line is expected twice, with visible=1 before hide-plugins and visible=0 after it.
    // exstyle 0x00000080 is WS_EX_TOOLWINDOW, the style the plugin gives its window. The menu
    // shows 33 because the broadcast came before it.
    EXPECT_TRUE(inOrder(linesOf(run.out),
                        {
                            "beginPluginEx " + plugin + ": 0",
                            "state x=100 y=100 width=64 height=48 visible=1 exstyle=0x00000080 topmost=0 docked=0 "
                            "sticky=1",
                            "registered broadcast other",
                            "registered broadcast plugin",
                            "registered reconfigure plugin",
                            "menu \"HostTest\" [HostTest_IDMain]",
                            "  number \"Level\" = 33 (0..100) -> \"@HostTest.level\"",
                            "  submenu \"More\" [HostTest_IDMore]",
                            "    item [ ] \"Write\" -> \"@HostTest.write\"",
                            "captured 64x48 " + shot,
                            "state x=100 y=100 width=64 height=48 visible=0 exstyle=0x00000080 topmost=0 docked=0 "
                            "sticky=1",
                            "endPlugin " + plugin + ": 1",
                        },
                        missing))
        << "missing: " << missing << "\nin:\n"
        << run.out;
    // mk=9 is MK_LBUTTON (1) plus MK_CONTROL (8). The script chooses 150, but the menu entry ends
    // at 100, so the plugin is told 100.
    EXPECT_TRUE(inOrder(linesOf(sandbox.read("events.log")),
                        {"@Chimebox.addevent reconfigure", "@Chimebox.addevent level 33",
                         "@Chimebox.addevent lbuttondown 10 10 mk=9 ctrl=1 alt=0", "@Chimebox.addevent level 100",
                         "@Chimebox.addevent written", "@Chimebox.addevent from worker thread"},
                        missing))
        << "missing: " << missing << "\nin:\n"
        << sandbox.read("events.log");
    // The whole file is compared: the colour line must survive, and the two keys that were absent
    // are added after it by the "Write" entry.
    EXPECT_EQ(sandbox.read("TestPlugin.rc"), "HostTest.color: #336699\nHostTest.level: 100\nHostTest.name: nobody\n");
    // The eight bytes every PNG file begins with.
    EXPECT_EQ(sandbox.read("shot.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// From the default 100, 100 the Ctrl drag goes 30 right and 20 down, giving 130, 120 with the size
// unchanged. The Alt drag then goes 10 right and 5 down, so 64x48 becomes 74x53 while the position
// stays.
TEST_F(HostProgram, DragWithCtrlMovesAndWithAltResizesThroughThePluginsOwnLoop) {
    sandbox.write("script.txt", "drag 10 10 40 30 ctrl\nstate\ndrag 60 40 70 45 alt\nstate\n");
    HostRun run = runHost(sandbox, "--script \"" + sandbox.file("script.txt") + "\" \"" + plugin + "\"");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    std::string missing;
    EXPECT_TRUE(inOrder(linesOf(run.out),
                        {"state x=130 y=120 width=64 height=48 visible=1",
                         "state x=130 y=120 width=74 height=53 visible=1"},
                        missing))
        << "missing: " << missing << "\nin:\n"
        << run.out;
}

TEST_F(HostProgram, FailedStepsAreReportedAndMakeTheExitCodeNonzero) {
    sandbox.write("script.txt", "menu\nchoose Nope\nwait-log 1 200\nfrobnicate\nstate\n");
    // The "-" takes the script from standard input, which runHost opens from the file given last.
    HostRun run = runHost(sandbox, "--mode slit --script - \"" + plugin + "\"", sandbox.file("script.txt"));
    EXPECT_EQ(run.exitCode, 1u);
    std::string missing;
    // Steps count from 1, so "menu" is step 1 and the first failure is step 2.
    EXPECT_TRUE(inOrder(linesOf(run.err),
                        {"step 2 \"choose Nope\" failed: no entry \"Nope\" in menu \"HostTest\"",
                         "step 3 \"wait-log 1 200\" failed: the notification log has 0 line(s), not 1",
                         "step 4 \"frobnicate\" failed: unknown step"},
                        missing))
        << "missing: " << missing << "\nin:\n"
        << run.err;
    // The failed steps do not end the script: "state" still prints and the plugin is still ended.
    // In the slit the window lies at 0, 0 with docked=1 instead of at its own 100, 100.
    EXPECT_TRUE(inOrder(linesOf(run.out),
                        {"beginSlitPlugin " + plugin + ": 0", "menu \"HostTest\" [HostTest_IDMain]",
                         "state x=0 y=0 width=64 height=48 visible=1 exstyle=0x00000080 topmost=0 docked=1 sticky=1",
                         "endPlugin " + plugin + ": 1"},
                        missing))
        << "missing: " << missing << "\nin:\n"
        << run.out;
}

// The missing library comes first on the command line. The plugin after it is still loaded and
// ended, although the run as a whole fails.
TEST_F(HostProgram, APluginThatCannotBeLoadedFailsTheRun) {
    sandbox.write("script.txt", "quit\n");
    HostRun run = runHost(sandbox, "--script \"" + sandbox.file("script.txt") + "\" \"" + sandbox.file("absent.dll") +
                                   "\" \"" + plugin + "\"");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find("cannot load " + sandbox.file("absent.dll")), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("endPlugin " + plugin + ": 1"), std::string::npos) << run.out;
}

// The step list of the usage text and the README's step table must not drift apart.
TEST_F(HostProgram, TheReadmeDescribesEveryStepOfTheUsageAndNoOther) {
    HostRun run = runHost(sandbox, "--help");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    std::set<std::string> usage;
    bool inSteps = false;
    for (const std::string& line : linesOf(run.out)) {
        // Collects the indented lines below this heading; the first line without two leading
        // blanks ends the list.
        if (line.compare(0, 12, "script steps") == 0) {
            inSteps = true;
        } else if (inSteps && line.compare(0, 2, "  ") == 0) {
            // For a line "  state  text" the search from position 2 finds 7, and 7 - 2 = 5
            // characters give "state". Without a second pair of blanks the rest of the line is
            // taken.
            usage.insert(line.substr(2, line.find("  ", 2) - 2)); // the synopsis ends at two blanks
        } else if (inSteps) {
            break;
        }
    }
    // Keeps the comparison from passing on nothing: if the usage's layout changed, two empty sets
    // would be equal.
    ASSERT_GE(usage.size(), 20u) << run.out;

    std::ifstream file(windowsPath(HOST_README));
    ASSERT_TRUE(file) << HOST_README;
    std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> documented;
    // Tables above this heading are skipped. Without the heading substr throws, which fails the
    // test.
    std::istringstream lines(readme.substr(readme.find("## Scripts")));
    for (std::string line; std::getline(lines, line);) {
        // Only rows whose first cell opens with code count, which leaves out the table's header
        // and its separator.
        if (line.compare(0, 3, "| `") != 0)
            continue;
        // An escaped bar has a backslash before it, so " | " does not match inside the cell and
        // finds its real end.
        std::string cell = line.substr(2, line.find(" | ") - 2);
        // One cell may hold several synopses, each between its own pair of backticks.
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
            size_t close = cell.find('`', open + 1);
            std::string synopsis = cell.substr(open + 1, close - open - 1);
            // A bar inside a Markdown table is written with a backslash before it, while the usage
            // text has it bare. Only the backslash is erased.
            for (size_t bar = synopsis.find("\\|"); bar != std::string::npos; bar = synopsis.find("\\|", bar))
                synopsis.erase(bar, 1);
            documented.insert(synopsis);
            // Continues behind the closing backtick, which would otherwise be taken for the next
            // opening one.
            open = close + 1;
        }
    }
    // Equal sets rule out both a step the README lacks and one the usage does not know.
    EXPECT_EQ(documented, usage);
}

} // namespace
