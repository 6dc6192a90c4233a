// browser_link.h — what of a feed's link is handed to the browser: web addresses only, in a form
// that stays one argument inside the quoted "%1" of the browser's registered command.
#pragma once

#include <cstddef>

// The longest address Windows' internet functions take (INTERNET_MAX_URL_LENGTH less its zero).
constexpr size_t BROWSER_LINK_MAX = 2083;

struct BrowserLink {
    char text[BROWSER_LINK_MAX + 1];
};

// True for the links that "open" may be given: web addresses only, since a path or another
// scheme from a downloaded document would make the shell run a program.
bool isOpenableLink(const char* link);

// Fills out with the link to open and gives true, or gives false when the link must not be
// opened: not a web address, or longer than BROWSER_LINK_MAX once encoded. Every byte that RFC
// 3986 does not allow in an address (quote, blank, control bytes, bytes above 127, <>\^`{|})
// is percent-encoded; '%' and the allowed characters stay as they are.
bool browserLink(const char* link, BrowserLink& out);
