// call_records.cpp — the sticky windows and BBExecute calls, in the order they came.
#include "host/shell/call_records.h"

#include <algorithm>

namespace devhost {
namespace {

// Holds two process-wide lists, which grow until forgetCallRecords empties both. They have no
// lock, so calls must stay on one thread.
std::vector<HWND> stickyWindows;
std::vector<ExecuteRecord> executed;

} // namespace

void recordSticky(HWND window) {
    if (!isSticky(window))
        stickyWindows.push_back(window);
}

bool isSticky(HWND window) {
    return std::find(stickyWindows.begin(), stickyWindows.end(), window) != stickyWindows.end();
}

void recordExecute(const char* verb, const char* file, const char* arguments, const char* directory,
                   int showCommand, bool started) {
    // A std::string cannot be built from null, so a null argument is recorded as empty.
    executed.push_back({verb ? verb : "", file ? file : "", arguments ? arguments : "", directory ? directory : "",
                        showCommand, started});
}

// Refers to the live list: later calls change it and may move its elements.
const std::vector<ExecuteRecord>& executeRecords() { return executed; }

void forgetCallRecords() {
    stickyWindows.clear();
    executed.clear();
}

} // namespace devhost
