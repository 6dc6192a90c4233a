// line_tip_text.h — what the tip over a hovered line says: an item's whole title and description,
// a header's feed address, state and the time it was last read. Texts are bounded, whatever a
// feed sends, so the tip stays a tip.
#pragma once

#include "engine/feed_model.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Each text of a tip is cut after this many bytes, ending with "...".
constexpr size_t TIP_TEXT_MAX = 1000;

// The title, a blank line and the description; either part may be empty.
std::string itemTipText(const char* title, const char* description);
// The feed's address, its state (not read yet, its item count, or that its last update failed,
// with the worker's findings on why) and when its last document was stored, in the user's date
// and time format.
std::string headerTipText(const Feed& feed);
// The status text of a feed whose last update failed ("Unable to download data from server"),
// or an empty text when it did not fail; it lives as long as the feed's title.
const char* failureOf(const Feed& feed);
