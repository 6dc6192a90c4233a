// resource_discipline_test.cpp — every drawing object and device context the frame takes is
// given back, with nothing selected, across many redraws, settings reads and start/stop cycles.
#include "hosted_plugin.h"

#include <psapi.h>

#include <algorithm>

namespace {
// The committed private memory; Wine fills PagefileUsage but leaves PrivateUsage 0.
SIZE_T privateBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

// A leaked 400 x 300 surface alone is 480 KB: a hundred leaks are far above this.
const SIZE_T MEMORY_NOISE = 8 * 1024 * 1024;

SIZE_T growthSince(SIZE_T before) {
    SIZE_T after = privateBytes();
    return after > before ? after - before : 0;
}

void expectNothingHeld(const GdiAuditCounts& audit) {
    EXPECT_EQ(audit.liveObjects, 0);
    EXPECT_EQ(audit.liveDCs, 0);
    EXPECT_EQ(audit.created, audit.released);
    EXPECT_EQ(audit.selectionFaults, 0);
    EXPECT_EQ(audit.offThreadCalls, 0);
}

class Redraws : public HostedPlugin, public ::testing::WithParamInterface<const char*> {};

TEST_P(Redraws, ThousandRedrawsHoldAtMostOneSurfaceAndReleaseEverything) {
    copy.writeSettings(std::string("Skimlet.width: 400\nSkimlet.height: 300\nSkimlet.style.window: label\n") + GetParam());
    ASSERT_EQ(start(), 0);
    for (int i = 0; i < 50; ++i) { // warm up the allocators before measuring
        probe().requestRedraw();
        settle();
    }
    SIZE_T before = privateBytes();
    int paints = record().paints;
    int mostHeld = 0;
    for (int i = 0; i < 1000; ++i) {
        probe().requestRedraw();
        settle();
        GdiAuditCounts audit = probe().gdiAudit();
        mostHeld = std::max(mostHeld, audit.liveObjects);
        EXPECT_EQ(audit.liveDCs, 0);
    }
    EXPECT_GE(record().paints - paints, 1000); // every redraw composed anew
    EXPECT_LE(mostHeld, 3); // font, colour-key brush, surface
    EXPECT_LT(growthSince(before), MEMORY_NOISE);
    ASSERT_EQ(stop(), 1);
    expectNothingHeld(probe().gdiAudit());
}

INSTANTIATE_TEST_SUITE_P(Modes, Redraws,
                         ::testing::Values("", "Skimlet.alphaEnabled: true\n", "Skimlet.sctEnabled: true\n"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return std::string(p.index == 0 ? "Ordinary" : p.index == 1 ? "Alpha" : "ColourKey");
                         });

TEST_F(HostedPlugin, SettingsReadsReplaceTheFontAndBrushReleasingTheOldOnes) {
    copy.writeSettings("Skimlet.sctEnabled: true\n");
    ASSERT_EQ(start(), 0);
    GdiAuditCounts first = probe().gdiAudit();
    for (int i = 0; i < 20; ++i)
        send("@Skimlet.settings.read");
    GdiAuditCounts later = probe().gdiAudit();
    EXPECT_EQ(later.liveObjects, first.liveObjects);
    EXPECT_GE(later.created - first.created, 20 * 2); // a new font and brush every read
    EXPECT_EQ(later.selectionFaults, 0);

    // Off again: the brush stays until the stop deletes it.
    copy.writeSettings("");
    send("@Skimlet.settings.read");
    EXPECT_NE(probe().colorKeyBrush().get(), nullptr);
    ASSERT_EQ(stop(), 1);
    EXPECT_EQ(probe().colorKeyBrush().get(), nullptr);
    expectNothingHeld(probe().gdiAudit());
}

TEST_F(HostedPlugin, HundredStartStopCyclesLeaveNothingBehind) {
    copy.writeSettings("Skimlet.width: 400\nSkimlet.height: 300\nSkimlet.sctEnabled: true\n");
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(start(), 0);
        ASSERT_EQ(stop(), 1);
    }
    SIZE_T before = privateBytes();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(start(i % 2 ? devhost::StartMode::Ex : devhost::StartMode::Slit), 0) << i;
        ASSERT_NE(window(), nullptr);
        ASSERT_EQ(stop(), 1) << i;
        GdiAuditCounts audit = probe().gdiAudit();
        ASSERT_EQ(audit.liveObjects, 0) << i;
        ASSERT_EQ(audit.liveDCs, 0) << i;
    }
    EXPECT_LT(growthSince(before), MEMORY_NOISE);
    expectNothingHeld(probe().gdiAudit());
    EXPECT_FALSE(threadHasPluginWindow());
}
}
