// feed_request.h — the header lines sent with every feed download, by the plugin and the tools.
#pragma once

constexpr char feedRequestHeaders[] = "User-Agent: Skimlet@BB4Win\r\n";
