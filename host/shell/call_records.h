// call_records.h — host calls that leave no other trace: the windows made sticky and the
// programs BBExecute was asked to start. Read on the host's thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace devhost {

struct ExecuteRecord {
    std::string verb, file, arguments, directory;
    int showCommand;
    bool started;
};

void recordSticky(HWND window); // a window made sticky twice is kept once
bool isSticky(HWND window);
void recordExecute(const char* verb, const char* file, const char* arguments, const char* directory,
                   int showCommand, bool started);
const std::vector<ExecuteRecord>& executeRecords();
void forgetCallRecords();

} // namespace devhost
