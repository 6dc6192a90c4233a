// The texts of the line tip: whole texts, bounded; a header's address, state and reading time.
#include "view/line_tip_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A blank line, "\r\n\r\n", joins the two parts when both have text; a part alone gets none, and
// two empty parts give an empty text. The bound applies to each part before they are joined.
TEST(LineTipText, AnItemShowsItsWholeTitleAndDescriptionWithinBounds) {
    const std::string longText(5000, 'x');
    // "A\x01" and "B" are separate literals because "\x01B" would be read as one hexadecimal
    // escape.
    const struct {
        const char* what;
        std::string title, description;
        std::string expected;
    } cases[] = {
        {"both", "Title", "Text", "Title\r\n\r\nText"},
        {"title alone", "Title", "", "Title"},
        {"description alone", "", "Text", "Text"},
        {"neither", "", "", ""},
        {"control characters become blanks, line breaks stay", "A\x01" "B", "C\nD\tE\x1f", "A B\r\n\r\nC\nD\tE "},
        {"a long title is cut and marked", longText, "", std::string(TIP_TEXT_MAX, 'x') + "..."},
        {"a text of exactly the bound is whole", std::string(TIP_TEXT_MAX, 'y'), "", std::string(TIP_TEXT_MAX, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(itemTipText(c.title.c_str(), c.description.c_str()), c.expected);
    }
    // Both parts are cut: each keeps TIP_TEXT_MAX characters plus the 3 dots, and the blank line
    // between them adds 4.
    EXPECT_EQ(itemTipText(longText.c_str(), longText.c_str()).size(), 2 * (TIP_TEXT_MAX + 3) + 4);
}

// A failure counts when " - ERROR: " comes directly after the feed's own caption, which may be
// empty. "News of the day - ERROR: ..." starts with the caption "News" too, but other words follow
// it, so the result is an empty string.
TEST(LineTipText, AFailureIsReadFromTheStatusAfterTheCaption) {
    const struct {
        const char* caption;
        const char* title;
        const char* expected;
    } cases[] = {
        {"News", "News - ERROR: Unable to download data from server", "Unable to download data from server"},
        {"", " - ERROR: Document contains no data", "Document contains no data"},
        {"News", "News", ""},
        {"News", "Riverside Courier", ""},
        {"News", "Other - ERROR: Invalid document format", ""},
        {"News", "News of the day - ERROR: not a status", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Feed feed(c.caption, "http://example.org/", true);
        feed.setTitle(c.title);
        EXPECT_STREQ(failureOf(feed), c.expected);
    }
}

TEST(LineTipText, AHeaderSaysWhereTheFeedIsHowItStandsAndWhenItWasRead) {
    Feed feed("News", "http://example.org/rss.xml", true);
    EXPECT_EQ(headerTipText(feed), "http://example.org/rss.xml\r\nNot read yet\r\nLast read: never");
    feed.addItem(std::make_unique<FeedItem>());
    // 2 January 2027, 12:00 UTC in FILETIME units.
    feed.lastStoredTime = 134433648000000000ull;
    const std::string read = headerTipText(feed);
    // The reading time is left out of the comparison, so the test does not depend on how the date
    // is written. Noon on 2 January falls in 2027 in any time zone, so the year can be looked for.
    EXPECT_EQ(read.substr(0, read.find("Last read: ")), "http://example.org/rss.xml\r\n1 item\r\n");
    EXPECT_NE(read.find("2027"), std::string::npos) << read;
    feed.addItem(std::make_unique<FeedItem>());
    // The feed still holds two items, yet the failure takes the place of the item count.
    feed.setErrorTitle(" - ERROR: Error parsing XML file");
    const std::string failed = headerTipText(feed);
    EXPECT_EQ(failed.substr(0, failed.find("Last read: ")),
              "http://example.org/rss.xml\r\nLast update failed: Error parsing XML file\r\n");
    // The worker's findings on why follow the status, each on its own line.
    feed.failureReasons = "The server answered \"404 Not Found\".\r\nIt is\x1b no feed.";
    // The escape character becomes a blank beside the one already there, hence two blanks in "is
    // no"; the line break inside the reasons stays.
    const std::string why = headerTipText(feed);
    EXPECT_EQ(why.substr(0, why.find("Last read: ")),
              "http://example.org/rss.xml\r\nLast update failed: Error parsing XML file\r\n"
              "The server answered \"404 Not Found\".\r\nIt is  no feed.\r\n");
    Feed unnamed("", "", true);
    // 14 is the 12 characters of "(no address)" and its line break.
    EXPECT_EQ(headerTipText(unnamed).substr(0, 14), "(no address)\r\n");
}

} // namespace
