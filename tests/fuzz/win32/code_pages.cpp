// code_pages.cpp — the native stand-in for Windows' UTF-8 and code page 1252 conversions.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// One value per thread, written only through fail and SetLastError. A conversion that succeeds
// leaves the old value standing, so a caller looks at it only after a result of 0. Since an input
// length of 0 is refused, success always gives at least 1 and 0 can only mean failure.
thread_local DWORD lastError = 0;

// Ends the process instead of returning an error, so a run cannot go on with an answer Windows
// might not give.
[[noreturn]] void unsupported(const char* what) {
    std::fprintf(stderr, "Win32 stand-in: %s is not modelled\n", what);
    std::abort();
}

// Returns 0, the conversions' failure result, so that a check can record its error and leave in
// one statement.
int fail(DWORD error) {
    lastError = error;
    return 0;
}

// The UTF-16 units 0x80-0x9F of code page 1252; 0 where the byte is undefined and Windows maps
// the C1 control of the same value to it.
const uint16_t upper1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The 1252 byte of a UTF-16 unit, or -1 when the code page lacks it.
int byteOf1252(uint32_t unit) {
    // In these two ranges the byte and the unit have the same value. Zero is answered here too, so
    // it never meets the table's 0 entries below.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<int>(unit);
    for (int i = 0; i < 32; ++i) {
        // U+20AC matches entry 0 and gives 0x80. Unit 0x81 matches the 0 in entry 1 and gives
        // 0x81, while unit 0x80 matches nothing, because its entry is taken by U+20AC.
        if (upper1252[i] == unit || (upper1252[i] == 0 && unit == 0x80u + i))
            return 0x80 + i;
    }
    return -1;
}

// One code point from UTF-8 at text[0..length), following the Unicode recommendation for
// ill-formed input: `consumed` is the maximal part that could begin a well-formed sequence.
// Returns the code point, or -1 for an ill-formed part.
long decodeUtf8(const unsigned char* text, int length, int& consumed) {
    // Read without a check: the caller passes a length of at least 1.
    const unsigned char lead = text[0];
    consumed = 1;
    if (lead < 0x80)
        return lead;
    int trail;
    long code;
    // The range allowed for the next byte. The lead narrows it for the second byte only: after E0
    // and F0 to shut out overlong forms, after F4 to stay within U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Stray continuation bytes, C0 and C1 (overlong forms only) and F5 upwards can begin no
        // sequence, so one byte is consumed.
        return -1;
    }
    for (int i = 1; i <= trail; ++i) {
        // The offending byte is not counted in consumed and is decoded anew as a lead: E2 82 41
        // gives -1 with two bytes consumed, then 'A'. The length test comes first, so a cut-off
        // sequence is not read past its end.
        if (i >= length || text[i] < low || text[i] > high)
            return -1;
        // For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (text[i] & 0x3F);
        consumed = i + 1;
        low = 0x80;
        high = 0xBF;
    }
    return code;
}

// A length of -1 asks for the text up to and with its terminating zero.
template <class Char> int lengthWithZero(const Char* text) {
    int length = 0;
    while (text[length])
        ++length;
    return length + 1;
}

// Code page 1252 to UTF-16: one unit per byte.
int widenFrom1252(const unsigned char* bytes, int length, WCHAR* wide, int wideLength) {
    // A wideLength of 0 asks for the size only: this test and the loop are skipped and the length
    // comes back.
    if (wideLength > 0 && length > wideLength)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    for (int i = 0; wideLength > 0 && i < length; ++i) {
        const uint16_t upper = bytes[i] >= 0x80 && bytes[i] < 0xA0 ? upper1252[bytes[i] - 0x80] : 0;
        wide[i] = static_cast<WCHAR>(upper ? upper : bytes[i]);
    }
    return length;
}

// UTF-16 to UTF-8, a surrogate without its partner as U+FFFD.
int utf8From(const WCHAR* wide, int wideLength, char* text, int length) {
    int written = 0;
    for (int i = 0; i < wideLength; ++i) {
        uint32_t code = static_cast<uint16_t>(wide[i]);
        // The bound on i + 1 keeps a high surrogate at the very end from reading beyond the text;
        // it falls through to U+FFFD.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < wideLength && static_cast<uint16_t>(wide[i + 1]) >= 0xDC00 &&
            static_cast<uint16_t>(wide[i + 1]) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint16_t>(wide[i + 1]) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        unsigned char bytes[4];
        int count;
        if (code < 0x80) {
            bytes[0] = static_cast<unsigned char>(code);
            count = 1;
        } else if (code < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | code >> 6);
            bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 2;
        } else if (code < 0x10000) {
            bytes[0] = static_cast<unsigned char>(0xE0 | code >> 12);
            bytes[1] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xF0 | code >> 18);
            bytes[1] = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 4;
        }
        if (length > 0) {
            // Tested for the whole character before its first byte is stored, so no partial
            // sequence is written. Characters stored earlier stay in the buffer when this fails.
            if (written + count > length)
                return fail(ERROR_INSUFFICIENT_BUFFER);
            for (int b = 0; b < count; ++b)
                text[written + b] = static_cast<char>(bytes[b]);
        }
        written += count;
    }
    return written;
}

} // namespace

DWORD GetLastError() {
    return lastError;
}

void SetLastError(DWORD error) {
    lastError = error;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* wide, int wideLength) {
    if (codePage != CP_UTF8 && codePage != CP_ACP && codePage != 1252)
        return fail(ERROR_INVALID_PARAMETER);
    if (flags & ~MB_ERR_INVALID_CHARS)
        return fail(ERROR_INVALID_FLAGS);
    if (!text || length == 0 || length < -1 || wideLength < 0 || (!wide && wideLength > 0))
        return fail(ERROR_INVALID_PARAMETER);
    if (length == -1)
        length = lengthWithZero(text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // MB_ERR_INVALID_CHARS changes nothing on this path, as each of the 256 bytes has a unit.
    if (codePage != CP_UTF8)
        return widenFrom1252(bytes, length, wide, wideLength);
    int units = 0;
    // The step is consumed, which is at least 1 even for ill-formed bytes, so the loop ends.
    for (int i = 0; i < length;) {
        int consumed = 0;
        long code = decodeUtf8(bytes + i, length - i, consumed);
        i += consumed;
        if (code < 0) {
            if (flags & MB_ERR_INVALID_CHARS)
                return fail(ERROR_NO_UNICODE_TRANSLATION);
            code = 0xFFFD;
        }
        const int needed = code > 0xFFFF ? 2 : 1;
        if (wideLength > 0) {
            // Needs room for both halves of a surrogate pair, so a pair is never split at the
            // buffer's end.
            if (units + needed > wideLength)
                return fail(ERROR_INSUFFICIENT_BUFFER);
            if (needed == 2) {
                wide[units] = static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10));
                wide[units + 1] = static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                wide[units] = static_cast<WCHAR>(code);
            }
        }
        units += needed;
    }
    return units;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int wideLength, char* text, int length,
                        const char* defaultChar, BOOL* usedDefaultChar) {
    if (codePage == CP_UTF8) {
        if (flags || defaultChar || usedDefaultChar)
            return fail(ERROR_INVALID_PARAMETER);
        if (!wide || wideLength == 0 || wideLength < -1 || length < 0 || (!text && length > 0))
            return fail(ERROR_INVALID_PARAMETER);
        return utf8From(wide, wideLength == -1 ? lengthWithZero(wide) : wideLength, text, length);
    }
    if (codePage != CP_ACP && codePage != 1252)
        unsupported("a code page other than 1252 from UTF-16");
    if (flags & ~WC_NO_BEST_FIT_CHARS)
        unsupported("flags other than WC_NO_BEST_FIT_CHARS");
    if (!wide || wideLength == 0 || wideLength < -1 || length < 0 || (!text && length > 0))
        return fail(ERROR_INVALID_PARAMETER);
    if (wideLength == -1)
        wideLength = lengthWithZero(wide);
    // One byte per unit makes the size known beforehand, so a buffer too small is refused before
    // anything is written.
    if (length > 0 && wideLength > length)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    const char fallback = defaultChar ? *defaultChar : '?';
    bool usedDefault = false;
    for (int i = 0; i < wideLength; ++i) {
        // Units are looked up singly, so a surrogate pair gives two default characters.
        const int byte = byteOf1252(static_cast<uint32_t>(wide[i]));
        usedDefault = usedDefault || byte < 0;
        if (length > 0)
            text[i] = byte < 0 ? fallback : static_cast<char>(byte);
    }
    // Set in a size query as well, since the loop looks up every unit even when it stores none.
    if (usedDefaultChar)
        *usedDefaultChar = usedDefault;
    return wideLength;
}
