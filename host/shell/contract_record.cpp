// contract_record.cpp — the records behind one lock.
#include "host/shell/contract_record.h"

namespace devhost {
namespace {

SRWLOCK recordLock = SRWLOCK_INIT;
std::vector<SettingsRequest> requests;
GradientCall gradient = {};
bool gradientSeen = false;
std::vector<std::string> faults;

class Exclusive {
public:
    Exclusive() { AcquireSRWLockExclusive(&recordLock); }
    ~Exclusive() { ReleaseSRWLockExclusive(&recordLock); }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;
};

} // namespace

void recordSettingsRequest(const char* function, const char* path, const char* key) {
    Exclusive hold;
    requests.push_back({function, path ? path : "", key ? key : ""});
}

std::vector<SettingsRequest> settingsRequests() {
    Exclusive hold;
    return requests;
}

void recordGradientCall(HDC dc, const RECT* rect, StyleElement* element, bool bordered) {
    GradientCall call = {dc ? GetCurrentObject(dc, OBJ_BITMAP) : nullptr, rect ? *rect : RECT{}, element, bordered};
    Exclusive hold;
    gradient = call;
    gradientSeen = true;
}

bool lastGradientCall(GradientCall& call) {
    Exclusive hold;
    call = gradient;
    return gradientSeen;
}

void reportContractFault(const std::string& text) {
    Exclusive hold;
    faults.push_back(text);
}

std::vector<std::string> contractFaults() {
    Exclusive hold;
    return faults;
}

void forgetContractRecord() {
    Exclusive hold;
    requests.clear();
    gradient = {};
    gradientSeen = false;
    faults.clear();
}

} // namespace devhost
