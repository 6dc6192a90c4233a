// contract_record.cpp — the records behind one lock.
#include "host/shell/contract_record.h"

#include "kit/owners.h"

namespace devhost {
namespace {

// Holds process-wide records of plugin behaviour: settings requests and faults as growing lists,
// the gradient call as a single slot that the next call overwrites. Each function takes recordLock
// for its whole access, and readers get copies, so a result stays valid while other threads go on
// recording.
SRWLOCK recordLock = SRWLOCK_INIT;
std::vector<SettingsRequest> requests;
GradientCall gradient = {};
bool gradientSeen = false;
std::vector<std::string> faults;

} // namespace

void recordSettingsRequest(const char* function, const char* path, const char* key) {
    ExclusiveHold hold(recordLock);
    requests.push_back({function, path ? path : "", key ? key : ""});
}

std::vector<SettingsRequest> settingsRequests() {
    ExclusiveHold hold(recordLock);
    return requests;
}

void recordGradientCall(HDC dc, const RECT* rect, StyleElement* element, bool bordered) {
    // The call is assembled before the lock is taken. A null dc is recorded as a null bitmap and a
    // null rect as an all-zero one.
    GradientCall call = {dc ? GetCurrentObject(dc, OBJ_BITMAP) : nullptr, rect ? *rect : RECT{}, element, bordered};
    ExclusiveHold hold(recordLock);
    gradient = call;
    gradientSeen = true;
}

bool lastGradientCall(GradientCall& call) {
    ExclusiveHold hold(recordLock);
    // Before the first call this hands out the zeroed record, so callers must go by the return
    // value.
    call = gradient;
    return gradientSeen;
}

void reportContractFault(const std::string& text) {
    ExclusiveHold hold(recordLock);
    faults.push_back(text);
}

std::vector<std::string> contractFaults() {
    ExclusiveHold hold(recordLock);
    return faults;
}

void forgetContractRecord() {
    ExclusiveHold hold(recordLock);
    // The memory goes as well: a long run's host restarts each begin from nothing.
    std::vector<SettingsRequest>().swap(requests);
    gradient = {};
    gradientSeen = false;
    faults.clear();
}

} // namespace devhost
