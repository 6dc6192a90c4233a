// relative_link.h — a link written relative to a base address (an Atom href under its xml:base
// or the document's own address), made absolute the way a browser would make it.
#pragma once

#include <cstddef>
#include <string>

// True for an address of the http or https scheme with a host part, in any letter case.
bool isWebAddress(const char* address);

// Longer bases are no web addresses here: no request could be made of them, and each entry of a
// feed carries a copy of its base while it is read.
constexpr size_t maxBaseLength = 2048;

// The length of a leading "scheme:" (a letter, then letters, digits, "+", "-" or "."), 0 when the
// text has none.
size_t schemeLength(const char* text);

// An absolute path without its "." and ".." segments; ".." never climbs above the root, and an
// empty path becomes "/".
std::string removeDotSegments(const std::string& path);

// The reference resolved against base. A reference with a scheme of its own is kept byte for
// byte; a relative one is resolved only against a web address (isWebAddress) of at most
// maxBaseLength bytes and otherwise kept as it stands, which no browser link accepts.
std::string resolveLink(const std::string& base, const char* reference);
