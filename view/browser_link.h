// browser_link.h — what of a feed's link is handed to the browser: web addresses only, naming the
// host and path a browser reads in the link, in a form that stays one argument inside the quoted
// "%1" of the browser's registered command.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest address Windows' internet functions take (INTERNET_MAX_URL_LENGTH less its zero).
constexpr size_t BROWSER_LINK_MAX = 2083;

struct BrowserLink {
    char text[BROWSER_LINK_MAX + 1];
};

// Fills out with the link to open and gives true, or gives false when the link must not be
// opened: not a web address (a path or another scheme from a downloaded document would make the
// shell run a program), or longer than BROWSER_LINK_MAX once encoded. The link's bytes are
// in codePage (the feed's linkCodePage). What a browser reads in an address is what it is given:
// tabs and line breaks are dropped, and control bytes and blanks around the link; a '\' before
// the query is a '/' (so "http://a.example\@b.example/" opens a.example); and every character
// that RFC 3986 does not allow in an address (quote, blank, controls, <>\^`{|}, all beyond
// ASCII) is percent-encoded as its UTF-8 bytes. '%' and the allowed characters stay as they are,
// and so do the bytes of a UTF-8 link that are no UTF-8, each encoded on its own.
bool browserLink(const char* link, uint32_t codePage, BrowserLink& out);
