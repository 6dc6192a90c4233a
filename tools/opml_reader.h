// opml_reader.h — the subscriptions of an OPML file: every outline with an "xmlUrl", at any
// depth below the body; outlines without one are folders. The caption is the outline's "text",
// or its "title" when the text is empty. Attribute names are matched without regard to case,
// as exporters differ.
#pragma once

#include "tools/subscription.h"

#include <cstddef>
#include <string>
#include <vector>

// Larger than any list of subscriptions; also what the plugin downloads at the most.
constexpr size_t maxOpmlBytes = 8 * 1024 * 1024;

// The texts come out as UTF-8 whatever the document's declared encoding. False, with one plain
// sentence in `error`, for a document that is not well-formed, is refused by the nesting guard,
// is not OPML, or is in an encoding this reader does not know.
bool readOpml(const std::string& document, std::vector<Subscription>& subscriptions, std::string& error);
