// address_host.h — the host of an address as the plugin hands it to the browser, for the tests
// that check which host a link opens.
#pragma once

#include <string>

// Such an address holds no '\', tab or line break: its host follows "//" up to the path, query
// or fragment, behind the last '@' (where the user information ends); the port stays with it.
inline std::string hostOf(const std::string& address) {
    const size_t start = address.find("//") + 2;
    const std::string authority = address.substr(start, address.find_first_of("/?#", start) - start);
    const size_t at = authority.rfind('@');
    return at == std::string::npos ? authority : authority.substr(at + 1);
}
