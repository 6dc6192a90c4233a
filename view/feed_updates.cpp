// feed_updates.cpp — the content's side of the update worker. A run's changes rebuild the
// display list, and its new items become commands to the notification plugin, sent through the
// host from the worker's thread.
#include "view/feed_updates.h"

#include "engine/exception_barrier.h"
#include "engine/update_worker.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/host_messages.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/new_item_command.h"

namespace {

class ContentReport final : public UpdateReport {
public:
    void feedsChanged() override { rebuildDisplayList(); }
    void newItem(const char* caption, const char* title) override {
        char command[newItemCommandSize];
        formatNewItemCommand(command, frameState()->window, caption, title);
        sendBroadcast(command);
    }
};

ContentReport report;

} // namespace

void startFeedUpdate() {
    startUpdate({&feedList(), feedSettings().popupNotify, &report});
}

void CALLBACK updateTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    runBarred([] {
        if (feedSettings().timerUpdate)
            startFeedUpdate();
    });
}

void contentShutdown() {
    // Whatever the wait below delivers, nothing arms a timer or starts a run from here on.
    beginUpdateShutdown();
    FeedSettings& settings = feedSettings();
    KillTimer(nullptr, settings.timerId);
    settings.timerId = 0;
    stopUpdate();
    if (settings.separatorPen) {
        DeleteObject(settings.separatorPen);
        settings.separatorPen = nullptr;
    }
}
