// contract_record.h — how plugins used the host's contract: the settings keys they asked for,
// their last gradient call, and every call or message that broke the contract. Tests read it;
// skimlet-host prints the faults and fails. Guarded by a lock, as a faulty plugin may call from
// any thread.
#pragma once

#include "frame/host_interface.h"

#include <string>
#include <vector>

namespace devhost {

struct SettingsRequest {
    std::string function; // "ReadInt", "WriteString", ...
    std::string path;
    std::string key;      // the bytes as the plugin passed them
};
void recordSettingsRequest(const char* function, const char* path, const char* key);
std::vector<SettingsRequest> settingsRequests();

struct GradientCall {
    HGDIOBJ bitmap;        // the bitmap selected into the context at the call
    RECT rect;
    StyleElement* element;
    bool bordered;
};
void recordGradientCall(HDC dc, const RECT* rect, StyleElement* element, bool bordered);
bool lastGradientCall(GradientCall& call); // false before the first call

// One line per breach, naming the function or message and what was wrong.
void reportContractFault(const std::string& text);
std::vector<std::string> contractFaults();

void forgetContractRecord();

} // namespace devhost
