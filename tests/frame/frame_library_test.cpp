// frame_library_test.cpp — the test plugin in a program that offers no host functions: its
// export and import tables, its pure helpers, and a start that finds no host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "message_box_watcher.h"
#include "pe_file.h"
#include "plugin_copy.h"
#include "plugin_identity.h"

namespace {
typedef int (*BeginPluginFn)(HINSTANCE);
typedef const char* (*PluginInfoFn)(int);

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold.
std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Exports beginning with "test" are set aside and the rest must match the list exactly. A
// decorated name such as beginPlugin@4 would fail, and so would any sixth export. Sorting makes
// the order in the export table irrelevant.
TEST(FrameLibrary, ExportsTheFiveEntryPointsUnderTheirPlainNames) {
    PeDirectory pe = readPeDirectory(builtPluginPath());
    ASSERT_TRUE(pe.valid);
    std::vector<std::string> entryPoints;
    for (const std::string& name : pe.exports)
        if (name.compare(0, 4, "test") != 0)
            entryPoints.push_back(name);
    std::sort(entryPoints.begin(), entryPoints.end());
    EXPECT_EQ(entryPoints, (std::vector<std::string>{"beginPlugin", "beginPluginEx", "beginSlitPlugin", "endPlugin",
                                                     "pluginInfo"}));
}

// A compiler runtime linked as a library of its own would appear here, and would then have to be
// present wherever the plugin is loaded.
TEST(FrameLibrary, ImportsOnlySystemLibraries) {
    PeDirectory pe = readPeDirectory(builtPluginPath());
    ASSERT_TRUE(pe.valid);
    const std::vector<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};
    // With an empty import list the loop would check nothing and the test would pass.
    ASSERT_FALSE(pe.imports.empty());
    for (const std::string& name : pe.imports)
        EXPECT_NE(std::find(system.begin(), system.end(), lower(name)), system.end()) << name;
}

// Gives each test its own loaded plugin that has not been started. A failed load is fatal in
// SetUp, and gtest then skips the test body, so the bodies can use the probe without checking.
class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.load()); }
    PluginCopy plugin;
};

// The directory keeps its trailing backslash. The settings name replaces only what follows the
// last dot of the file name: Skimlet.beta.dll becomes Skimlet.beta.rc, and a name without a dot
// gets .rc appended.
TEST_F(LoadedPlugin, ModulePathGivesDirectoryAndSettingsFile) {
    struct Case {
        const char* module;
        const char* directory;
        const char* settings;
    };
    const Case cases[] = {
        {"C:\\apps\\shell\\plugins\\Skimlet\\Skimlet.dll", "C:\\apps\\shell\\plugins\\Skimlet\\",
         "C:\\apps\\shell\\plugins\\Skimlet\\Skimlet.rc"},
        {"C:\\plugins\\Skimlet.beta.dll", "C:\\plugins\\", "C:\\plugins\\Skimlet.beta.rc"},
        {"C:\\plug.ins\\Skimlet.dll", "C:\\plug.ins\\", "C:\\plug.ins\\Skimlet.rc"},
        // A dot only in a directory name must not cut the path there.
        {"C:\\plug.ins\\Skimlet", "C:\\plug.ins\\", "C:\\plug.ins\\Skimlet.rc"},
    };
    for (const Case& c : cases) {
        char directory[260];
        char settings[260];
        // One size is passed for both buffers, so they have to be equally large.
        ASSERT_TRUE(plugin.probe().deriveModulePaths(c.module, directory, settings, sizeof directory)) << c.module;
        EXPECT_STREQ(directory, c.directory);
        EXPECT_STREQ(settings, c.settings);
    }
}

TEST_F(LoadedPlugin, ModulePathThatWouldOverrunIsRefused) {
    // The module path itself still fits, as 255 characters and the terminator fill the 256 bytes
    // exactly. Only the settings name, one character longer, does not, so checking the length of
    // the input is not enough.
    std::string module = "C:\\" + std::string(250, 'a') + ".d"; // 255 bytes; the .rc name needs 257
    char directory[256];
    char settings[256];
    EXPECT_FALSE(plugin.probe().deriveModulePaths(module.c_str(), directory, settings, sizeof directory));
}

// A match needs only the start of the text: "@Skimlet.showing" matches "@Skimlet.show" and leaves
// "ing". A caller that wants the whole command must therefore check that nothing is left over.
TEST_F(LoadedPlugin, ConsumePrefixMovesOnlyOnAnExactCaseSensitiveMatch) {
    struct Case {
        const char* text;
        const char* command;
        bool match;
        const char* rest;
    };
    const Case cases[] = {
        {"@Skimlet.show", "@Skimlet.show", true, ""},
        {"@Skimlet.showing", "@Skimlet.show", true, "ing"},
        {"@Skimlet.SHOW", "@Skimlet.show", false, "@Skimlet.SHOW"},
        {"@Sk", "@Skimlet.", false, "@Sk"},
        {"", "@Skimlet.", false, ""},
        {"@Skimlet.update", "@Skimlet.", true, "update"},
    };
    for (const Case& c : cases) {
        // The cursor is passed by address and moves past the prefix on a match. On a miss it must
        // stay at the start, so that the caller can try the next command on the same text.
        const char* cursor = c.text;
        EXPECT_EQ(plugin.probe().consumePrefix(&cursor, c.command), c.match) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

// Letter case is ignored but the whole name must fit: "lab", "labels" and "toolbar " with its
// trailing blank all give -1.
TEST_F(LoadedPlugin, StyleNamesInAnyCase) {
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"toolbar", 1}, {"Button", 2},      {"BUTTONPRESSED", 3}, {"label", 4},   {"LaBeL", 4},
        {"LABEL", 4},   {"windowLabel", 5}, {"WINDOWLABEL", 5},   {"clock", 6},   {"", -1},
        {"labels", -1}, {"lab", -1},        {"window label", -1}, {"toolbar ", -1},
    };
    // The quotes in the failure message make a trailing blank in the name visible.
    for (const Case& c : cases)
        EXPECT_EQ(plugin.probe().styleIndexFromName(c.name), c.index) << '"' << c.name << '"';
}

// Loading alone fills in nothing. Before a start even the ids that later fall back to the full
// name give null, so a caller has to expect null here.
TEST_F(LoadedPlugin, IdentityIsNullForEveryIdBeforeTheFirstStart) {
    auto info = reinterpret_cast<PluginInfoFn>(reinterpret_cast<void*>(plugin.function("pluginInfo")));
    ASSERT_NE(info, nullptr);
    for (int id : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11})
        EXPECT_EQ(info(id), nullptr) << id;
    EXPECT_STREQ(plugin.probe().commandPrefix(), "");
}

// The start gives up at the first host function it cannot find, so there is one box although
// others are missing as well. The box has no owner, since the function that failed is the one
// named for the host's window.
TEST_F(LoadedPlugin, StartWithoutHostFunctionsFailsWithAnErrorBoxAndLeavesNothing) {
    auto begin = reinterpret_cast<BeginPluginFn>(reinterpret_cast<void*>(plugin.function("beginPlugin")));
    auto info = reinterpret_cast<PluginInfoFn>(reinterpret_cast<void*>(plugin.function("pluginInfo")));
    ASSERT_NE(begin, nullptr);
    MessageBoxWatcher watcher;
    EXPECT_EQ(begin(plugin.module()), 1);
    SeenMessageBox box = watcher.result();
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, "Error finding host function GetBBWnd");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(plugin.record().lastMessageBox.flags, static_cast<UINT>(MB_OK | MB_TOPMOST | MB_ICONERROR));
    EXPECT_EQ(plugin.record().messageBoxes, 1);
    EXPECT_EQ(box.icon, LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_ERROR)));
    EXPECT_TRUE(box.onlyOk);

    // The start failed before any class was registered, window created or content called, so
    // nothing needs undoing.
    WNDCLASSA windowClass;
    EXPECT_FALSE(GetClassInfoA(plugin.module(), SKIMLET_CLASS_NAME, &windowClass));
    EXPECT_EQ(plugin.frame().window, nullptr);
    EXPECT_STREQ(plugin.probe().log(), "");
    EXPECT_EQ(plugin.record().messagesBeforeInit, 0);
    // The identity is still null: a start that fails this early does not fill it in.
    EXPECT_EQ(info(11), nullptr);
}
}
