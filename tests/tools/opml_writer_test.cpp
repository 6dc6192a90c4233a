// The OPML written for the configured feeds: well-formed whatever the texts hold, and read back
// by TinyXML to the same captions and addresses.
#include "tools/opml_writer.h"

#include "tools/opml_reader.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace {

// Checks the text made by opmlDocument from both sides. The first test sends it through readOpml,
// so writer and reader must agree on captions and addresses. The second parses it with TinyXML
// directly, because the version, the outline type and the replaced texts have to be seen as they
// stand in the document.
TEST(OpmlWriter, TextsSurviveTheRoundTripEscaped) {
    // Quotes, ampersands and angle brackets would end or break an attribute if written raw. The
    // tab matters because a conforming XML parser turns a raw tab in an attribute into a space.
    const std::vector<Subscription> feeds = {
        {"Say \"hi\" & <bye> 'now'", "http://a.example.org/?a=1&b=\"2\"<3>"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "http://b.example.org/"},
        {"tab\there", "http://c.example.org/"},
    };
    std::vector<Subscription> read;
    std::string error;
    ASSERT_TRUE(readOpml(opmlDocument(feeds), read, error)) << error;
    ASSERT_EQ(read.size(), feeds.size());
    for (size_t i = 0; i < feeds.size(); ++i) {
        EXPECT_EQ(read[i].caption, feeds[i].caption) << i;
        EXPECT_EQ(read[i].url, feeds[i].url) << i;
    }
}

TEST(OpmlWriter, IsAnOpml2DocumentWithATextForEveryOutline) {
    const std::string document = opmlDocument({{"", "http://nameless.example.org/"}, {"bell\x07", "http://d.example.org/"}});
    TiXmlDocument parsed;
    parsed.Parse(document.c_str(), nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(parsed.Error()) << parsed.ErrorDesc();
    const TiXmlElement* root = parsed.RootElement();
    // Each pointer is used on the next lines, so a missing element has to stop the test here.
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->Value(), "opml");
    EXPECT_STREQ(root->Attribute("version"), "2.0");
    const TiXmlElement* body = root->FirstChildElement("body");
    ASSERT_TRUE(body);
    const TiXmlElement* outline = body->FirstChildElement("outline");
    ASSERT_TRUE(outline);
    EXPECT_STREQ(outline->Attribute("type"), "rss");
    // An empty caption is replaced by the address, so that the outline still has a text to show.
    EXPECT_STREQ(outline->Attribute("text"), "http://nameless.example.org/");
    outline = outline->NextSiblingElement("outline");
    ASSERT_TRUE(outline);
    // XML 1.0 has no way to carry a bell.
    EXPECT_STREQ(outline->Attribute("text"), "bell?");
    // The declaration is 38 characters long and must start at the first byte, with no byte order
    // mark or blank before it.
    EXPECT_EQ(document.compare(0, 38, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0);
}

} // namespace
