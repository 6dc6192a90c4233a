// xml_guard.cpp — one pass over a body that follows TinyXML 2.6.2's tokenizer step by step and
// counts what its parser would build: the element levels it would recurse into, the attributes
// of each element and the nodes of the whole tree.
//
// Two rules keep the counts from falling below TinyXML's. Where TinyXML stops (an error, text at
// the top level, the end of the body) the scan may stop as well, or carry on: TinyXML builds
// nothing after that point, so carrying on can only over-count. Where the scan skips text (attribute
// values, comments, CDATA, declarations, unknown tags) it ends the skip exactly where TinyXML does,
// byte classes, UTF-8 mode and entity quirks included; skipping further would hide the markup behind.
#include "engine/xml_guard.h"

#include "engine/document_code_page.h"
#include "kit/ascii_case.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

namespace {

// How TinyXML reads at the current point of the body.
struct Reading {
    bool utf8 = false;          // its UTF-8 mode: BOM-like sequences are white space, sequences step whole
    bool encodingKnown = false; // fixed by a byte-order mark or by the first top-level declaration
    bool pastEnd = false;       // TinyXML would read beyond the terminating zero
};

enum class Node { declaration, comment, cdata, unknown, element };

// TinyXML's byte classes as it is built here (with the C locale's character classes, whatever
// locale the process has set), one table lookup a byte.
enum ByteClass : unsigned char {
    whiteSpace = 1, // isspace: tab, line feed, vertical tab, form feed, carriage return, blank
    nameStart = 2,  // IsAlpha or '_': ASCII letters and every byte from 127 up
    nameChar = 4,   // IsAlphaNum or '_', '-', '.', ':'
    textStop = 8,   // ends a run of text that steps a byte at a time: the terminating zero, '<', '&'
    utf8Lead = 16,  // a lead byte whose sequence TinyXML steps whole in UTF-8 mode
};

struct ByteClasses {
    unsigned char of[256];
};

constexpr ByteClasses classifyBytes() {
    ByteClasses classes = {};
    for (int byte = 0; byte < 256; ++byte) {
        const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 127;
        const bool digit = byte >= '0' && byte <= '9';
        unsigned char c = 0;
        if (byte == ' ' || (byte >= '\t' && byte <= '\r'))
            c |= whiteSpace;
        if (letter || byte == '_')
            c |= nameStart;
        if (letter || digit || byte == '_' || byte == '-' || byte == '.' || byte == ':')
            c |= nameChar;
        if (byte == 0 || byte == '<' || byte == '&')
            c |= textStop;
        if (byte >= 0xC2 && byte <= 0xF4)
            c |= utf8Lead;
        classes.of[byte] = c;
    }
    return classes;
}

constexpr ByteClasses byteClasses = classifyBytes();

bool hasClass(char c, unsigned char byteClass) {
    return (byteClasses.of[static_cast<unsigned char>(c)] & byteClass) != 0;
}

bool isWhiteSpace(char c) {
    return hasClass(c, whiteSpace);
}

bool isNameStart(char c) {
    return hasClass(c, nameStart);
}

bool isNameChar(char c) {
    return hasClass(c, nameChar);
}

// Exact prefix test; `tag` is a literal, so the loop stops at a mismatch or at its end.
bool startsWith(const char* p, const char* tag) {
    while (*tag && *p == *tag) {
        ++p;
        ++tag;
    }
    return *tag == 0;
}

const char* skipWhiteSpace(const char* p, bool utf8) {
    for (;;) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        // UTF-8 mode also skips the byte-order mark and the non-characters EF BF BE and EF BF BF.
        if (utf8 && u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
            p += 3;
            continue;
        }
        if (!*p || !isWhiteSpace(*p))
            return p;
        ++p;
    }
}

const char* skipName(const char* p) {
    while (*p && isNameChar(*p))
        ++p;
    return p;
}

// The length TinyXML gives a UTF-8 sequence by its lead byte; invalid leads count one.
int sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

struct NamedEntity {
    const char* text;
    int length;
    char character;
};

// The five TinyXML knows, told apart by the letters after the '&' (text is full of them).
const NamedEntity* namedEntityAt(const char* p) {
    static const NamedEntity amp = {"&amp;", 5, '&'}, lt = {"&lt;", 4, '<'}, gt = {"&gt;", 4, '>'},
                             quot = {"&quot;", 6, '"'}, apos = {"&apos;", 6, '\''};
    const NamedEntity* entity;
    switch (p[1]) {
    case 'a':
        entity = p[2] == 'm' ? &amp : &apos;
        break;
    case 'l':
        entity = &lt;
        break;
    case 'g':
        entity = &gt;
        break;
    case 'q':
        entity = &quot;
        break;
    default:
        return nullptr;
    }
    return startsWith(p, entity->text) ? entity : nullptr;
}

// TinyXML's own reading of an entity reference, so that the scan steps over character references
// and an '&' that starts none exactly as the parser does (this build's TinyXML reads references
// forward and keeps such an '&').
struct TinyXmlEntities : TiXmlBase {
    static const char* read(const char* p, char* value, int* length) {
        return GetEntity(p, value, length, TIXML_ENCODING_UNKNOWN);
    }
};

// Past a character reference, or an '&' that starts none, as TiXmlBase::GetEntity reads it.
const char* skipOtherEntity(const char* p, std::string* decoded) {
    char value[4] = {};
    int length = 0;
    const char* next = TinyXmlEntities::read(p, value, &length);
    if (decoded)
        decoded->append(value, static_cast<size_t>(length));
    return next;
}

// Past an entity reference, or an '&' that starts none; the five named ones, which text is full
// of, without a call. `decoded` receives the character as TinyXML stores it while no encoding is
// known.
const char* skipEntity(const char* p, std::string* decoded) {
    if (const NamedEntity* entity = namedEntityAt(p)) {
        if (decoded)
            decoded->push_back(entity->character);
        return p + entity->length;
    }
    return skipOtherEntity(p, decoded);
}

// Past one character of text as TiXmlBase::GetChar steps it, or null where TinyXML stops.
const char* stepChar(const char* p, Reading& reading, std::string* decoded) {
    const int length = reading.utf8 ? sequenceLength(static_cast<unsigned char>(*p)) : 1;
    if (length == 1) {
        if (*p == '&')
            return skipEntity(p, decoded);
        if (decoded)
            decoded->push_back(*p);
        return p + 1;
    }
    // TinyXML steps a whole sequence even across the terminating zero and then reads beyond the
    // body: nothing can be said about what it finds there, so the body is refused.
    for (int i = 1; i < length; ++i) {
        if (!p[i]) {
            reading.pastEnd = true;
            return nullptr;
        }
    }
    return p + length;
}

// Past a quoted attribute value (p at the opening quote). A UTF-8 lead byte or an entity can
// carry TinyXML over the closing quote, so the value is stepped character by character.
const char* skipQuoted(const char* p, Reading& reading, std::string* decoded) {
    const char quote = *p++;
    while (*p && *p != quote) {
        p = stepChar(p, reading, decoded);
        if (!p)
            return nullptr;
    }
    if (!*p)
        return nullptr;
    ++p;
    return *p ? p : nullptr;
}

// Past one attribute as TiXmlAttribute::Parse reads it (p at its name), or null where TinyXML stops.
const char* skipAttribute(const char* p, Reading& reading, std::string* value) {
    if (!isNameStart(*p))
        return nullptr;
    p = skipName(p);
    if (!*p)
        return nullptr;
    p = skipWhiteSpace(p, reading.utf8);
    if (*p != '=')
        return nullptr;
    p = skipWhiteSpace(p + 1, reading.utf8);
    if (*p == '\'' || *p == '"')
        return skipQuoted(p, reading, value);
    // An unquoted value ends at white space, '/' or '>'; a quote inside it is TinyXML's error.
    while (*p && !isWhiteSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '\'' || *p == '"')
            return nullptr;
        if (value)
            value->push_back(*p);
        ++p;
    }
    return p;
}

// Past a start tag (p at '<') up to the element's content; `empty` tells a "/>" tag. Counts the
// attributes TinyXML creates, and stops once they are more than `maxAttributes`.
const char* skipStartTag(const char* p, Reading& reading, bool& empty, int& attributes, int maxAttributes) {
    p = skipWhiteSpace(p + 1, reading.utf8);
    if (!isNameStart(*p))
        return nullptr;
    p = skipName(p);
    for (;;) {
        p = skipWhiteSpace(p, reading.utf8);
        if (!*p)
            return nullptr;
        if (*p == '/') {
            empty = true;
            return p[1] == '>' ? p + 2 : nullptr;
        }
        if (*p == '>')
            return p + 1;
        // Repeated attribute names are TinyXML's error; not checking them only over-counts.
        if (++attributes > maxAttributes)
            return nullptr;
        p = skipAttribute(p, reading, nullptr);
        if (!p || !*p)
            return nullptr;
    }
}

// Past an end tag (p at "</"). The name is not matched against the start tag's: where they
// differ TinyXML stops, and every well-formed end tag still ends where TinyXML ends it.
const char* skipEndTag(const char* p, bool utf8) {
    p = skipWhiteSpace(skipName(p + 2), utf8);
    return *p == '>' ? p + 1 : nullptr;
}

// A UTF-8 lead byte followed by the continuation bytes its sequence needs: TinyXML steps the
// whole sequence, none of which is a zero, '<' or '&'.
bool completeSequence(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const int length = sequenceLength(u[0]);
    // Each test reads a byte only when the one before it was no zero.
    return (u[1] & 0xC0) == 0x80 && (length < 3 || (u[2] & 0xC0) == 0x80) && (length < 4 || (u[3] & 0xC0) == 0x80);
}

// Past text inside an element, to the '<' after it; white space steps a byte, the rest by GetChar,
// which steps a byte too except at an entity or, in UTF-8 mode, a lead byte. Text is most of a
// feed, so plain bytes are tested four in a row, and whole sequences are stepped here.
const char* skipText(const char* p, Reading& reading) {
    const unsigned char stops = reading.utf8 ? textStop | utf8Lead : textStop;
    const ByteClasses& classes = byteClasses;
    for (;;) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        // Each byte is read only when the one before it was no stop, so never past the zero.
        while (!(classes.of[u[0]] & stops)) {
            if (classes.of[u[1]] & stops) {
                u += 1;
                break;
            }
            if (classes.of[u[2]] & stops) {
                u += 2;
                break;
            }
            if (classes.of[u[3]] & stops) {
                u += 3;
                break;
            }
            u += 4;
        }
        p = reinterpret_cast<const char*>(u);
        if (!*p || *p == '<')
            break;
        if (*p == '&') {
            // Escaped markup is full of named entities; the rest as TinyXML reads them.
            const NamedEntity* entity = namedEntityAt(p);
            p = entity ? p + entity->length : skipEntity(p, nullptr);
            if (!p)
                return nullptr;
        } else if (completeSequence(p)) {
            p += sequenceLength(u[0]);
        } else if (!(p = stepChar(p, reading, nullptr))) {
            return nullptr;
        }
    }
    return *p ? p : nullptr;
}

// TinyXML looks for "-->" from the byte after "<!--", so "<!-->" opens a comment and does not end it.
const char* skipComment(const char* p) {
    const char* end = std::strstr(p + 4, "-->");
    return end ? end + 3 : nullptr;
}

const char* skipCdata(const char* p) {
    const char* end = std::strstr(p + 9, "]]>");
    return end ? end + 3 : nullptr;
}

// A DOCTYPE, a processing instruction other than "<?xml" or a stray '<' ends at the first '>',
// quotes and brackets notwithstanding.
const char* skipUnknown(const char* p) {
    const char* end = std::strchr(p + 1, '>');
    return end ? end + 1 : nullptr;
}

// Past a declaration (p at "<?xml" in any case). TinyXML reads words beginning with "version",
// "encoding" or "standalone" (any case) as attributes, whose quoted values may hold '>', and skips
// any other word up to white space or '>': "<?xml-stylesheet href='a>b'?>" ends inside the quotes.
// `encoding` receives the last encoding value read.
const char* skipDeclaration(const char* p, Reading& reading, std::string* encoding) {
    p += 5;
    while (*p) {
        if (*p == '>')
            return p + 1;
        p = skipWhiteSpace(p, reading.utf8);
        if (!*p)
            return nullptr;
        const bool isEncoding = startsWithIgnoringAsciiCase(p, "encoding");
        if (isEncoding || startsWithIgnoringAsciiCase(p, "version") ||
            startsWithIgnoringAsciiCase(p, "standalone")) {
            std::string* value = isEncoding ? encoding : nullptr;
            if (value)
                value->clear();
            p = skipAttribute(p, reading, value);
            if (!p)
                return nullptr;
        } else {
            while (*p && *p != '>' && !isWhiteSpace(*p))
                ++p;
        }
    }
    return nullptr;
}

Node identify(const char* p) {
    if (startsWithIgnoringAsciiCase(p, "<?xml"))
        return Node::declaration;
    if (startsWith(p, "<!--"))
        return Node::comment;
    if (startsWith(p, "<![CDATA["))
        return Node::cdata;
    if (startsWith(p, "<!"))
        return Node::unknown;
    return isNameStart(p[1]) ? Node::element : Node::unknown;
}

} // namespace

bool xmlWithinLimits(const char* body, const XmlLimits& limits) {
    if (!body)
        return true;
    Reading reading;
    const auto* u = reinterpret_cast<const unsigned char*>(body);
    if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        reading.utf8 = true;
        reading.encodingKnown = true;
    }
    int depth = 0;
    int nodes = 0; // declarations, comments, CDATA, unknown tags, texts, elements and attributes
    const char* p = body;
    for (;;) {
        p = skipWhiteSpace(p, reading.utf8);
        if (!*p)
            return true;
        if (depth > 0 && p[0] == '<' && p[1] == '/') {
            p = skipEndTag(p, reading.utf8);
            --depth;
        } else if (*p != '<' && depth == 0) {
            return true; // TinyXML ends the document at text outside the elements
        } else if (++nodes > limits.maxNodes) {
            return false;
        } else if (*p != '<') {
            p = skipText(p, reading);
        } else {
            switch (identify(p)) {
            case Node::declaration: {
                const bool decidesEncoding = depth == 0 && !reading.encodingKnown;
                std::string encoding;
                p = skipDeclaration(p, reading, decidesEncoding ? &encoding : nullptr);
                if (p && decidesEncoding) {
                    reading.utf8 = encodingMeansUtf8(encoding.c_str());
                    reading.encodingKnown = true;
                }
                break;
            }
            case Node::comment:
                p = skipComment(p);
                break;
            case Node::cdata:
                p = skipCdata(p);
                break;
            case Node::unknown:
                p = skipUnknown(p);
                break;
            case Node::element: {
                if (++depth > limits.maxDepth)
                    return false;
                bool empty = false;
                int attributes = 0;
                p = skipStartTag(p, reading, empty, attributes, limits.maxAttributes);
                if (attributes > limits.maxAttributes || attributes > limits.maxNodes - nodes)
                    return false;
                nodes += attributes;
                if (empty)
                    --depth;
                break;
            }
            }
        }
        if (!p)
            return !reading.pastEnd;
    }
}
