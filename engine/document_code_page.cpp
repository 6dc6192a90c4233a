// document_code_page.cpp — from a document's encoding name to the code page of its bytes.
#include "engine/document_code_page.h"

#include "kit/ascii_case.h"

#include <tinyxml.h>

#include <cstring>

namespace {

constexpr uint32_t ansiCodePage = 0;
constexpr uint32_t utf8CodePage = 65001;

// The encoding names of real feeds, as browsers map them: ISO-8859-1 and ASCII documents are read
// as windows-1252, whose printable characters include theirs.
const struct {
    uint32_t codePage;
    const char* names; // lower case, each followed by a blank
} encodingNames[] = {
    {1252, "windows-1252 cp1252 x-cp1252 iso-8859-1 iso8859-1 iso_8859-1 latin1 l1 us-ascii ascii "},
    {1250, "windows-1250 cp1250 x-cp1250 "},
    {1251, "windows-1251 cp1251 x-cp1251 "},
    {1253, "windows-1253 cp1253 x-cp1253 "},
    {1254, "windows-1254 cp1254 x-cp1254 iso-8859-9 iso8859-9 latin5 "},
    {1255, "windows-1255 cp1255 x-cp1255 "},
    {1256, "windows-1256 cp1256 x-cp1256 "},
    {1257, "windows-1257 cp1257 x-cp1257 "},
    {28592, "iso-8859-2 iso8859-2 latin2 "},
    {28595, "iso-8859-5 iso8859-5 "},
    {28597, "iso-8859-7 iso8859-7 greek "},
    {28605, "iso-8859-15 iso8859-15 latin9 "},
    {20866, "koi8-r koi8r koi8 "},
    {21866, "koi8-u "},
    {932, "shift_jis shift-jis sjis windows-31j ms_kanji "},
    {936, "gbk gb2312 cp936 "},
    {54936, "gb18030 "},
    {950, "big5 "},
    {949, "euc-kr ks_c_5601-1987 "},
};

// The name as a lower-case word followed by a blank, or empty when it cannot be one of the table's.
bool tableWord(const char* name, char (&word)[32]) {
    size_t length = 0;
    for (; *name; ++name) {
        if (*name == ' ' || length + 2 >= sizeof word) // room for the blank and the zero
            return false;
        word[length++] = lowerAscii(*name);
    }
    word[length++] = ' ';
    word[length] = '\0';
    return length > 1;
}

uint32_t codePageOfName(const char* name) {
    if (encodingMeansUtf8(name))
        return utf8CodePage;
    char word[32];
    if (!tableWord(name, word))
        return ansiCodePage;
    for (const auto& entry : encodingNames) {
        for (const char* at = std::strstr(entry.names, word); at; at = std::strstr(at + 1, word)) {
            if (at == entry.names || at[-1] == ' ')
                return entry.codePage;
        }
    }
    return ansiCodePage;
}

} // namespace

bool encodingMeansUtf8(const char* name) {
    return !*name || startsWithIgnoringAsciiCase(name, "utf-8") || startsWithIgnoringAsciiCase(name, "utf8");
}

bool startsWithUtf8Mark(const char* body) {
    return body && std::strncmp(body, "\xEF\xBB\xBF", 3) == 0;
}

uint32_t documentCodePage(const TiXmlDocument& document, const char* body) {
    if (startsWithUtf8Mark(body))
        return utf8CodePage;
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        if (const TiXmlDeclaration* declaration = node->ToDeclaration())
            return codePageOfName(declaration->Encoding());
    }
    return utf8CodePage;
}
