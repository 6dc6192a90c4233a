// hostile_servers.cpp — the documents and replies of each kind of server, and their addresses.
#include "hostile_servers.h"

#include "tests/support/colliding_links.h"
#include "tests/support/feed_replies.h"
#include "tests/support/test_addresses.h"

#include <cstdint>
#include <cstdio>

namespace {

const std::string okHeader = "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n";
constexpr DWORD farmAnswerMs = 40;

// Fixed bytes of every value from 0 to 255: the same garbage on every run.
std::string garbage(size_t length) {
    std::string bytes(length, '\0');
    // A xorshift generator whose low byte becomes the output. Its state must not start at 0, since
    // shifts and xors would keep it there and every byte would be zero.
    uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

// Reserving the full size first avoids repeated regrowing; the deep document appends 200000
// pieces.
std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The number makes each piece different: before "a" and after "=\"v\" " give a0="v" a1="v" and so
// on. The attribute flood needs that, because XML forbids the same attribute twice in one element.
std::string numbered(const std::string& before, const std::string& after, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += before + std::to_string(i) + after;
    return text;
}

// Every other item's link holds what a browser's command line must not get as it stands, so
// that most links the drive opens test their encoding.
std::string goodFeed(const std::string& channel, int items) {
    const char* const awkward[] = {"/a b\"c", "/caf\xC3\xA9 &amp; \"x\"", "/%s \"%1\" next", "/&lt;&gt;|^`{}"};
    std::vector<Item> list;
    for (int i = 0; i < items; ++i) {
        // Even items get a plain path such as /4. Odd ones walk through the list: items 1, 3, 5
        // and 7 take entries 0 to 3, and item 9 starts again at 0. A feed needs eight items to
        // hold all four.
        const std::string path = i % 2 ? std::string(awkward[(i / 2) % 4]) : "/" + std::to_string(i);
        list.push_back({channel + " story " + std::to_string(i), "http://example.org/" + channel + path});
    }
    return rssDocument(channel, list);
}

// In this format the items stand beside the channel, not inside it. The twelve titles differ, from
// Paper 0 to Paper 11, but all items share one link, so a reader cannot tell them apart by
// address.
std::string rdfFeed() {
    return "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
           "xmlns=\"http://purl.org/rss/1.0/\"><channel><title>Paper</title><link>http://example.org/paper</link>"
           "<description>Papers &amp; notes</description></channel>" +
           numbered("<item><title>Paper ", "</title><link>http://example.org/paper?n=1&amp;x=y</link>"
                    "<description>A &lt;b&gt;bold&lt;/b&gt; claim.</description></item>", 12) +
           "</rdf:RDF>";
}

// Atom with a prefix, relative links under bases of every kind (one that is a script), links that
// only an id gives, and xhtml content.
std::string atomFeed() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><a:feed xmlns:a=\"http://www.w3.org/2005/Atom\" "
           "xml:base=\"http://example.org/atom/\"><a:title>Atom</a:title><a:link href=\"./\"/>" +
           numbered("<a:entry><a:title>Entry ", "</a:title><a:link href=\"../e?n=1&amp;x=&quot;y&quot; z\"/>"
                    "<a:content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p>A <b>bold</b> "
                    "claim.</p></div></a:content></a:entry>", 8) +
           "<a:entry xml:base=\"javascript:alert(1)//\"><a:title>Script base</a:title><a:link href=\"x\"/></a:entry>"
           "<a:entry><a:title>Id only</a:title><a:id>http://example.org/atom/id</a:id></a:entry>"
           "<a:entry><a:title>No link</a:title><a:link rel=\"self\" href=\"/self\"/></a:entry></a:feed>";
}

// Links no browser may be handed as they stand: quotes, blanks, other schemes, programs, paths,
// bytes above 127, control bytes, one longer than any address, and backslashes that a browser
// reads as slashes, so that evil.example is only ever a path.
std::string hostileLinksFeed() {
    const char* const links[] = {
        "http://example.org\\@evil.example/",
        "http:\\\\example.org\\@evil.example\\",
        "http://user@example.org\\@evil.example/",
        "http://example.org/?q=AT&T&b=2&#x26;c&",
        "http://example.org/a b\"c d",
        "http://x\" &amp; calc.exe &amp; \"",
        "javascript:alert(1)",
        "file:///C:/windows/system32/calc.exe",
        "C:\\windows\\system32\\cmd.exe",
        "\\\\server\\share\\run.exe",
        "cmd.exe /c calc",
        "HTTP://EXAMPLE.ORG/UPPER",
        "https://example.org/%s%n%x%p",
        "http://example.org/\xC3\xA4 \xC3\xB6",
        "   http://example.org/leading-blanks",
        "http://example.org/tab\there",
        "http://example.org/<>\\^`{|}",
        "mailto:someone@example.org",
        "http:",
        "http://",
        "",
    };
    std::vector<Item> items;
    for (const char* link : links)
        items.push_back({"Awkward", link});
    items.push_back({"Long", "http://example.org/" + std::string(3000, 'a')});
    items.push_back({"Nearly too long", "http://example.org/" + std::string(2050, '"')});
    items.push_back({"Control bytes", "<![CDATA[http://example.org/\x01\x02\x7f end]]>"});
    return rssDocument("Links", items);
}

// Links of a Latin-1 document: the browser gets the UTF-8 form of their characters.
std::string latin1LinksFeed() {
    const std::vector<Item> items = {
        {"Caf\xE9", "http://example.org/caf\xE9?q=\xFC\x80"},
        {"Reference", "http://example.org/caf&#233;"},
        {"Backslash", "http://caf\xE9.example.org\\@evil.example/"},
        {"Euro", "http://example.org/\x80\\@evil.example\\x"},
    };
    const std::string prologue = "<?xml version=\"1.0\"?>";
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + rssDocument("Latin", items).substr(prologue.size());
}

// Rounding the piece size up keeps the count at 40 or below: 1000 bytes give pieces of 26 and thus
// 39 blocks. The header is part of the text being cut, so a cut can fall inside it.
ScriptedReply drip() {
    const std::string document = okHeader + goodFeed("Drip", 5);
    ScriptedReply reply;
    const size_t pieces = 40;
    const size_t size = document.size() / pieces + 1;
    for (size_t at = 0; at < document.size(); at += size)
        reply.blocks.push_back(document.substr(at, size));
    reply.pauseMs = 80;
    return reply;
}

// A good feed's header, then one byte a second: never silent for the fetcher's idle time, so
// only its overall deadline (or a stop) ends the download.
ScriptedReply oneByteDrip() {
    const std::string document = goodFeed("Trickle", 3);
    ScriptedReply reply;
    reply.blocks.push_back(okHeader);
    for (size_t at = 0; at < 600 && at < document.size(); ++at)
        reply.blocks.push_back(document.substr(at, 1));
    reply.pauseMs = 1000;
    return reply;
}

// Carries no blocks at all; the flag alone describes the behaviour.
ScriptedReply silent() {
    ScriptedReply reply;
    reply.silent = true;
    return reply;
}

// More than the fetcher keeps, then an open connection: a body without end as the client sees it.
ScriptedReply endless() {
    ScriptedReply reply;
    reply.blocks.push_back(okHeader + "<rss version=\"2.0\"><channel><title>Endless</title><description>");
    // 140 blocks of 64 KiB make 8.75 MiB, all inside a description that is never closed.
    const std::string block(64 * 1024, 'E');
    for (int i = 0; i < 140; ++i)
        reply.blocks.push_back(block);
    reply.pauseMs = 1;
    reply.holdOpen = true;
    return reply;
}

// Adds no header, so the caller's bytes are the whole response. The garbage and the odd status
// lines depend on that.
ScriptedReply raw(const std::string& bytes) {
    ScriptedReply reply;
    reply.blocks = {bytes};
    return reply;
}

// The documents one after another, over and over, one per connection.
std::vector<ScriptedReply> cycle(const std::vector<std::string>& responses, int rounds) {
    // Holds rounds times responses.size() replies, so three editions over 60 rounds make 180.
    std::vector<ScriptedReply> replies;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& response : responses)
            replies.push_back(raw(response));
    }
    return replies;
}

// One body under declarations that contradict it or each other, so that the decoder's choice and
// its handling of bad bytes are both tested.
std::vector<std::string> badEncodings() {
    // Mixes malformed UTF-8, such as a lead byte without its continuation and an overlong form,
    // with one well-formed four-byte character, so that a decoder has to recover and go on.
    const std::string items = "<item><title>\xC3\x28 \xC0\xAF \xED\xA0\x80 \xF0\x9F\x98\x80 \xF8\x88\x80\x80\x80 \xE2\x82"
                              "</title><link>http://example.org/\xFF\xFE</link><description>\x80\x81\x9F</description></item>";
    const std::string body = "<rss version=\"2.0\"><channel><title>Encodings</title>" + items + "</channel></rss>";
    // Little-endian UTF-16 written by hand: the byte order mark, then each character followed by a
    // zero byte. This works because the text is plain ASCII, and the zeros survive because
    // std::string stores its length.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<rss version=\"2.0\"><channel><title>Wide</title></channel></rss>")) {
        utf16 += c;
        utf16 += '\0';
    }
    // The last entry loses 30 bytes, which cuts into the closing description tag and leaves
    // "</descr", followed by the first two bytes of a three-byte character.
    return {
        okHeader + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body,
        okHeader + "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body,
        okHeader + "<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?>" + body,
        okHeader + "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body,
        okHeader + "\xEF\xBB\xBF\xEF\xBB\xBF" + body,
        okHeader + utf16,
        okHeader + body.substr(0, body.size() - 30) + "\xE2\x82",
    };
}

std::vector<std::string> httpOddities() {
    // The same good feed follows most of the odd headers, so what differs between those replies is
    // the HTTP part.
    const std::string feed = goodFeed("Odd", 3);
    // The lengths contradict the body: one is far too short, one negative, one too big for 64
    // bits, and the chunk size promises almost 4 GiB. Other entries lack the status line, the
    // blank line or the carriage returns.
    return {
        "HTTP/1.0 404 Not Found\r\n\r\n" + feed,
        "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 5\r\n\r\n" + feed,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n" + feed + "\r\n0\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n" + feed,
        "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n" + feed,
        "HTTP/1.0 200 OK",
        "HTTP/1.0 200 OK\r\n\r\n",
        "HTTP/1.0 200 OK\r\nX-Long: " + std::string(100000, 'h') + "\r\n\r\n" + feed,
        "\r\n\r\n" + feed,
        "HTTP/1.0 301 Moved\r\nLocation: http://127.0.0.190/\r\n\r\n",
        "HTTP/9.9 999999999999 \r\n\r\n" + feed,
        "HTTP/1.0 200 OK\n\n" + feed,
    };
}

std::vector<std::string> entityTricks() {
    // Each level multiplies by ten: a is 10 characters, b 100, c 1000 and d 10000. The title uses
    // d three times, so a few hundred bytes expand to 30000 characters.
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                               "<rss version=\"2.0\"><channel><title>&d;&d;&d;</title></channel></rss>";
    // Holds character numbers outside the legal range, such as 0, a surrogate and one past
    // 0x10FFFF, as well as references without digits or semicolon. The link's references decode to
    // a quote, a blank and a quote, so they test whether links are encoded after decoding.
    const std::string references = "<rss version=\"2.0\"><channel><title>&#0; &#x110000; &#xD800; &#99999999999999999999; "
                                   "&undefined; &amp;amp; &#x; &#; &</title><item><title>&#65;&#x42;&#67</title>"
                                   "<link>http://example.org/&#34;&#32;&#x22;</link></item></channel></rss>";
    // A parser that loads external document types would open the local file named here.
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE rss SYSTEM \"file:///C:/windows/win.ini\">"
                                 "<rss version=\"2.0\"><channel><title>External</title></channel></rss>";
    return {okHeader + laughs, okHeader + references, okHeader + external};
}

// The first two share a channel and their first four items, so going from one to the next adds
// three stories; the third replaces the channel. Served in turn from one address, they look like a
// feed that changes between fetches.
std::vector<std::string> editions() {
    return {okHeader + goodFeed("Edition", 4), okHeader + goodFeed("Edition", 7), okHeader + goodFeed("Other", 2)};
}

// name points to a string literal, so the pointer stays valid in HostileServer after the table is
// gone. start moves replies out, so a table can be used once.
struct Kind {
    const char* name;
    bool good;
    std::vector<ScriptedReply> replies; // empty: a server that never accepts
    bool bound = true;                  // false: nothing listens, connections are refused
};

std::vector<Kind> kindsOfServer() {
    const std::string deep = "<rss version=\"2.0\"><channel>" + repeated("<a>", 200000);
    const std::string deepItems = "<rss version=\"2.0\"><channel><title>Deep</title><item><title>" +
                                  repeated("<b>", 5000) + "t" + repeated("</b>", 5000) + "</title></item></channel></rss>";
    const std::string attributes =
        "<rss version=\"2.0\"><channel " + numbered("a", "=\"v\" ", 100000) + "><title>Flood</title></channel></rss>";
    const std::string huge = "<rss version=\"2.0\"><channel><title>" + std::string(1 << 20, 'T') +
                             "</title><item><title>" + std::string(300000, 'I') + "</title><description>" +
                             std::string(6 << 20, 'D') + "</description><link>http://example.org/huge</link></item>"
                             "</channel></rss>";
    std::vector<Kind> kinds;
    kinds.push_back({"good rss", true, {served(goodFeed("News", 6))}});
    kinds.push_back({"good rdf and atom", true, cycle({okHeader + rdfFeed(), okHeader + atomFeed()}, 60)});
    kinds.push_back({"many items", true, {served(goodFeed("Many", 3000))}});
    kinds.push_back({"hostile links", true, cycle({okHeader + hostileLinksFeed(), okHeader + latin1LinksFeed()}, 60)});
    kinds.push_back({"editions", true, cycle(editions(), 60)});
    kinds.push_back({"slow drip", true, {drip()}});
    kinds.push_back({"silence", false, {silent()}});
    kinds.push_back({"held open", false, {held()}});
    kinds.push_back({"endless body", false, {endless()}});
    kinds.push_back({"raw garbage", false, {raw(garbage(4096))}});
    kinds.push_back({"garbage body", false, {raw(okHeader + garbage(65536))}});
    kinds.push_back({"deep nesting", false, cycle({okHeader + deep, okHeader + deepItems}, 10)});
    kinds.push_back({"attribute flood", false, {served(attributes)}});
    kinds.push_back({"huge texts", false, {raw(okHeader + huge)}});
    kinds.push_back({"bad encodings", false, cycle(badEncodings(), 60)});
    kinds.push_back({"http oddities", false, cycle(httpOddities(), 40)});
    kinds.push_back({"entity tricks", false, cycle(entityTricks(), 100)});
    kinds.push_back({"never accepting", false, {}});
    kinds.push_back({"refused", false, {}, false});
    kinds.push_back({"closed at once", false, {ScriptedReply()}});
    // Two editions, each all new to the other: every update finds 40,000 new links that collide.
    kinds.push_back({"colliding links", true,
                     cycle({okHeader + collidingLinksDocument("Collide", 40000), okHeader + collidingLinksDocument("Clash", 40000)},
                           30)});
    return kinds;
}

} // namespace

bool HostileServers::start() {
    std::vector<Kind> table = kindsOfServer();
    for (size_t n = 0; n < table.size(); ++n) {
        // The drive's first range, then its second.
        const TestAddressRange& first = TEST_ADDRESS_RANGE_TABLE[static_cast<int>(TestProgram::random_drive_test)];
        const int count = first.last - first.first + 1;
        const int at = static_cast<int>(n);
        const std::string address = at < count ? testAddress(TestProgram::random_drive_test, at)
                                               : testAddress(TestProgram::random_drive_test_2, at - count);
        if (address.empty())
            return false;
        Kind& kind = table[n];
        kinds.push_back({kind.name, "http://" + address + "/feed.xml", kind.good});
        if (!kind.bound)
            continue;
        servers.push_back(std::make_unique<ScriptedServer>());
        bool started = kind.replies.empty() ? servers.back()->startNeverAccepting(address)
                                            : servers.back()->start(address, std::move(kind.replies));
        if (!started)
            return false;
    }
    // Good feeds answering a little late, side by side, so that a run has several downloads in
    // flight when a stop, a settings read or the next start comes.
    std::vector<std::string> farmAddresses;
    for (int n = 0; !testAddress(TestProgram::random_drive_test_3, n).empty(); ++n) {
        farmAddresses.push_back(testAddress(TestProgram::random_drive_test_3, n));
        kinds.push_back({"side by side", "http://" + farmAddresses.back() + "/feed.xml", true});
    }
    if (!farm.start(farmAddresses, okHeader + goodFeed("Farm", 5), farmAnswerMs, true))
        return false;
    // Beyond the drive's own range: a name whose name server never answers, and the drip.
    std::string error;
    if (!resolver.start(testAddress(TestProgram::random_drive_lookup, 0), error)) {
        std::fprintf(stderr, "hostile servers: %s\n", error.c_str());
        return false;
    }
    kinds.push_back({"silent name server", "http://feed.unanswered.test/feed.xml", false});
    const std::string dripAddress = testAddress(TestProgram::random_drive_lookup, 1);
    servers.push_back(std::make_unique<ScriptedServer>());
    if (!servers.back()->start(dripAddress, {oneByteDrip()}))
        return false;
    kinds.push_back({"one-byte drip", "http://" + dripAddress + "/feed.xml", false});
    return true;
}

void HostileServers::stop() {
    for (auto& server : servers)
        server->stop();
    servers.clear();
    farm.stop();
    resolver.stop();
}
