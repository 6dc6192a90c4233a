// feed_settings.cpp — the content's settings read and write: the feed list, the timer and its
// switches, the layout values and styles, and the metrics derived from them.
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "engine/update_worker.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/host_functions.h"
#include "frame/settings_access.h"
#include "frame/style_index.h"
#include "frame/window_surface.h"
#include "kit/bounded_format.h"
#include "kit/owners.h"
#include "view/feed_settings_list.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/feed_updates.h"
#include "view/list_view.h"

#include <memory>
#include <string>

namespace {

FeedSettings settings; // zero until the first read

// One feed's key: its record with the feed's position, counted from 1, in place of the %d.
template <class Setting> Setting feedKey(char (&key)[64], const Setting& setting, int32_t n) {
    Setting atPosition = setting;
    atPosition.key = formatBounded(key, setting.key, static_cast<int>(n));
    return atPosition;
}

StyleElement* readStyle(const TextSetting& setting) {
    return host().GetSettingPtr(styleIndexFromName(readSettingString(setting)));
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
    using namespace feedSetting;
    FeedList& feeds = feedList();
    for (int32_t n = 1; n <= feedCount; ++n) {
        char key[64];
        const bool enabled = readSettingBool(feedKey(key, feedEnabled, n));
        // The host's texts are copied before the next read can replace them.
        const std::string url = readSettingString(feedKey(key, feedUrl, n));
        const std::string caption = readSettingString(feedKey(key, feedCaption, n));
        auto feed = std::make_unique<Feed>(caption.c_str(), url.c_str(), enabled);
        feed->maxItems = readSettingInt(feedKey(key, feedMaxItems, n));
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

        using namespace feedSetting;
        settings.timerMinutes = readSettingInt(timer);
        settings.showTitlebar = readSettingBool(showTitlebar);
        settings.scrollSpeed = readSettingInt(scrollSpeed);
        settings.popupNotify = readSettingBool(popupNotify);
        settings.descriptionLines = readSettingInt(descriptionLines);
        settings.margin.left = readSettingInt(marginLeft);
        settings.margin.top = readSettingInt(marginTop);
        settings.margin.right = readSettingInt(marginRight);
        settings.margin.bottom = readSettingInt(marginBottom);
        setTimerUpdate(readSettingBool(timerUpdate));
        settings.reconfigureUpdate = readSettingBool(reconfigureUpdate);
        readFeeds(readSettingInt(feedCount));

        settings.listStyle = readStyle(listStyle);
        settings.selectStyle = readStyle(selectStyle);
        settings.descriptionStyle = readStyle(descriptionStyle);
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
    using namespace feedSetting;
    writeSettingBool(timerUpdate, timerUpdateOn());
    FeedLock lock;
    const FeedList& feeds = feedList();
    for (int32_t i = 0; i < feeds.count(); ++i) {
        const Feed& feed = feeds.at(i);
        char key[64];
        writeSettingBool(feedKey(key, feedEnabled, i + 1), feed.enabled);
        writeSettingString(feedKey(key, feedCaption, i + 1), feed.caption());
        writeSettingString(feedKey(key, feedUrl, i + 1), feed.url());
        writeSettingInt(feedKey(key, feedMaxItems, i + 1), feed.maxItems);
    }
}
