// The fetch sequence over real connections: redirects followed and bounded, ports honoured,
// the final answer's status read, chunked bodies decoded and encoded ones refused, against
// scripted loopback servers and the project's nginx, and what one feed's fetch makes of them.
#include "engine/feed_fetch.h"
#include "engine/feed_request.h"
#include "engine/http_fetcher.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_addresses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs whole fetches through HttpFetcher and fetchFeed against servers that give scripted answers,
// and at the end against nginx. A test starts its servers with a list of replies, fetches, and
// then compares the result, the hops the fetcher recorded and, in several tests, the exact
// requests a server received. Replies are used up in order, so the order of the fetches has to
// match the script. The number passed here differs from test to test, which gives each one a
// loopback address of its own.
std::string serverAddress(int n) { return testAddress(TestProgram::http_sequence_test, n); }

// The limit for waits that should end almost at once; it is reached only when something hangs.
constexpr DWORD generousMs = 10000;
// A small complete feed; its channel title "T" is what the feed test looks for after a successful
// fetch.
const char* const rss = "<rss><channel><title>T</title><item><title>I</title></item></channel></rss>";

// Wraps one answer. The strings stay separate blocks, so a test can choose where the data is
// split; the other settings of the reply keep their defaults.
ScriptedReply reply(std::vector<std::string> blocks) {
    ScriptedReply scripted;
    scripted.blocks = std::move(blocks);
    return scripted;
}

// The body "moved" is exactly the 5 bytes that Content-Length announces. The location goes in
// unchanged, so a test can pass a relative, foreign or broken one.
std::string redirect(int code, const std::string& location) {
    return "HTTP/1.1 " + std::to_string(code) + " Moved\r\nLocation: " + location +
           "\r\nContent-Length: 5\r\n\r\nmoved";
}

// The exact bytes expected on the wire. The host must include the port if the address wrote one.
// feedRequestHeaders ends its own lines, so the final line end here is the blank line that closes
// the request.
std::string requestFor(const std::string& path, const std::string& host) {
    return "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n" + feedRequestHeaders + "\r\n";
}

// Reads the body by its reported length and also checks that a zero byte follows it, so both ways
// of reading the body are covered.
std::string body(const HttpFetcher& fetcher) {
    int32_t length = 0;
    const char* text = fetcher.responseBody(&length);
    EXPECT_EQ(text[length], '\0');
    return std::string(text, static_cast<size_t>(length));
}

std::vector<std::string> chain(const HttpFetcher& fetcher) {
    std::vector<std::string> addresses;
    for (int32_t i = 0; i < fetcher.hopCount(); ++i) {
        char text[urlTextBufferSize];
        EXPECT_GT(formatUrl(text, sizeof text, fetcher.hop(i).address), 0);
        addresses.push_back(text + (":" + std::to_string(fetcher.hop(i).statusCode)));
    }
    return addresses;
}

// An unset variable and an empty one both fall back to the local machine.
std::string nginxAddress() {
    const char* address = getenv("SKIMLET_NGINX_ADDRESS");
    return address && *address ? address : "127.0.0.1";
}

// Opened in binary mode, so line ends are not translated and the result can be compared byte for
// byte with a downloaded body. A file that cannot be opened gives an empty string, which the
// caller has to check for.
std::string sample(const char* name) {
    std::string bytes;
    FILE* file = fopen((std::string(SKIMLET_SAMPLES_DIR "/") + name).c_str(), "rb");
    if (!file)
        return bytes;
    char block[4096];
    size_t count;
    while ((count = fread(block, 1, sizeof block, file)) > 0)
        bytes.append(block, count);
    fclose(file);
    return bytes;
}

// Each Location is resolved against the address that sent it, not the one first asked for. From
// /blog/r02/feed, "../c/feed.xml?x=1" leads to /blog/c/feed.xml?x=1; "//host:443" keeps the http
// scheme; "?q" keeps the path "/"; "/done" replaces path and query. That makes five redirects and
// six hops, the most a fetch may take.
TEST(FetchSequence, RedirectsAreFollowedFromTheAddressThatAnsweredAndTheChainIsKept) {
    ScriptedServer first;
    ScriptedServer second;
    const std::string a = serverAddress(0);
    const std::string b = serverAddress(1);
    ASSERT_TRUE(first.start(a, {reply({redirect(301, "http://" + b + "/blog/r02/feed")})}));
    // The third reply is a complete feed that should never be asked for; the list of requests
    // checked at the end shows that only two arrived.
    ASSERT_TRUE(second.start(b, {reply({redirect(307, "../c/feed.xml?x=1")}), reply({redirect(308, "//" + a + ":443")}),
                                 reply({"HTTP/1.0 200 OK\r\n\r\n" + std::string(rss)})}));
    ScriptedServer securePort;
    // Listens on the first server's address but on port 443, and speaks plain HTTP. A redirect
    // that lost its port would go back to the first server instead.
    ASSERT_TRUE(securePort.start(a, {reply({redirect(303, "?q")}), reply({redirect(302, "/done")}),
                                     reply({"HTTP/1.0 200 OK\r\n\r\n" + std::string(rss)})},
                                 443));
    HttpFetcher fetcher;
    ASSERT_EQ(fetcher.fetch(("http://" + a + "/old").c_str(), feedRequestHeaders), FETCH_OK);
    EXPECT_EQ(body(fetcher), rss);
    EXPECT_EQ(fetcher.responseHead().statusCode, 200);
    const std::vector<std::string> expected = {
        "http://" + a + "/old:301",       "http://" + b + "/blog/r02/feed:307", "http://" + b + "/blog/c/feed.xml?x=1:308",
        "http://" + a + ":443/:303",      "http://" + a + ":443/?q:302",        "http://" + a + ":443/done:200",
    };
    EXPECT_EQ(chain(fetcher), expected);
    // The servers are stopped before their requests are read, as in the other tests here.
    securePort.stop();
    second.stop();
    // Each request names the host and the port it went to.
    const std::vector<std::string> onSecurePort = {requestFor("/", a + ":443"), requestFor("/?q", a + ":443"),
                                                   requestFor("/done", a + ":443")};
    EXPECT_EQ(securePort.received(), onSecurePort);
    const std::vector<std::string> onSecond = {requestFor("/blog/r02/feed", b), requestFor("/blog/c/feed.xml?x=1", b)};
    EXPECT_EQ(second.received(), onSecond);
}

// A redirect back to an address already asked in this chain ends it at once: /a to /b and back to
// /a stops after 2 hops. The comparison ignores the letter case of the scheme. In every failing
// row the last answer is still counted as a hop, but its target is not asked.
TEST(FetchSequence, RedirectsEndAtALoopASixthHopOrAPlaceThisClientDoesNotGo) {
    const std::string a = serverAddress(2);
    const struct {
        const char* name;
        std::vector<std::string> replies;
        int32_t result;
        int32_t hops;
    } cases[] = {
        {"five redirects are followed",
         {redirect(301, "/1"), redirect(302, "/2"), redirect(303, "/3"), redirect(307, "/4"), redirect(308, "/5"),
          "HTTP/1.0 200 OK\r\n\r\n" + std::string(rss)},
         FETCH_OK, 6},
        {"a sixth is not",
         {redirect(301, "/1"), redirect(302, "/2"), redirect(303, "/3"), redirect(307, "/4"), redirect(308, "/5"),
          redirect(301, "/6")},
         FETCH_TOO_MANY_REDIRECTS, 6},
        {"back to the start", {redirect(301, "/b"), redirect(302, "/a")}, FETCH_TOO_MANY_REDIRECTS, 2},
        {"to itself", {redirect(302, "http://" + a + "/a")}, FETCH_TOO_MANY_REDIRECTS, 1},
        {"the same address in other letters", {redirect(302, "HTTP://" + a + "/a")}, FETCH_TOO_MANY_REDIRECTS, 1},
        {"to another scheme", {redirect(301, "ftp://" + a + "/a")}, FETCH_REDIRECT_REFUSED, 1},
        {"to a feed: address", {redirect(301, "feed://" + a + "/a")}, FETCH_REDIRECT_REFUSED, 1},
        {"to a line break", {redirect(301, "/a\rX-Injected: 1")}, FETCH_REDIRECT_REFUSED, 1},
        // Without a Location, or with a status that is no redirect, the answer is final.
        {"no Location", {"HTTP/1.1 301 Moved\r\n\r\n"}, FETCH_OK, 1},
        {"a Location on a 200", {"HTTP/1.1 200 OK\r\nLocation: /b\r\n\r\n" + std::string(rss)}, FETCH_OK, 1},
        {"a Location on a 300", {"HTTP/1.1 300 Choices\r\nLocation: /b\r\n\r\n"}, FETCH_OK, 1},
    };
    // Each row starts a new server on the same address and stops it before the next row begins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptedReply> replies;
        for (const std::string& r : c.replies)
            replies.push_back(reply({r}));
        ScriptedServer server;
        ASSERT_TRUE(server.start(a, replies));
        HttpFetcher fetcher;
        EXPECT_EQ(fetcher.fetch(("http://" + a + "/a").c_str(), feedRequestHeaders), c.result);
        EXPECT_EQ(fetcher.hopCount(), c.hops);
        server.stop();
        // One request for each recorded hop: a refused target was neither recorded nor contacted.
        EXPECT_EQ(server.received().size(), static_cast<size_t>(c.hops));
    }
}

// The order of the four fetches matters, because the two servers' lists of requests are checked at
// the end. The ftp address must leave no trace in either list, and the https one must appear only
// on port 443.
TEST(FetchSequence, AFeedAddressIsItsHttpOrHttpsOneAndAnotherSchemeIsNeverAsked) {
    const std::string a = serverAddress(3);
    ScriptedServer plain;
    ASSERT_TRUE(plain.start(a, {reply({"HTTP/1.0 200 OK\r\n\r\n" + std::string(rss)})}));
    // Plain HTTP on the https port: a fetch that asked it in the clear would read this feed.
    ScriptedServer secure;
    ASSERT_TRUE(secure.start(a, {reply({"HTTP/1.0 200 OK\r\n\r\n" + std::string(rss)})}, 443));
    HttpFetcher fetcher;
    EXPECT_EQ(fetcher.fetch(("ftp://" + a + "/feed").c_str(), feedRequestHeaders), FETCH_UNSUPPORTED_SCHEME);
    EXPECT_EQ(fetcher.hopCount(), 0);
    // The server on port 443 answers the handshake with plain HTTP, so TLS cannot be set up. The
    // hop is recorded all the same, with the https scheme.
    EXPECT_EQ(fetcher.fetch(("feed:https://" + a + "/feed").c_str(), feedRequestHeaders), FETCH_TLS_FAILED);
    ASSERT_EQ(fetcher.hopCount(), 1);
    EXPECT_EQ(fetcher.hop(0).address.scheme, SCHEME_HTTPS);
    EXPECT_EQ(fetcher.fetch(("feed://" + a + "/feed").c_str(), feedRequestHeaders), FETCH_OK);
    EXPECT_EQ(fetcher.fetch(("feed:http://" + a + ":443/feed").c_str(), feedRequestHeaders), FETCH_OK);
    plain.stop();
    secure.stop();
    // A single request on the default port shows that the failed https fetch was not tried again
    // there in the clear.
    EXPECT_EQ(plain.received(), std::vector<std::string>{requestFor("/feed", a)});
    const std::vector<std::string> onSecurePort = secure.received();
    ASSERT_EQ(onSecurePort.size(), 2u);
    // 0x16 marks a TLS handshake record and 0x03 is the major version that follows it. Searching
    // backwards from position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(onSecurePort[0].rfind("\x16\x03", 0), 0u) << "not a TLS handshake record";
    EXPECT_EQ(onSecurePort[1], requestFor("/feed", a + ":443"));
}

// The decoder has to cope with chunk borders that do not match the blocks received. In the first
// row chunks of 4, 1 and 1 bytes join to "<rss/>", and the extension ";x=y" is ignored. Sizes are
// hexadecimal, so "10" announces 16 bytes; only 5 arrive before the end, and they are kept with a
// result of FETCH_OK. Text where the line end after a chunk should be is an error instead.
TEST(FetchSequence, ChunkedBodiesAreDecodedAndEncodedOnesRefused) {
    const std::string chunkedHeader = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        std::vector<std::string> blocks;
        int32_t result;
        std::string body;
    } cases[] = {
        {"chunks in blocks of their own", {chunkedHeader + "4\r\n<rss", "\r\n", "1;x=y\r\n/", "\r\n1\r\n>\r\n0\r\n\r\n"},
         FETCH_OK, "<rss/>"},
        {"cut short", {chunkedHeader + "6\r\n<rss/>\r\n10\r\n<chan"}, FETCH_OK, "<rss/><chan"},
        {"malformed", {chunkedHeader + "6\r\n<rss/>XX"}, FETCH_BAD_CHUNKS, ""},
        {"gzip", {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n\x1f\x8b\x08"}, FETCH_ENCODED_BODY, ""},
        {"gzip under chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\n\x1f\x8b\x08\r\n0\r\n\r\n"},
         FETCH_ENCODED_BODY, ""},
        // An error page is never read as a document, so its coding does not matter.
        {"an encoded error page", {"HTTP/1.1 404 Not Found\r\nContent-Encoding: gzip\r\n\r\n\x1f\x8b"}, FETCH_OK,
         "\x1f\x8b"},
    };
    // One server answers all rows, so the replies must stay in the order of the table, with the
    // extra redirect in front.
    std::vector<ScriptedReply> replies;
    for (const auto& c : cases)
        replies.push_back(reply(c.blocks));
    // A chunked redirect first: its body is dropped with it.
    replies.insert(replies.begin(), reply({"HTTP/1.1 302 Found\r\nLocation: /feed\r\nTransfer-Encoding: chunked\r\n\r\nzz"}));
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(4), replies));
    HttpFetcher fetcher;
    // Only the first row goes by way of /start, so it uses two replies and records two hops. The
    // later rows ask /feed directly and record one, which also shows that the hops of an earlier
    // fetch are cleared.
    bool redirected = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = "http://" + serverAddress(4) + (redirected ? "/feed" : "/start");
        EXPECT_EQ(fetcher.fetch(url.c_str(), feedRequestHeaders), c.result);
        EXPECT_EQ(fetcher.hopCount(), redirected ? 1 : 2);
        redirected = true;
        if (c.result == FETCH_OK) {
            EXPECT_EQ(body(fetcher), c.body);
        }
    }
}

// Carries a fetch into another thread and its result back. It lives on the stack of the test, so
// the thread must have ended before the test returns, and result may be read only after that.
struct FetchCall {
    HttpFetcher* fetcher;
    std::string url;
    int32_t result;
};

// The thread's own exit code says nothing; the outcome of the fetch is left in the call.
DWORD WINAPI runFetch(void* argument) {
    FetchCall* call = static_cast<FetchCall*>(argument);
    call->result = call->fetcher->fetch(call->url.c_str(), feedRequestHeaders);
    return 0;
}

// Brings the fetch to a known point before aborting it: the redirect has been followed, and the
// second answer has begun but cannot finish. The abort must end the running hop and report
// FETCH_ABORTED, with both hops still on record.
TEST(FetchSequence, AnAbortBetweenHopsEndsTheChain) {
    const std::string a = serverAddress(5);
    // Only the status line is sent and the connection then stays open, so the fetch is left
    // waiting for the rest of the header block.
    ScriptedReply held = reply({"HTTP/1.0 200 OK\r\n"});
    held.holdOpen = true;
    ScriptedServer server;
    ASSERT_TRUE(server.start(a, {reply({redirect(302, "/next")}), held}));
    HttpFetcher fetcher;
    // The result starts as FETCH_OK, so the FETCH_ABORTED expected below can only have been
    // written by the thread.
    FetchCall call = {&fetcher, "http://" + a + "/feed", FETCH_OK};
    Handle thread(CreateThread(nullptr, 0, runFetch, &call, 0, nullptr));
    ASSERT_NE(thread.get(), nullptr);
    // An expectation and not an assertion: an assertion would leave the test here and destroy the
    // fetcher and the call while the thread is still using them.
    EXPECT_TRUE(server.waitForReplies(2, generousMs));
    fetcher.abort();
    const bool returned = WaitForSingleObject(thread.get(), generousMs) == WAIT_OBJECT_0;
    // A fetch that is still running would go on using objects on this stack, so the process is
    // ended instead of returning from the test.
    if (!returned) {
        std::fprintf(stderr, "the fetch still ran 10 s after abort\n");
        TerminateProcess(GetCurrentProcess(), 3);
    }
    EXPECT_EQ(call.result, FETCH_ABORTED);
    EXPECT_EQ(fetcher.hopCount(), 2);
}

// The status is judged before the body: the 500 answer carries XML but is still shown as a server
// error. A missing status line counts as no data even if a whole feed follows, and so does a 204.
// A 301 without a Location is final and is reported like any other error status. Control
// characters in the reason reach the status text as "?".
TEST(FeedFetch, TheFinalAnswersStatusDecidesWhatTheFeedShows) {
    const std::string a = serverAddress(6);
    const struct {
        std::string response;
        FeedOutcome outcome;
        const char* status;
    } cases[] = {
        {"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html>gone</html>", FEED_HTTP_STATUS,
         " - ERROR: Server answered 404 Not Found"},
        {"HTTP/1.0 500 \x1b[31mBoom\r\n\r\n<rss/>", FEED_HTTP_STATUS, " - ERROR: Server answered 500 ?[31mBoom"},
        {"HTTP/1.0 204 No Content\r\n\r\n", FEED_NO_DATA, " - ERROR: Document contains no data"},
        {"HTTP/1.0 301 Moved\r\n\r\n", FEED_HTTP_STATUS, " - ERROR: Server answered 301 Moved"},
        {"garbage\r\n\r\n" + std::string(rss), FEED_NO_DATA, " - ERROR: Document contains no data"},
        {std::string(rss), FEED_NO_DATA, " - ERROR: Document contains no data"},
        {"HTTP/1.1 200 OK\r\nContent-Encoding: br\r\n\r\nxx", FEED_DOWNLOAD_FAILED,
         " - ERROR: Server sent a compressed document"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", FEED_DOWNLOAD_FAILED,
         " - ERROR: Unable to download data from server"},
        {"HTTP/1.1 200 OK\r\n\r\n" + std::string(rss), FEED_STORED, ""},
    };
    std::vector<ScriptedReply> replies;
    for (const auto& c : cases)
        replies.push_back(reply({c.response}));
    ScriptedServer server;
    ASSERT_TRUE(server.start(a, replies));
    HttpFetcher fetcher;
    // One fetcher serves all rows, so an error left over from one answer would show up in the
    // next. The feed is new for each row, which makes an empty title proof that nothing was
    // stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response.substr(0, 40));
        Feed parsed("", "", true);
        const FeedFetch fetched = fetchFeed(fetcher, ("http://" + a + "/feed").c_str(), parsed);
        EXPECT_EQ(fetched.outcome, c.outcome);
        EXPECT_STREQ(fetched.statusText, c.status);
        // Nothing of an answer that is no document reaches the feed.
        EXPECT_STREQ(parsed.title(), c.outcome == FEED_STORED ? "T" : "");
    }
}

TEST(FetchSequence, NginxRedirectsAndErrorStatuses) {
    const std::string host = "http://" + nginxAddress();
    const std::string news = sample("news-rss.xml");
    // A missing sample reads as empty; without this check, the body comparison below would have
    // nothing real to compare with.
    ASSERT_FALSE(news.empty());
    const struct {
        const char* path;
        int32_t result;
        std::vector<std::string> hops; // path and status of each address asked
        const char* status;            // what the feed shows
    } cases[] = {
        {"/redirect/a/found.xml", FETCH_OK,
         {"/redirect/a/found.xml:302", "/redirect/a/see-other.xml:303", "/redirect/b/temporary.xml:307",
          "/redirect/b/permanent.xml:308", "/redirect/b/permanent.xml?step=last:308", "/news-rss.xml:200"},
         ""},
        {"/redirect/moved.xml", FETCH_OK, {"/redirect/moved.xml:301", "/news-rss.xml:200"}, ""},
        {"/redirect/six.xml", FETCH_TOO_MANY_REDIRECTS,
         {"/redirect/six.xml:301", "/redirect/a/found.xml:302", "/redirect/a/see-other.xml:303",
          "/redirect/b/temporary.xml:307", "/redirect/b/permanent.xml:308", "/redirect/b/permanent.xml?step=last:308"},
         " - ERROR: Unable to download data from server"},
        {"/redirect/loop-a.xml", FETCH_TOO_MANY_REDIRECTS, {"/redirect/loop-a.xml:302", "/redirect/loop-b.xml:302"},
         " - ERROR: Unable to download data from server"},
        {"/redirect/elsewhere.xml", FETCH_REDIRECT_REFUSED, {"/redirect/elsewhere.xml:301"},
         " - ERROR: Unable to download data from server"},
        {"/no-such-feed.xml", FETCH_OK, {"/no-such-feed.xml:404"}, " - ERROR: Server answered 404 Not Found"},
        {"/status/gone.xml", FETCH_OK, {"/status/gone.xml:410"}, " - ERROR: Server answered 410 Gone"},
        {"/status/unavailable.xml", FETCH_OK, {"/status/unavailable.xml:503"},
         " - ERROR: Server answered 503 Service Temporarily Unavailable"},
    };
    HttpFetcher fetcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Feed parsed("", "", true);
        const FeedFetch fetched = fetchFeed(fetcher, (host + c.path).c_str(), parsed);
        EXPECT_EQ(fetched.fetchResult, c.result);
        EXPECT_STREQ(fetched.statusText, c.status);
        std::vector<std::string> expected;
        for (const std::string& hop : c.hops)
            expected.push_back(host + hop);
        EXPECT_EQ(chain(fetcher), expected);
        // Only a stored feed has the sample as its body; a 404 also ends in FETCH_OK, but with the
        // server's error page.
        if (fetched.outcome == FEED_STORED) {
            EXPECT_EQ(body(fetcher), news);
        }
    }
}

} // namespace
