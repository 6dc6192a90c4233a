// opml_reader.cpp — OPML through TinyXML. The guard measures the document first, because
// TinyXML recurses once per level without limit and a deep enough file would end the tool
// with a stack overflow.
#include "tools/opml_reader.h"

#include "engine/feed_document_reader.h"
#include "engine/xml_guard.h"
#include "kit/ascii_case.h"
#include "kit/code_pages.h"

#include <tinyxml.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr XmlLimits opmlLimits = {maxDocumentNesting, maxElementAttributes, maxDocumentNodes};

const char* attribute(const TiXmlElement& element, const char* name) {
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        if (equalsIgnoringAsciiCase(a->Name(), name))
            return a->Value();
    }
    return nullptr;
}

// An empty text counts as blank. The loop has to stop before the terminating zero, because strchr
// would find that one too.
bool isBlankText(const char* text) {
    for (; *text; ++text) {
        if (!std::strchr(" \t\r\n", *text))
            return false;
    }
    return true;
}

// The code page a document's bytes are in, from its XML declaration: 0 for UTF-8 (a byte order
// mark, no declaration, no encoding named, or UTF-8 or ASCII named), -1 for an encoding not
// known here, with its name in `name`.
int declaredCodePage(const std::string& bytes, std::string& name) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return 0;
    const size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || bytes.compare(start, 5, "<?xml") != 0 ||
        !std::strchr(" \t\r\n", bytes.c_str()[start + 5]) || bytes.c_str()[start + 5] == '\0')
        return 0;
    TiXmlDeclaration declaration;
    declaration.Parse(bytes.c_str() + start, nullptr, TIXML_ENCODING_UNKNOWN);
    name = declaration.Encoding();
    static const struct {
        const char* name;
        int codePage;
    } known[] = {{"", 0}, {"utf-8", 0}, {"utf8", 0}, {"us-ascii", 0}, {"ascii", 0},
                 {"iso-8859-1", 28591}, {"latin1", 28591}, {"windows-1252", 1252}, {"cp1252", 1252}};
    for (const auto& encoding : known) {
        if (equalsIgnoringAsciiCase(name.c_str(), encoding.name))
            return encoding.codePage;
    }
    return -1;
}

// The guard has bounded the depth, so this recursion is bounded too.
void collect(const TiXmlElement& parent, std::vector<Subscription>& subscriptions) {
    for (const TiXmlElement* outline = parent.FirstChildElement("outline"); outline;
         outline = outline->NextSiblingElement("outline")) {
        if (const char* url = attribute(*outline, "xmlUrl")) {
            const char* caption = attribute(*outline, "text");
            if (!caption || isBlankText(caption))
                caption = attribute(*outline, "title");
            subscriptions.push_back({caption ? caption : "", url});
        }
        collect(*outline, subscriptions);
    }
}

int lineAt(const std::string& text, size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// TinyXML stops at text after the root element without an error, and takes a second root for a
// sibling; either means a file of two documents, or one with something stuck to its end.
bool endsWithItsRoot(const TiXmlElement& root, const std::string& text, const char* parsedUpTo, std::string& error) {
    int line = 0;
    for (const TiXmlNode* node = root.NextSibling(); node && !line; node = node->NextSibling()) {
        if (!node->ToComment())
            line = node->Row();
    }
    if (!line && parsedUpTo && *parsedUpTo)
        line = lineAt(text, static_cast<size_t>(parsedUpTo - text.c_str()));
    if (!line)
        return true;
    error = "it holds more than one document, or text after its <opml> element: something other than a comment "
            "follows it at line " + std::to_string(line);
    return false;
}

bool readDocument(const std::string& text, std::vector<Subscription>& subscriptions, std::string& error) {
    TiXmlDocument document;
    const char* parsedUpTo = document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        // TinyXML's texts end with a full stop; the sentence goes on.
        std::string description = document.ErrorDesc();
        if (!description.empty() && description.back() == '.')
            description.pop_back();
        error = "it is not well-formed XML: " + description + " at line " +
                std::to_string(document.ErrorRow()) + ", column " + std::to_string(document.ErrorCol());
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root || std::strcmp(root->Value(), "opml") != 0) {
        error = "it is not an OPML file: its root element is <" + std::string(root ? root->Value() : "") +
                ">, not <opml>";
        return false;
    }
    if (!endsWithItsRoot(*root, text, parsedUpTo, error))
        return false;
    const TiXmlElement* body = root->FirstChildElement("body");
    if (!body) {
        error = "it is not an OPML file: <opml> has no <body>";
        return false;
    }
    collect(*body, subscriptions);
    return true;
}

} // namespace

bool readOpml(const std::string& document, std::vector<Subscription>& subscriptions, std::string& error) {
    subscriptions.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(document.data());
    if (document.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        error = "it is saved as UTF-16, which skimlet-feeds does not read; save it as UTF-8";
        return false;
    }
    if (document.find('\0') != std::string::npos) {
        error = "it is not a text file: it holds a zero byte";
        return false;
    }
    try {
        // Character references give UTF-8 only in TinyXML's UTF-8 mode, so a document in a
        // single-byte encoding is turned into UTF-8 first and then read as such.
        std::string name;
        const int codePage = declaredCodePage(document, name);
        if (codePage < 0) {
            error = "it declares the encoding \"" + name + "\", which skimlet-feeds does not read; save it as UTF-8";
            return false;
        }
        std::string text;
        if (codePage == 0) {
            text = document;
        } else if (convertCodePage(static_cast<uint32_t>(codePage), CP_UTF8, document.data(), document.size(), text) !=
                   CODE_PAGE_CONVERTED) {
            error = "its bytes cannot be read as \"" + name + "\", the encoding it declares";
            return false;
        }
        if (!xmlWithinLimits(text.c_str(), opmlLimits)) {
            error = "it is nested more than " + std::to_string(opmlLimits.maxDepth) +
                    " levels deep or holds too many elements or attributes to read safely";
            return false;
        }
        return readDocument(text, subscriptions, error);
    } catch (const std::bad_alloc&) {
        subscriptions.clear();
        error = "it is too large to read in the memory there is";
        return false;
    }
}
