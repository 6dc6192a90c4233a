// ansi_table.cpp — UTF-8 to an ANSI code page of one byte a character by a table of the system's
// own answers, asked once; the system converts what the table cannot. The document reader
// converts every title and description through it, so it is built for speed, not size.
#include "kit/code_pages.h"

#include <windows.h>

#include <cstring>

namespace {

// The ANSI byte of every UTF-16 unit but the surrogates, when the ANSI code page has one byte a
// character. There each unit converts on its own, best fits and the default character included,
// so a text converts by lookups with the system's own answers, asked once on first use.
struct AnsiTable {
    unsigned char of[0x10000];
    bool keepsAscii; // as every ANSI code page does; ASCII then copies four bytes at a time
};

// In blocks on the stack, the block of the surrogates left out. False for a code page that gives
// any unit more than one byte (a double-byte one, or UTF-8): the system converts every text there.
bool fillAnsiTable(AnsiTable& table) {
    constexpr int block = 0x800;
    for (int first = 0; first < 0x10000; first += block) {
        if (first == 0xD800)
            continue;
        wchar_t units[block];
        char bytes[block];
        for (int i = 0; i < block; ++i)
            units[i] = static_cast<wchar_t>(first + i);
        if (WideCharToMultiByte(CP_ACP, 0, units, block, bytes, block, nullptr, nullptr) != block)
            return false;
        for (int i = 0; i < block; ++i)
            table.of[first + i] = static_cast<unsigned char>(bytes[i]);
    }
    table.keepsAscii = true;
    for (int unit = 0; unit < 0x80; ++unit)
        table.keepsAscii = table.keepsAscii && table.of[unit] == unit;
    return true;
}

// Null for a code page of more bytes a character.
const AnsiTable* ansiTable() {
    static AnsiTable table;
    static const bool usable = fillAnsiTable(table);
    return usable ? &table : nullptr;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Whether four bytes are all ASCII and none of them is zero.
bool plainAscii(const unsigned char* in) {
    uint32_t word;
    std::memcpy(&word, in, sizeof word);
    return ((word | (word - 0x01010101u)) & 0x80808080u) == 0;
}

// Well-formed UTF-8 of at most three bytes a character, up to the first zero byte or `length`,
// converted by the table into `out`, which has room for `length` bytes; the count written in
// `written`. False for anything else (an ill-formed sequence, a character beyond U+FFFF), which
// the system converts instead.
bool convertByTable(const unsigned char* in, size_t length, const AnsiTable& table, char* out, size_t& written) {
    const unsigned char* end = in + length;
    char* const start = out;
    const bool keepsAscii = table.keepsAscii;
    for (;;) {
        while (keepsAscii && end - in >= 4 && plainAscii(in)) {
            std::memcpy(out, in, 4);
            in += 4;
            out += 4;
        }
        if (in == end || !*in)
            break;
        const unsigned char lead = *in;
        unsigned unit;
        if (lead < 0x80) {
            unit = lead;
            in += 1;
        } else if (lead >= 0xC2 && lead <= 0xDF && end - in >= 2 && isContinuation(in[1])) {
            unit = (lead & 0x1Fu) << 6 | (in[1] & 0x3Fu);
            in += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && end - in >= 3 && isContinuation(in[1]) && isContinuation(in[2])) {
            unit = (lead & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
            // Overlong forms and surrogates are ill-formed.
            if (unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF))
                return false;
            in += 3;
        } else {
            return false;
        }
        *out++ = static_cast<char>(table.of[unit]);
    }
    written = static_cast<size_t>(out - start);
    return true;
}

} // namespace

CodePageResult ansiFromUtf8(const char* text, size_t length, std::string& ansi) {
    if (const AnsiTable* table = ansiTable()) {
        // One byte a character: never longer than the UTF-8.
        ansi.assign(length, '\0');
        size_t written = 0;
        if (convertByTable(reinterpret_cast<const unsigned char*>(text), length, *table, &ansi[0], written)) {
            ansi.resize(written);
            return CODE_PAGE_CONVERTED;
        }
    }
    // The table stops at a zero byte by itself; the system is told where it is.
    if (const void* zero = std::memchr(text, '\0', length))
        length = static_cast<size_t>(static_cast<const char*>(zero) - text);
    return convertCodePage(CP_UTF8, CP_ACP, text, length, ansi);
}
