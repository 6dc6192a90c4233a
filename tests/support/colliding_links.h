// colliding_links.h — links as a hostile feed chooses them: under the standard library's unkeyed
// hash, every one lands in the first 64th of the slots that a table of as many links has at no
// more than half full, so that each insertion into such a table steps over the links before it.
#pragma once

#include <string>
#include <vector>

// count links, each the prefix followed by a number.
std::vector<std::string> collidingLinks(const std::string& prefix, int count);
// An RSS 2.0 document of the channel whose items hold those links alone (so that as many items
// as the reader allows fit), the prefix "http://example.org/<channel>/".
std::string collidingLinksDocument(const std::string& channel, int count);
