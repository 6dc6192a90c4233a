// The guard in front of TinyXML: it must never count less depth, fewer attributes of an element
// or fewer nodes than TinyXML builds, checked against the tree TinyXML itself builds from the
// same body.
#include "engine/xml_guard.h"

#include "repeated_text.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

std::string nested(int levels) {
    return repeat("<a>", levels) + repeat("</a>", levels);
}

bool nestingWithin(const char* body, int maxDepth) {
    return xmlWithinLimits(body, {maxDepth, INT_MAX, INT_MAX});
}

// The body with every "@" replaced by the given text.
std::string fill(const std::string& pattern, const std::string& text) {
    std::string out;
    for (char c : pattern) {
        if (c == '@')
            out += text;
        else
            out += c;
    }
    return out;
}

// The smallest limit the body passes, or -1 when it is refused under any limit.
int smallestPassing(const std::function<bool(int)>& passes) {
    const int cap = 1000000;
    if (!passes(cap))
        return -1;
    int low = 0;
    int high = cap;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (passes(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int guardDepth(const std::string& body) {
    return smallestPassing([&](int limit) { return nestingWithin(body.c_str(), limit); });
}

int guardAttributes(const std::string& body) {
    return smallestPassing([&](int limit) { return xmlWithinLimits(body.c_str(), {INT_MAX, limit, INT_MAX}); });
}

int guardNodes(const std::string& body) {
    return smallestPassing([&](int limit) { return xmlWithinLimits(body.c_str(), {INT_MAX, INT_MAX, limit}); });
}

// What TinyXML built: its nodes with the attributes of its elements, and the most attributes of one element.
struct TreeCount {
    int nodes = 0;
    int mostAttributes = 0;
};

void countTree(const TiXmlNode* parent, TreeCount& count) {
    for (const TiXmlNode* node = parent->FirstChild(); node; node = node->NextSibling()) {
        ++count.nodes;
        if (const TiXmlElement* element = node->ToElement()) {
            int attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                ++attributes;
            count.nodes += attributes;
            count.mostAttributes = std::max(count.mostAttributes, attributes);
        }
        countTree(node, count);
    }
}

TreeCount tinyxmlCount(const std::string& body) {
    TiXmlDocument document;
    document.Parse(body.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    TreeCount count;
    countTree(&document, count);
    return count;
}

// How deep TinyXML nested the elements it parsed, which is how deep it recursed: every element
// it started is linked into the tree, errors or not.
int tinyxmlDepth(const std::string& body) {
    TiXmlDocument document;
    document.Parse(body.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    int deepest = 0;
    int depth = 0; // elements above node
    const TiXmlNode* node = document.FirstChild();
    while (node) {
        if (node->ToElement())
            deepest = std::max(deepest, depth + 1);
        if (node->FirstChild()) {
            ++depth;
            node = node->FirstChild();
            continue;
        }
        while (node != &document && !node->NextSibling()) {
            node = node->Parent();
            --depth;
        }
        node = node == &document ? nullptr : node->NextSibling();
    }
    return deepest;
}

TEST(NestingGuard, CountsOpenElementsOnly) {
    const struct {
        const char* body;
        int depth;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"<!-- only a comment -->", 0},
        {"<a/>", 1},
        {"<a></a>", 1},
        {"<a><b/><b/><b/><b/></a>", 2},               // empty tags close themselves
        {"<a><b></b><b></b><b></b></a>", 2},          // end tags close
        {"<a><b><c/></b><b><c><d/></c></b></a>", 4},
        {"<a ><b x='1' y=\"2\"><c\n/></b  ></a\t>", 3},
        {"<a><b/></a><a><b><c/></b></a>", 3},         // TinyXML reads on after the first root
        {"<?xml version='1.0'?><!DOCTYPE a><a>text<b>more</b> &amp; tail</a>", 2},
        {"<a>&amp;<b>&lt;<c>&gt;<d>&quot;<e>&apos;<f/></e></d></c></b></a>", 6}, // each entity ends before a tag
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tinyxmlDepth(c.body), c.depth) << c.body;
        EXPECT_EQ(guardDepth(c.body), c.depth) << c.body;
    }
}

TEST(NestingGuard, LimitIsInclusive) {
    EXPECT_TRUE(nestingWithin(nested(256).c_str(), 256));
    EXPECT_FALSE(nestingWithin(nested(257).c_str(), 256));
    // An empty tag is an element at its own level too.
    EXPECT_TRUE(nestingWithin((repeat("<a>", 255) + "<b/>" + repeat("</a>", 255)).c_str(), 256));
    EXPECT_FALSE(nestingWithin((repeat("<a>", 256) + "<b/>" + repeat("</a>", 256)).c_str(), 256));
    // Depth, not count: thousands of closed siblings stay at level two.
    EXPECT_TRUE(nestingWithin(("<r>" + repeat("<a><b/></a>", 5000) + "</r>").c_str(), 3));
}

// Each pattern holds 300 levels at "@": either where TinyXML parses them as elements (counted), or
// inside text it skips (not counted). The TinyXML depth is checked too, so every case is a fact
// about the parser rather than an assumption about it.
TEST(NestingGuard, FollowsTinyXmlThroughSkippedText) {
    const struct {
        const char* name;
        const char* pattern;
        bool counted;
    } cases[] = {
        // Text TinyXML skips: nothing inside counts.
        {"comment", "<r><!-- @ --></r>", false},
        {"comment opened by <!-->", "<r><!-->@--></r>", false},
        {"cdata", "<r><![CDATA[@]]></r>", false},
        {"double-quoted attribute", "<r a=\"@\"/>", false},
        {"single-quoted attribute", "<r a='@'/>", false},
        {"declaration value", "<?xml version=\"@\"?><r/>", false},
        {"declaration in capitals", "<?XML version='@'?><r/>", false},
        {"declaration inside an element", "<r><?xml encoding='@'?></r>", false},
        {"top-level text ends the document", "<r/> trailing text @", false},
        {"stray quote in an unquoted value", "<r a=b\"c\">@</r>", false},
        {"legacy byte before '<'", "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xC3<!--@--></r>", false},
        {"UTF-8 sequence before a quote", "<?xml version='1.0' encoding='UTF-8'?><r a=\"\xC3\">@\"/>", false},
        // Elements TinyXML parses, most of them behind text that a looser scanner would skip.
        {"after a comment", "<r><!-- <x> -- > -->@</r>", true},
        {"after cdata", "<r><![CDATA[ <x> ]] ]]>@</r>", true},
        {"after a declaration", "<?xml version='1.0' encoding='utf-8' standalone='yes'?>@", true},
        {"stylesheet declaration ends at a quoted '>'", "<?xml-stylesheet type='text/xsl' href='a>@'?>", true},
        {"processing instruction ends at a quoted '>'", "<r><?pi a=\"x>@\"?></r>", true},
        {"doctype subset ends at its first '>'", "<r><!DOCTYPE r [ <!ENTITY e 'x'>@ ]></r>", true},
        {"quoted values holding markup", "<r a=\"<!--\" b='>' c=\"]]>\">@<!-- --></r>", true},
        {"unquoted value", "<r a=<!-->@--></r>", true},
        {"unquoted value before '/'", "<r><e a=b/>@</r>", true},
        {"bare ampersand before an element", "<r>AT&T@</r>", true},
        {"broken reference before an element", "<r>&#x@;</r>", true},
        {"broken decimal reference before an element", "<r>&#1@;</r>", true},
        {"broken reference in a quoted value", "<r a=\"&#x\">@</r>", true},
        {"broken reference before a comment", "<r>&#x<!--x;@--></r>", false},
        {"broken decimal reference before cdata", "<r>&#<![CDATA[#1;@]]></r>", false},
        {"reference before a comment", "<r>&#x41;&#65;&amp;<!--@--></r>", false},
        {"UTF-8 sequence swallowing '<'", "<?xml version='1.0' encoding='UTF-8'?><r>\xC3<!--@--></r>", true},
        {"utf8 counts as UTF-8", "<?xml version='1.0' encoding='utf8'?><r>\xC3<!--@--></r>", true},
        {"no encoding counts as UTF-8", "<?xml version='1.0'?><r>\xC3<!--@--></r>", true},
        {"declaration after a comment", "<!-- c --><?xml version='1.0'?><r>\xC3<!--@--></r>", true},
        {"byte-order mark", "\xEF\xBB\xBF<r>\xC3<!--@--></r>", true},
        {"names of bytes from 127 up", "<r><\xE9t\xE9>@</\xE9t\xE9></r>", true},
        {"names with underscore, colon, dot", "<_r><x:y.z-1>@</x:y.z-1></_r>", true},
    };
    const std::string deep = nested(300);
    for (const auto& c : cases) {
        const std::string body = fill(c.pattern, deep);
        EXPECT_EQ(tinyxmlDepth(body) > 256, c.counted) << c.name;
        EXPECT_EQ(nestingWithin(body.c_str(), 256), !c.counted) << c.name;
    }
}

// Every byte but the terminating zero, control bytes and bytes from 128 up included, where
// TinyXML's byte classes steer it: between and after tags, in and after names, in unquoted values,
// in text. The guard counts as TinyXML builds, whatever locale the process has set.
TEST(XmlGuard, ClassifiesEveryByteAsTinyXmlDoes) {
    const char* patterns[] = {
        "<r/>$@",               // white space or text after the root
        "<$>@</$>",             // a name's first byte
        "<r$>@</r$>",           // a name's later bytes, or white space after it
        "<r a$='1'>@</r>",      // an attribute's name
        "<r a=x$y='2'>@</r>",   // the end of an unquoted value
        "<r>$<!--@--></r>",     // text: a lead byte carries TinyXML over the '<' in UTF-8 mode
        "<r>&#x$;<!--@--></r>", // a numeric entity's digit
    };
    const char* prologues[] = {"<?xml version='1.0' encoding='UTF-8'?>", "<?xml version='1.0' encoding='latin1'?>"};
    const std::string deep = nested(300);
    for (const char* locale : {"C", ".1252"}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        for (int byte = 1; byte < 256; ++byte) {
            for (const char* prologue : prologues) {
                for (const char* pattern : patterns) {
                    std::string body = prologue + fill(pattern, deep);
                    std::replace(body.begin(), body.end(), '$', static_cast<char>(byte));
                    const std::string shown = locale + (" byte " + std::to_string(byte) + ": ") + prologue + pattern;
                    TiXmlDocument document;
                    document.Parse(body.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
                    const int guard = guardDepth(body);
                    if (guard < 0)
                        continue; // refused: TinyXML would read past the end
                    const int parser = tinyxmlDepth(body);
                    const int nodes = guardNodes(body);
                    const TreeCount tree = tinyxmlCount(body);
                    EXPECT_GE(guard, parser) << shown;
                    EXPECT_GE(nodes, tree.nodes) << shown;
                    if (!document.Error()) {
                        EXPECT_EQ(guard, parser) << shown;
                    }
                }
            }
        }
    }
    std::setlocale(LC_ALL, "C");
}

// Every kind of node TinyXML builds counts once, each attribute too; white space between tags and
// text outside the root builds nothing.
TEST(XmlGuard, CountsNodesAndAttributesAsTinyXmlBuildsThem) {
    const struct {
        const char* body;
        int nodes;
        int mostAttributes;
    } cases[] = {
        {"", 0, 0},
        {"<a/>", 1, 0},
        {"<a x='1' y=\"2\" z=3/>", 4, 3},
        {"<a>\n  <b/>\n  <b/>\n</a>", 3, 0},
        {"<a>text<b>more</b> tail</a>", 5, 0},
        {"<?xml version='1.0'?><!DOCTYPE a><!-- c --><a><![CDATA[x]]><?pi?></a> after", 6, 0},
        {"<a p='1'><b q='1' r='2'/><b/></a><a s='1'/>", 8, 2},
        {"<a>&amp;&lt;</a>", 2, 0},
    };
    for (const auto& c : cases) {
        const TreeCount tree = tinyxmlCount(c.body);
        EXPECT_EQ(tree.nodes, c.nodes) << c.body;
        EXPECT_EQ(tree.mostAttributes, c.mostAttributes) << c.body;
        EXPECT_EQ(guardNodes(c.body), c.nodes) << c.body;
        EXPECT_EQ(guardAttributes(c.body), c.mostAttributes) << c.body;
    }
}

// Generated bodies just below and just above each bound, as TinyXML counts them.
TEST(XmlGuard, BoundsAreInclusive) {
    auto attributes = [](int count) {
        std::string tag = "<r";
        for (int i = 0; i < count; ++i)
            tag += " a" + std::to_string(i) + "='v'";
        return tag + "><e/></r>";
    };
    auto nodes = [](int count) { return "<r>" + repeat("<e/>", count - 1) + "</r>"; };
    const struct {
        const char* name;
        std::string body;
        XmlLimits limits;
        bool within;
        int tinyxmlNodes;
        int tinyxmlAttributes;
    } cases[] = {
        {"attributes at the bound", attributes(256), {256, 256, INT_MAX}, true, 258, 256},
        {"attributes beyond", attributes(257), {256, 256, INT_MAX}, false, 259, 257},
        {"nodes at the bound", nodes(5000), {256, 256, 5000}, true, 5000, 0},
        {"nodes beyond", nodes(5001), {256, 256, 5000}, false, 5001, 0},
        {"attributes are nodes", attributes(256), {256, 256, 257}, false, 258, 256},
    };
    for (const auto& c : cases) {
        const TreeCount tree = tinyxmlCount(c.body);
        EXPECT_EQ(tree.nodes, c.tinyxmlNodes) << c.name;
        EXPECT_EQ(tree.mostAttributes, c.tinyxmlAttributes) << c.name;
        EXPECT_EQ(xmlWithinLimits(c.body.c_str(), c.limits), c.within) << c.name;
    }
}

TEST(NestingGuard, RefusesBodiesTinyXmlWouldReadPastTheEnd) {
    // In UTF-8 mode TinyXML steps a whole sequence, over the terminating zero when the body ends in a lead byte.
    const char* utf8 = "<?xml version='1.0' encoding='UTF-8'?>";
    EXPECT_FALSE(nestingWithin((std::string(utf8) + "<r>caf\xC3").c_str(), 256));
    EXPECT_FALSE(nestingWithin((std::string(utf8) + "<r a='\xE2\x82").c_str(), 256));
    EXPECT_FALSE(nestingWithin("\xEF\xBB\xBF<r>\xF0\x9F\x98", 256));
    EXPECT_TRUE(nestingWithin((std::string(utf8) + "<r>caf\xC3\xA9").c_str(), 256));
    EXPECT_TRUE(nestingWithin("<?xml version='1.0' encoding='ISO-8859-1'?><r>caf\xC3", 256));
}

// Bodies of nested elements laced with the fragments that steer TinyXML's tokenizer. Where TinyXML
// reports no error it read the whole body as the guard did, so depth, nodes and attributes agree
// exactly; elsewhere the guard may count more, never less.
TEST(XmlGuard, NeverCountsLessThanTinyXmlOnGeneratedBodies) {
    const std::vector<std::string> prologues = {
        "", "\xEF\xBB\xBF", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version='1.0' encoding='latin1'?>",
        "<?xml version='1.0'?>",
    };
    const std::vector<std::pair<std::string, std::string>> elements = {
        {"<a>", "</a>"}, {"<b x='1'>", "</b>"}, {"<a y=\"2\" >", "</a >"}, {"<\xE9>", "</\xE9>"},
        {"<c p='1' q=\"2\" r=3 s = '' t=u>", "</c>"},
    };
    const std::vector<std::string> fragments = {
        "<a/>", "<a x=\"", "<b y=", "\"", "'", "=", ">", "/>", "/", "<", "</", "< a>", "<!--", "-->", "--",
        "<![CDATA[", "]]>", "<!DOCTYPE a [", "]>", "<?pi ", "?>", "<?xml", "<?XML version='1.0'?>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml encoding='latin1'?>", " encoding=", " version=",
        "'utf-8'", "\"x>\"", " ", "\n", "text", "&#x", "x;", "&#", "#1;", ";", "&amp;", "&lt;", "&", "\xC3",
        "\xC3\xA9", "\xE2\x82\xAC", "\xEF\xBB\xBF", "\xEF", "\xA0", "<_:>", "</_:>",
    };
    std::mt19937 random(20240611);
    auto below = [&random](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
    int compared = 0;
    int deep = 0;
    int exact = 0;
    int exactNodes = 0;
    int manyNodes = 0;
    int manyAttributes = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string body = prologues[below(prologues.size())];
        std::vector<size_t> open;
        for (size_t step = 1 + below(80); step > 0; --step) {
            const size_t choice = below(10);
            if (choice < 4) {
                open.push_back(below(elements.size()));
                body += elements[open.back()].first;
            } else if (choice < 7 && !open.empty()) {
                body += elements[open.back()].second;
                open.pop_back();
            } else {
                body += fragments[below(fragments.size())];
            }
        }
        const int guard = guardDepth(body);
        if (guard < 0)
            continue; // refused: TinyXML would read past the end, so it is not run on this body
        TiXmlDocument document;
        document.Parse(body.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        const int parser = tinyxmlDepth(body);
        const TreeCount tree = tinyxmlCount(body);
        const int nodes = guardNodes(body);
        const int attributes = guardAttributes(body);
        ASSERT_GE(guard, parser) << body;
        ASSERT_GE(nodes, tree.nodes) << body;
        ASSERT_GE(attributes, tree.mostAttributes) << body;
        if (!document.Error()) {
            ASSERT_EQ(guard, parser) << body;
            ASSERT_EQ(attributes, tree.mostAttributes) << body;
            ++exact;
            // TinyXML builds a text that decodes to white space only (a lone '&') and then drops
            // it: only there the guard counts more.
            exactNodes += nodes == tree.nodes;
            manyNodes += tree.nodes >= 10;
            manyAttributes += tree.mostAttributes >= 5;
        }
        ++compared;
        deep += parser >= 5;
    }
    // The generator must reach the interesting cases, or the comparison proves little.
    EXPECT_GT(compared, 18000);
    EXPECT_GT(deep, 2000);
    EXPECT_GT(exact, 1000);
    EXPECT_GT(exactNodes, exact * 9 / 10);
    EXPECT_GT(manyNodes, 500);
    EXPECT_GT(manyAttributes, 100);
}

} // namespace
