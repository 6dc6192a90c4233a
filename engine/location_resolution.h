// location_resolution.h — where a redirect leads: a Location value resolved against the address
// that answered, as a browser resolves a reference (relative paths, "..", "//host", "?query").
#pragma once

#include "engine/http_request.h"

#include <cstddef>

// The most bytes of a Location value that are read; a longer one leads nowhere.
constexpr size_t maxLocationLength = urlTextBufferSize - 1;

// Resolves the length bytes of location against base into target. A blank in the path is sent
// as "%20"; a relative value is resolved only against a base of at most maxBaseLength bytes, as
// every link is. SPLIT_UNSUPPORTED_SCHEME for a scheme other than http and https (feed: included: a
// server names real addresses), SPLIT_REFUSED for an empty or unusable value, a result that does
// not split, or a step from https down to plain http, which would hand a feed its publisher
// serves securely to anyone on the way; target is then unchanged.
SplitResult resolveLocation(const UrlParts& base, const char* location, size_t length, UrlParts& target);
