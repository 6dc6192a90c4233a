// feed_updates.cpp — the content's side of the update worker. A run's changes rebuild the
// display list and are then redrawn, and its new items become commands to the notification
// plugin, sent through the host from the worker's thread.
#include "view/feed_updates.h"

#include "engine/update_worker.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/host_messages.h"
#include "frame/window_surface.h"
#include "kit/exception_barrier.h"
#include "kit/owners.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/list_view.h"
#include "view/new_item_command.h"

namespace {

class ContentReport final : public UpdateReport {
public:
    void feedsChanged() override { refillDisplayList(); }
    void showChanges() override { postRedraw(); }
    void newItem(const char* caption, const char* title) override {
        char command[newItemCommandSize];
        formatNewItemCommand(command, frameView().window, caption, title);
        sendBroadcast(command);
    }
};

ContentReport report;
bool timerUpdate = false;
Timer updateTimer;

} // namespace

bool timerUpdateOn() {
    return timerUpdate;
}

void setTimerUpdate(bool on) {
    timerUpdate = on;
}

void armUpdateTimer(int32_t minutes) {
    // In unsigned 32 bits, where the product of any minutes is defined (it wraps).
    const UINT interval = static_cast<uint32_t>(minutes) * 60000u;
    updateTimer.start(nullptr, 0, interval, updateTimerProc);
}

UINT_PTR updateTimerId() {
    return updateTimer.timerId();
}

void startFeedUpdate() {
    startUpdate({&feedList(), feedSettings().popupNotify, &report});
}

void CALLBACK updateTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    runBarred([] {
        if (timerUpdate)
            startFeedUpdate();
    });
}

void contentShutdown() {
    // Whatever the wait below delivers, nothing arms a timer or starts a run from here on.
    beginUpdateShutdown();
    updateTimer.stop();
    stopUpdate();
    releaseListView();
}
