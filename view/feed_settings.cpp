// feed_settings.cpp — the content's settings read and write: the feed list, the timer and its
// switches, the layout values and styles, and the metrics derived from them.
#include "kit/bounded_format.h"
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "kit/owners.h"
#include "engine/update_worker.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/host_functions.h"
#include "frame/settings_access.h"
#include "frame/style_index.h"
#include "frame/window_surface.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/feed_updates.h"
#include "view/list_view.h"

#include <memory>
#include <string>

namespace {

FeedSettings settings; // zero until the first read

// A larger "feedCount" reads this many feeds: each feed costs the read four host calls, and an
// unbounded count would keep the shell's thread busy for days.
const int32_t MAX_FEED_COUNT = 1000;

// Feed keys carry the feed's position counted from 1.
const char* feedKey(char (&key)[64], const char* format, int32_t n) {
    return formatBounded(key, format, static_cast<int>(n));
}

StyleElement* readStyle(const char* key) {
    return host().GetSettingPtr(styleIndexFromName(readSettingString(key, "")));
}

// The list steps by whole lines, so every line needs a height of at least one pixel. A stored
// font height of 0 or below (a font given by its character height) says nothing usable: then
// the font's measured cell height is the height of the title bar, the description offset and
// each row alike.
int32_t measuredCellHeight(HFONT font) {
    WindowDC screen;
    MemoryDC dc(screen.get());
    Selection fontSelection(dc.get(), font);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc.get(), &metrics);
    return metrics.tmHeight > 0 ? metrics.tmHeight : 1;
}

void deriveMetrics() {
    HFONT font = hostView().font.get();
    LOGFONTA logFont = {};
    int32_t storedHeight = 0;
    if (font && GetObjectA(font, sizeof logFont.lfHeight, &logFont) > 0)
        storedHeight = logFont.lfHeight;
    settings.fontHeight = storedHeight > 0 ? storedHeight : measuredCellHeight(font);
    // Negative description rows mean none; a height beyond 32 bits is as tall as 32 bits allow.
    const int64_t rows = settings.descriptionLines < 0 ? 0 : settings.descriptionLines;
    const int64_t lineHeight = (rows + 1) * settings.fontHeight;
    settings.lineHeight = lineHeight > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lineHeight);
}

void readFeeds(int32_t feedCount) {
    FeedList& feeds = feedList();
    const int32_t last = feedCount < MAX_FEED_COUNT ? feedCount : MAX_FEED_COUNT;
    for (int32_t n = 1; n <= last; ++n) {
        char key[64];
        const bool enabled = readSettingBool(feedKey(key, "feed[%d].enabled", n), false);
        // The host's texts are copied before the next read can replace them.
        const std::string url = readSettingString(feedKey(key, "feed[%d].url", n), "");
        const std::string caption = readSettingString(feedKey(key, "feed[%d].caption", n), "");
        auto feed = std::make_unique<Feed>(caption.c_str(), url.c_str(), enabled);
        feed->maxItems = readSettingInt(feedKey(key, "feed[%d].maxItems", n), 20);
        feeds.append(std::move(feed));
    }
}

} // namespace

const FeedSettings& feedSettings() {
    return settings;
}

void contentReadSettings() {
    // A read delivered while a stop waits for the worker: a read that owns the wait reads the
    // file after it, so it takes this one in; a shutdown wants none.
    if (updateStopWaiting() || updateShutdownBegun())
        return;
    // The feeds are about to be destroyed: no run may be using them.
    stopUpdate();
    // The wait may have delivered a shutdown, or the frame's part of another read, which
    // replaced the font: everything below is taken anew, the font included.
    if (updateShutdownBegun())
        return;
    {
        FeedLock lock;
        feedList().clear();

        settings.timerMinutes = readSettingInt("timer", 10);
        settings.showTitlebar = readSettingBool("showTitlebar", false);
        settings.scrollSpeed = readSettingInt("scrollSpeed", 1);
        settings.popupNotify = readSettingBool("popupNotify", false);
        settings.descriptionLines = readSettingInt("descriptionLines", 0);
        settings.margin.left = readSettingInt("margin.left", 10);
        settings.margin.top = readSettingInt("margin.top", 10);
        settings.margin.right = readSettingInt("margin.right", 10);
        settings.margin.bottom = readSettingInt("margin.bottom", 10);
        setTimerUpdate(readSettingBool("timerUpdate", false));
        settings.reconfigureUpdate = readSettingBool("reconfigureUpdate", false);
        readFeeds(readSettingInt("feedCount", 0));

        settings.listStyle = readStyle("style.list");
        settings.selectStyle = readStyle("style.select");
        settings.descriptionStyle = readStyle("style.description");
        deriveMetrics();

        replaceListDrawing();
        rebuildDisplayList();
    }

    armUpdateTimer(settings.timerMinutes);

    // An "update" or a timer tick that the wait delivered is carried out now, once.
    const bool startAsked = takeDeferredStart();
    if (startAsked || settings.reconfigureUpdate)
        startFeedUpdate();
}

void contentWriteSettings() {
    writeSettingBool("timerUpdate", timerUpdateOn());
    FeedLock lock;
    const FeedList& feeds = feedList();
    for (int32_t i = 0; i < feeds.count(); ++i) {
        const Feed& feed = feeds.at(i);
        char key[64];
        writeSettingBool(feedKey(key, "feed[%d].enabled", i + 1), feed.enabled);
        writeSettingString(feedKey(key, "feed[%d].caption", i + 1), feed.caption());
        writeSettingString(feedKey(key, "feed[%d].url", i + 1), feed.url());
        writeSettingInt(feedKey(key, "feed[%d].maxItems", i + 1), feed.maxItems);
    }
}
