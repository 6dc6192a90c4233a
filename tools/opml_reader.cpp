// opml_reader.cpp — OPML through TinyXML. The guard measures the document first, because
// TinyXML recurses once per level without limit and a deep enough file would end the tool
// with a stack overflow.
#include "tools/opml_reader.h"

#include "engine/feed_document_reader.h"
#include "engine/xml_guard.h"

#include <tinyxml.h>
#include <windows.h>

#include <cstring>
#include <new>

namespace {

constexpr XmlLimits opmlLimits = {maxDocumentNesting, maxElementAttributes, maxDocumentNodes};

// In the C locale the tool runs in, _stricmp folds ASCII letters only.
const char* attribute(const TiXmlElement& element, const char* name) {
    // The first match in document order wins. Null means the attribute is absent, while an empty
    // one gives an empty string. The text belongs to the document and lives no longer than it.
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        if (_stricmp(a->Name(), name) == 0)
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

// The code page of the document's texts as TinyXML leaves them: 0 for UTF-8 (no declaration,
// no encoding named, or UTF-8 named), -1 for an encoding not known here.
int declaredCodePage(const TiXmlDocument& document) {
    // A declaration counts only as the very first node. With anything before it, the document is
    // treated as UTF-8.
    const TiXmlNode* first = document.FirstChild();
    const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
    const char* name = declaration ? declaration->Encoding() : "";
    static const struct {
        const char* name;
        int codePage;
    } known[] = {{"", 0}, {"utf-8", 0}, {"utf8", 0}, {"us-ascii", 0}, {"ascii", 0},
                 {"iso-8859-1", 28591}, {"latin1", 28591}, {"windows-1252", 1252}, {"cp1252", 1252}};
    // An absent declaration or encoding arrives here as an empty name and matches the first entry.
    // ASCII needs no conversion, as it is UTF-8 already.
    for (const auto& encoding : known) {
        if (_stricmp(name, encoding.name) == 0)
            return encoding.codePage;
    }
    return -1;
}

// Converts by way of UTF-16, asking for the size before each conversion. In code page 28591 the
// byte E9 becomes U+00E9 and then the two bytes C3 A9.
std::string toUtf8(const char* text, int codePage) {
    // MultiByteToWideChar treats a length of 0 as an error, so an empty text returns here.
    if (codePage == 0 || !*text)
        return text;
    const int length = static_cast<int>(std::strlen(text));
    const int units = MultiByteToWideChar(static_cast<UINT>(codePage), 0, text, length, nullptr, 0);
    if (units <= 0)
        return std::string();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(static_cast<UINT>(codePage), 0, text, length, &wide[0], units);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &utf8[0], bytes, nullptr, nullptr);
    return utf8;
}

// The guard has bounded the depth, so this recursion is bounded too.
void collect(const TiXmlElement& parent, int codePage, std::vector<Subscription>& subscriptions) {
    // Depth first, so subscriptions keep the order of the file, with an outline ahead of those
    // nested in it.
    for (const TiXmlElement* outline = parent.FirstChildElement("outline"); outline;
         outline = outline->NextSiblingElement("outline")) {
        if (const char* url = attribute(*outline, "xmlUrl")) {
            const char* caption = attribute(*outline, "text");
            // When the text is missing or blank, the title replaces it even if there is none, and
            // the caption then ends up empty.
            if (!caption || isBlankText(caption))
                caption = attribute(*outline, "title");
            subscriptions.push_back({toUtf8(caption ? caption : "", codePage), toUtf8(url, codePage)});
        }
        // Runs for outlines with an address as well, so feeds nested below another feed are found
        // too.
        collect(*outline, codePage, subscriptions);
    }
}

bool readDocument(const std::string& bytes, std::vector<Subscription>& subscriptions, std::string& error) {
    TiXmlDocument document;
    document.Parse(bytes.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error()) {
        // TinyXML's texts end with a full stop; the sentence goes on.
        std::string description = document.ErrorDesc();
        // The message continues with the position, so the full stop would otherwise stand in
        // mid-sentence.
        if (!description.empty() && description.back() == '.')
            description.pop_back();
        error = "it is not well-formed XML: " + description + " at line " +
                std::to_string(document.ErrorRow()) + ", column " + std::to_string(document.ErrorCol());
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    // Element names are compared exactly, unlike attribute names: a root of <OPML> is refused.
    if (!root || std::strcmp(root->Value(), "opml") != 0) {
        error = "it is not an OPML file: its root element is <" + std::string(root ? root->Value() : "") +
                ">, not <opml>";
        return false;
    }
    const TiXmlElement* body = root->FirstChildElement("body");
    if (!body) {
        error = "it is not an OPML file: <opml> has no <body>";
        return false;
    }
    const int codePage = declaredCodePage(document);
    if (codePage < 0) {
        // Neither pointer can be null here: without a declaration the name is empty, which is a
        // known encoding, so a negative code page means that a declaration named another one.
        const TiXmlDeclaration* declaration = document.FirstChild()->ToDeclaration();
        error = "it declares the encoding \"" + std::string(declaration->Encoding()) +
                "\", which skimlet-feeds does not read; save it as UTF-8";
        return false;
    }
    collect(*body, codePage, subscriptions);
    return true;
}

} // namespace

bool readOpml(const std::string& document, std::vector<Subscription>& subscriptions, std::string& error) {
    subscriptions.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(document.data());
    // Tested before the zero bytes, because UTF-16 text is usually full of them and would get the
    // less helpful message below.
    if (document.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        error = "it is saved as UTF-16, which skimlet-feeds does not read; save it as UTF-8";
        return false;
    }
    // The guard and TinyXML both receive a C string and would stop at the first zero byte,
    // silently losing all feeds after it.
    if (document.find('\0') != std::string::npos) {
        error = "it is not a text file: it holds a zero byte";
        return false;
    }
    if (!xmlWithinLimits(document.c_str(), opmlLimits)) {
        error = "it is nested more than " + std::to_string(opmlLimits.maxDepth) +
                " levels deep or holds too many elements or attributes to read safely";
        return false;
    }
    try {
        return readDocument(document, subscriptions, error);
    } catch (const std::bad_alloc&) {
        // Memory can run out in the middle of collecting, so the subscriptions found so far are
        // dropped and a failure never hands back part of a list.
        subscriptions.clear();
        error = "it is too large to read in the memory there is";
        return false;
    }
}
