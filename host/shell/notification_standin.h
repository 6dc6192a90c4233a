// notification_standin.h — stands in for the notification plugin: a registered window that
// logs every "@Chimebox.addevent" broadcast, one per line, exactly as received.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace devhost {

// Empties the log file (when a path is given) and creates the window; null on failure.
HWND createNotificationStandIn(HINSTANCE instance, const std::string& logPath);
void destroyNotificationStandIn();
// Every "@Chimebox.addevent" broadcast received since the start, as received.
const std::vector<std::string>& notificationLines();

} // namespace devhost
