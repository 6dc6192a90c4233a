// bench_documents.cpp — the documents skimlet-bench reads, news items as sites write them.
#include "bench_documents.h"

namespace {

// Text as news sites write it: escaped HTML with a few accented letters and a euro sign.
const char paragraph[] =
    "&lt;p&gt;Caf\xC3\xA9 owners in Z\xC3\xBCrich say the price of a cup rose by 0.50 \xE2\x82\xAC this year, "
    "while suppliers &amp; roasters point to the weather, shipping and the cost of energy. "
    "&lt;a href=&quot;http://127.0.0.180/more&quot;&gt;Read more&lt;/a&gt;&lt;/p&gt;\n";

// About 1.5 KB an item.
void writeItem(std::string& item, int number) {
    // The number goes into the title, the link and the guid, so items with different numbers
    // differ in all three, and an item grows by three bytes for each further digit.
    const std::string n = std::to_string(number);
    // Assigns where the later lines append: the caller hands in the same string for each item, and
    // what the last one left must go.
    item = "<item>\n<title>Item " + n + ": caf\xC3\xA9 prices rise in Z\xC3\xBCrich</title>\n";
    item += "<link>http://127.0.0.180/news/" + n + "</link>\n";
    item += "<guid isPermaLink=\"true\">http://127.0.0.180/news/" + n + "</guid>\n";
    item += "<pubDate>Mon, 01 Jan 2024 12:00:00 GMT</pubDate>\n<description>";
    for (int i = 0; i < 6; ++i)
        item += paragraph;
    item += "</description>\n</item>\n";
}

} // namespace

// The encoding goes into the declaration alone; the bytes are UTF-8 whatever it names.
std::string rssDocument(size_t size, const char* encoding, int first) {
    std::string document = std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n";
    document += "<rss version=\"2.0\">\n<channel>\n<title>Skimlet bench: caf\xC3\xA9 news</title>\n"
                "<link>http://127.0.0.180/</link>\n<description>Generated items</description>\n";
    const std::string closing = "</channel>\n</rss>\n";
    std::string item;
    // Only the break ends this loop, at the first item that no longer fits.
    for (int number = first;; ++number) {
        writeItem(item, number);
        // The closing tags are counted before the item is taken, so an added item never pushes the
        // finished document past the size. A size of 1,000 is less than one item: the result is
        // then the header and the closing tags, without items.
        if (document.size() + item.size() + closing.size() > size)
            break;
        document += item;
    }
    return document + closing;
}

namespace {

// A news paragraph as sites escape it, with umlauts, accents, typographic quotes and dashes.
const char denseParagraph[] =
    "&lt;p&gt;Die Stra\xC3\x9F" "enbahn f\xC3\xA4hrt ab M\xC3\xA4rz \xC3\xB6" "fter: \xE2\x80\x9E"
    "Gr\xC3\xB6\xC3\x9F" "ere Z\xC3\xBCge\xE2\x80\x9C, sagt die B\xC3\xBCrgermeisterin \xE2\x80\x93 "
    "&lt;em&gt;\xC3\xA0 partir de 5 \xE2\x82\xAC&lt;/em&gt;. Les caf\xC3\xA9s du quartier "
    "f\xC3\xAAtent l\xE2\x80\x99\xC3\xA9v\xC3\xA9nement &amp; les \xC2\xAB habitu\xC3\xA9s \xC2\xBB "
    "aussi.&lt;/p&gt;\n";

void writeDenseItem(std::string& item, int number) {
    const std::string n = std::to_string(number);
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" of "en" is one.
    item = "<item>\n<title>Meldung " + n +
           ": Z\xC3\xBCrich \xE2\x80\x93 caf\xC3\xA9s &amp; Stra\xC3\x9F" "en</title>\n";
    item += "<link>http://127.0.0.180/meldung/" + n + "</link>\n";
    item += "<guid isPermaLink=\"true\">http://127.0.0.180/meldung/" + n + "</guid>\n";
    item += "<pubDate>Mon, 01 Jan 2024 12:00:00 GMT</pubDate>\n<description>";
    // Five copies of the paragraph make up nearly all of the item's length.
    for (int i = 0; i < 5; ++i)
        item += denseParagraph;
    item += "</description>\n</item>\n";
}

} // namespace

std::string longHtmlDocument() {
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
                           "<title>Skimlet bench: lange Meldungen</title>\n<link>http://127.0.0.180/</link>\n"
                           "<description>Generated items</description>\n";
    std::string item;
    // The count is fixed, not the size: item 1000 is nine bytes longer than item 1, three more
    // digits in three places.
    for (int number = 1; number <= 1000; ++number) {
        writeDenseItem(item, number);
        document += item;
    }
    return document + "</channel>\n</rss>\n";
}
