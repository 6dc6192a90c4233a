// Subscriptions read from OPML documents, and the documents refused with a plain reason.
#include "tools/opml_reader.h"

#include "tests/engine/repeated_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads a document that must be accepted. The checks are EXPECT because gtest's ASSERT macros
// return without a value and so do not compile in a function that returns one. After a failure the
// caller still gets whatever the reader left in the vector, so callers check its size before they
// index it.
std::vector<Subscription> subscriptionsOf(const std::string& document) {
    std::vector<Subscription> subscriptions;
    std::string error;
    EXPECT_TRUE(readOpml(document, subscriptions, error)) << error;
    return subscriptions;
}

// Reads a document that must be refused and hands back the reason for the caller to search.
// Refusal is all or nothing: not even an outline read before the fault may be left in the vector.
std::string refusal(const std::string& document) {
    std::vector<Subscription> subscriptions;
    std::string error;
    EXPECT_FALSE(readOpml(document, subscriptions, error));
    EXPECT_TRUE(subscriptions.empty());
    return error;
}

TEST(OpmlReader, EveryOutlineWithAnAddressAtAnyDepthIsASubscription) {
    // A caption comes from text, with title used only when text is missing or blank: "Top" wins
    // over "ignored", while " " gives way to "Blank text". Attribute names match in any case, and
    // an outline without an address adds no entry but is still searched for children.
    const auto subscriptions = subscriptionsOf(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<opml version=\"2.0\"><head><title>x</title></head><body>\n"
        "  <outline text=\"Top\" title=\"ignored\" type=\"rss\" xmlUrl=\"http://top.example.org/\"/>\n"
        "  <outline text=\"Folder\">\n"
        "    <outline title=\"Title only\" xmlUrl=\"http://title.example.org/\"/>\n"
        "    <outline text=\"Inner folder\"><outline TEXT=\"Deep\" XMLURL=\"http://deep.example.org/\"/></outline>\n"
        "    <outline text=\" \" title=\"Blank text\" xmlUrl=\"http://blank.example.org/\"/>\n"
        "  </outline>\n"
        "  <outline xmlUrl=\"http://nameless.example.org/\"/>\n"
        "  <outline text=\"Caf&#233; &amp; &lt;more&gt;\" xmlUrl=\"http://a.example.org/?a=1&amp;b=2\"/>\n"
        "</body></opml>\n");
    // The nested outlines come out flat, in document order: "Deep", two folders down, stands
    // before "Blank text", which follows it one level up. An address without any name is kept with
    // an empty caption.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Top", "http://top.example.org/"},         {"Title only", "http://title.example.org/"},
        {"Deep", "http://deep.example.org/"},       {"Blank text", "http://blank.example.org/"},
        {"", "http://nameless.example.org/"},       {"Caf\xC3\xA9 & <more>", "http://a.example.org/?a=1&b=2"},
    };
    // Stops the test on a mismatch, since the loop below indexes both lists by the expected size.
    ASSERT_EQ(subscriptions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(subscriptions[i].caption, expected[i].first) << i;
        EXPECT_EQ(subscriptions[i].url, expected[i].second) << i;
    }
}

TEST(OpmlReader, TextsAndCharacterReferencesComeOutAsUtf8WhateverTheDeclaredEncoding) {
    // The caption: bytes of its encoding, then references to a Latin-1 letter and to characters
    // beyond Latin-1 (U+2019, and U+1F600 beyond the BMP).
    const std::string references = " &#233;&#x2019;&#128512;";
    // The leading space, then 233 as C3 A9, 2019 hex as E2 80 99 and 128512 (1F600 hex) as F0 9F
    // 98 80.
    const std::string expected = " \xC3\xA9\xE2\x80\x99\xF0\x9F\x98\x80";
    // The literals are split before "Caf" because C, a and f are hex digits, which an unbroken
    // \x93 or \x9C escape would swallow.
    struct Case {
        const char* declaration;
        std::string caption;
        std::string utf8;
    } cases[] = {
        {"", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"<?xml version=\"1.0\"?>", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"<?xml version=\"1.0\" encoding=\"us-ascii\"?>", "Cafe", "Cafe"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "Caf\xE9", "Caf\xC3\xA9"},
        {"<?xml version='1.0' encoding='latin1'?>", "Caf\xE9", "Caf\xC3\xA9"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "\x93" "Caf\xE9\x94", "\xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D"},
        {"\xEF\xBB\xBF", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        // A byte order mark says UTF-8, whatever the declaration after it says.
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "\xE2\x82\xAC", "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        // The caption's bytes go into the address too, but the references do not, so the address
        // shows the conversion of raw bytes by itself.
        const auto subscriptions = subscriptionsOf(std::string(c.declaration) + "\n<opml><body><outline text=\"" +
                                                   c.caption + references + "\" xmlUrl=\"http://a.example.org/?q=" +
                                                   c.caption + "\"/></body></opml>");
        ASSERT_EQ(subscriptions.size(), 1u) << c.declaration;
        EXPECT_EQ(subscriptions[0].caption, c.utf8 + expected) << c.declaration;
        EXPECT_EQ(subscriptions[0].url, "http://a.example.org/?q=" + c.utf8) << c.declaration;
    }
}

TEST(OpmlReader, NothingButCommentsMayFollowTheRootElement) {
    const std::string one = "<?xml version=\"1.0\"?>\n<opml><body><outline xmlUrl=\"http://a.example.org/\"/>"
                            "</body></opml>\n";
    for (const std::string& tail : {std::string(""), std::string("\r\n\t \n"), std::string("<!-- saved -->\n<!---->")}) {
        EXPECT_EQ(subscriptionsOf(one + tail).size(), 1u) << tail;
    }
    struct Case {
        std::string tail;
        const char* line;
    } cases[] = {
        {one, "at line 3"},
        {"<opml><body><outline xmlUrl=\"http://b.example.org/\"/></body></opml>", "at line 3"},
        {"<!-- one -->\n\n<outline xmlUrl=\"http://b.example.org/\"/>", "at line 5"},
        {"garbage", "at line 3"},
        {"\n<!-- c -->\n</opml>", "at line 5"},
        {"<?xml-stylesheet href=\"a\"?>", "at line 3"},
        {"<!DOCTYPE opml>", "at line 3"},
    };
    for (const Case& c : cases) {
        // The first root element is valid and holds a subscription, yet refusal() demands an empty
        // list: what follows the root discards what was read from it.
        const std::string error = refusal(one + c.tail);
        EXPECT_NE(error.find("it holds more than one document, or text after its <opml> element"), std::string::npos)
            << error;
        EXPECT_NE(error.find(c.line), std::string::npos) << error;
    }
}

TEST(OpmlReader, AnEmptyBodyHasNoSubscriptions) {
    // An empty body is a success with nothing in it, unlike a missing body, which is refused.
    EXPECT_TRUE(subscriptionsOf("<opml version=\"2.0\"><head/><body/></opml>").empty());
    EXPECT_TRUE(subscriptionsOf("<opml><body><outline text=\"Folder\"/></body></opml>").empty());
}

TEST(OpmlReader, RefusesWhatIsNotOpmlWithAReason) {
    // Each reason is a part of the message, not all of it. The explicit length 27 (12 bytes, the
    // zero, 14 bytes) keeps the zero byte inside the string. The 100000 outlines are never closed,
    // so the depth limit has to be reported before the missing end tags are.
    struct Case {
        std::string document;
        const char* reason;
    } cases[] = {
        {"", "not well-formed XML"},
        {"<opml><body><outline text=\"a\" xmlUrl=\"http://a/\"></body></opml>", "not well-formed XML"},
        {"<opml><body><outline text=\"a\" xmlUrl=\"http://a/></body></opml>", "not well-formed XML"},
        {"<rss version=\"2.0\"><channel/></rss>", "its root element is <rss>, not <opml>"},
        {"<opml version=\"2.0\"><head/></opml>", "<opml> has no <body>"},
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><opml><body/></opml>", "declares the encoding \"KOI8-R\""},
        {"\xFF\xFE<\0o\0p\0m\0l\0>\0", "saved as UTF-16"},
        {std::string("<opml><body>\0</body></opml>", 27), "holds a zero byte"},
        {"<opml><body>" + repeat("<outline text=\"f\">", 100000) + "</body></opml>", "nested more than 256 levels"},
        {"<opml><body><outline " + repeat("a", 1) + "/>" + "</body></opml>", "not well-formed XML"},
    };
    for (const Case& c : cases) {
        const std::string error = refusal(c.document);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(OpmlReader, AParseErrorSaysWhere) {
    const std::string error = refusal("<opml>\n<body>\n  <outline text=\"a\" xmlUrl=\"http://a/\">\n</body></opml>");
    EXPECT_NE(error.find("at line "), std::string::npos) << error;
    EXPECT_EQ(error.find("line 0"), std::string::npos) << error;
    EXPECT_EQ(error.find(". at"), std::string::npos) << error;
}

} // namespace
