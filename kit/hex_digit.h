// hex_digit.h — the value of a hexadecimal digit, read in plain ASCII whatever the C library's locale.
#pragma once

// The value of a hexadecimal digit in either case, or -1.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
