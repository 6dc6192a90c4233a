// subscription.h — one feed as OPML files carry it: a caption and an address, both UTF-8.
#pragma once

#include <string>

struct Subscription {
    std::string caption;
    std::string url;
};
