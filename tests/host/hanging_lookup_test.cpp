// The real Skimlet.dll in the development host while its feed's name server never answers (the
// program runs under tests/support/silent_resolver_run.sh; its lookups give up after 5 s): a
// settings read and endPlugin return at once, a restart leaves the old lookup running beside the
// new one, and the library, unloaded by the host, stays mapped until its last lookup has ended
// and is then gone.
// Winsock's header must come before windows.h.
#include "tests/support/silent_resolver.h"

#include "host/host_runtime.h"
#include "host/shell/contract_record.h"
#include "tests/support/test_addresses.h"
#include "tests/support/wine_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Far beyond a stop that does not wait for the lookup, and short of the resolver's 5 s give-up.
constexpr DWORD promptMs = 3000;
constexpr DWORD generousMs = 10000;
constexpr DWORD lookupEndMs = 60000;

std::string freshDirectory() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string directory = std::string(temp) + "hanging-lookup-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(directory.c_str(), nullptr);
    return directory;
}

// Runs the host's step and answers how long it took, printing it.
template <class Step> DWORD timed(const char* what, Step step) {
    const DWORD started = GetTickCount();
    step();
    const DWORD took = GetTickCount() - started;
    std::printf("%s during an unanswered lookup: %lu ms\n", what, took);
    std::fflush(stdout);
    return took;
}

TEST(HangingLookup, StopsLeaveTheLookupAndTheLibraryGoesOnceItEnds) {
    SilentResolver resolver;
    std::string error;
    ASSERT_TRUE(resolver.start(testAddress(TestProgram::hanging_lookup_test, 0), error)) << error;

    const std::string directory = freshDirectory();
    const std::string pluginPath = directory + "\\Skimlet.dll";
    ASSERT_TRUE(CopyFileA(windowsPath(SKIMLET_PLUGIN).c_str(), pluginPath.c_str(), FALSE));
    // Every settings read starts an update, which begins with the lookup.
    std::ofstream(directory + "\\Skimlet.rc", std::ios::binary | std::ios::trunc)
        << "Skimlet.reconfigureUpdate: true\nSkimlet.feedCount: 1\nSkimlet.feed[1].enabled: true\n"
           "Skimlet.feed[1].caption: Unanswered\nSkimlet.feed[1].url: http://feed.unanswered.test/rss.xml\n";

    devhost::RuntimeOptions options;
    options.notificationLogPath = directory + "\\events.log";
    ASSERT_TRUE(devhost::startRuntime(options));
    devhost::Plugin plugin;
    ASSERT_TRUE(devhost::loadPlugin(plugin, pluginPath));
    ASSERT_EQ(devhost::startPlugin(plugin, devhost::StartMode::Ex), 0);
    ASSERT_TRUE(resolver.waitForQueries(1, generousMs)) << "the update looked nothing up";

    EXPECT_LT(timed("settings read", [] { devhost::broadcast("@Skimlet.settings.read"); }), promptMs);
    ASSERT_TRUE(resolver.waitForQueries(2, generousMs)) << "the read's update looked nothing up";
    EXPECT_LT(timed("endPlugin", [&] { EXPECT_EQ(devhost::stopPlugin(plugin), 1); }), promptMs);

    // Started again while the left lookups still run, and stopped again.
    ASSERT_EQ(devhost::startPlugin(plugin, devhost::StartMode::Ex), 0);
    ASSERT_TRUE(resolver.waitForQueries(3, generousMs));
    EXPECT_LT(timed("endPlugin after a restart", [&] { EXPECT_EQ(devhost::stopPlugin(plugin), 1); }), promptMs);

    // The host lets the library go; its lookups keep it mapped until the last has ended.
    devhost::unloadPlugin(plugin);
    EXPECT_NE(GetModuleHandleA(pluginPath.c_str()), nullptr) << "unmapped under its running lookups";
    const DWORD unloading = GetTickCount();
    const bool gone = devhost::pumpMessagesUntil([&] { return GetModuleHandleA(pluginPath.c_str()) == nullptr; },
                                                 lookupEndMs);
    EXPECT_TRUE(gone) << "the library stayed loaded after its lookups should have ended";
    std::printf("the library was unloaded %lu ms after the host let it go\n", GetTickCount() - unloading);

    // Loaded afresh, it starts and stops as ever.
    ASSERT_TRUE(devhost::loadPlugin(plugin, pluginPath));
    ASSERT_EQ(devhost::startPlugin(plugin, devhost::StartMode::Ex), 0);
    ASSERT_TRUE(resolver.waitForQueries(4, generousMs));
    EXPECT_LT(timed("endPlugin after loading again", [&] { EXPECT_EQ(devhost::stopPlugin(plugin), 1); }), promptMs);
    devhost::unloadPlugin(plugin);
    EXPECT_TRUE(devhost::pumpMessagesUntil([&] { return GetModuleHandleA(pluginPath.c_str()) == nullptr; },
                                           lookupEndMs));

    const std::vector<std::string> faults = devhost::contractFaults();
    EXPECT_TRUE(faults.empty()) << faults.front();
    devhost::stopRuntime();
    for (const char* name : {"Skimlet.dll", "Skimlet.rc", "events.log"})
        DeleteFileA((directory + "\\" + name).c_str());
    RemoveDirectoryA(directory.c_str());
}

} // namespace
