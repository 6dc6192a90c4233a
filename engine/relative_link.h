// relative_link.h — a link written relative to a base address (an Atom href under its xml:base
// or the document's own address), made absolute the way a browser would make it.
#pragma once

#include <string>

// True for an address of the http or https scheme with a host part, in any letter case.
bool isWebAddress(const char* address);

// Longer bases are no web addresses here: no request could be made of them, and each entry of a
// feed carries a copy of its base while it is read.
constexpr size_t maxBaseLength = 2048;

// The reference resolved against base. A reference with a scheme of its own is kept byte for
// byte; a relative one is resolved only against a web address (isWebAddress) of at most
// maxBaseLength bytes and otherwise kept as it stands, which no browser link accepts.
std::string resolveLink(const std::string& base, const char* reference);
