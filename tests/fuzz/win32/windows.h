// windows.h — the few Windows declarations the portable engine code uses, for its native
// sanitizer build on Linux. Only the conversions between UTF-8, UTF-16 and code page 1252 exist,
// with Windows' flags, results and error codes; a code page the system lacks is refused as
// Windows refuses it; anything else they are asked stops the program.
#pragma once

#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using DWORD = uint32_t;
// Windows' wide characters are UTF-16 code units; here each sits in a wchar_t.
using WCHAR = wchar_t;

constexpr UINT CP_ACP = 0; // code page 1252 here, as in the test machines' locale
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

DWORD GetLastError();
void SetLastError(DWORD error);

// UTF-8 or code page 1252 (one unit per byte) to UTF-16; another code page fails with
// ERROR_INVALID_PARAMETER, as one that is not installed does. An ill-formed UTF-8 sequence gives
// U+FFFD for each maximal part of it, or fails with ERROR_NO_UNICODE_TRANSLATION under
// MB_ERR_INVALID_CHARS. A length of -1 takes the zero too.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* wide, int wideLength);

// UTF-16 to code page 1252, one byte per unit. A unit 1252 lacks (a surrogate too) becomes the
// default character, '?' unless one is given. Windows' best-fit letters (U+0100 as 'A') are not
// made: such units give the default character as under WC_NO_BEST_FIT_CHARS. To UTF-8 (no flags,
// no default character), a surrogate without its partner gives U+FFFD.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int wideLength, char* text, int length,
                        const char* defaultChar, BOOL* usedDefaultChar);
