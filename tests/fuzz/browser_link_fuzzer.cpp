// browser_link_fuzzer.cpp — the link handed to the browser, from any bytes in a UTF-8 or a
// legacy document. What is opened stays one argument of printable ASCII within the bound, is a
// web address, and names the host that a browser reads in the stored link: its authority found
// here by the browser's own steps (tabs and line breaks dropped, blanks around, any run of '/'
// or '\' after the scheme, the authority up to '/', '\', '?' or '#', the host behind its last
// '@'), compared with escapes decoded.
#include "view/browser_link.h"
#include "browser_reading.h"
#include "fuzz_require.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The code pages a link's bytes can be in: UTF-8, a legacy one, the ANSI one, one the system lacks.
const uint32_t codePages[] = {CP_UTF8, 1252, CP_ACP, 12345};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint32_t codePage = codePages[data[0] % (sizeof codePages / sizeof codePages[0])];
    // The link is a zero-terminated text, read from an exact-size copy.
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::string link(bytes, strnlen(bytes, size - 1));
    std::unique_ptr<char[]> copy(new char[link.size() + 1]);
    std::memcpy(copy.get(), link.c_str(), link.size() + 1);

    BrowserLink out;
    std::memset(out.text, 'x', sizeof out.text);
    const bool opened = browserLink(copy.get(), codePage, out);
    const size_t length = strnlen(out.text, sizeof out.text);
    require(length < sizeof out.text, "the link to open is not terminated within its buffer");
    if (!opened) {
        require(length == 0, "a refused link left text behind");
        return 0;
    }
    browser_reading::requireOpenedAsStored(out.text, link, codePage);
    return 0;
}
