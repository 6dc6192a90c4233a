// opml_writer.h — an OPML 2.0 document of feeds, one outline of type "rss" each.
#pragma once

#include "tools/subscription.h"

#include <string>
#include <vector>

// Texts in and out are UTF-8. A feed without a caption is named by its address, as OPML
// wants a text for every outline.
std::string opmlDocument(const std::vector<Subscription>& feeds);
