// HTTP fetcher against scripted loopback servers, one 127.0.0.x address per test so that the
// tests run in parallel, and against the project's nginx for a real server's response.
#include "engine/http_fetcher.h"
#include "tests/support/scripted_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

constexpr DWORD generousMs = 10000;
const char userAgent[] = "User-Agent: Skimlet@BB4Win\r\n";
const std::string okHeader = "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n";

ScriptedReply reply(std::vector<std::string> blocks) {
    ScriptedReply scripted;
    scripted.blocks = std::move(blocks);
    return scripted;
}

std::string requestFor(const std::string& path, const std::string& host) {
    return "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n" + userAgent + "\r\n";
}

std::string wholeResponse(const HttpFetcher& fetcher) {
    EXPECT_EQ(fetcher.responseData()[fetcher.responseSize()], '\0');
    return std::string(fetcher.responseData(), static_cast<size_t>(fetcher.responseSize()));
}

void expectBody(const HttpFetcher& fetcher, const std::string& expected) {
    int32_t length = -1;
    const char* body = fetcher.responseBody(&length);
    ASSERT_NE(body, nullptr);
    ASSERT_GE(length, 0);
    EXPECT_EQ(std::string(body, static_cast<size_t>(length)), expected);
    EXPECT_EQ(body[length], '\0');
}

struct FetchCall {
    HttpFetcher* fetcher;
    const char* url;
    int32_t result;
};

DWORD WINAPI runFetch(void* call) {
    FetchCall* fetch = static_cast<FetchCall*>(call);
    fetch->result = fetch->fetcher->fetch(fetch->url, userAgent);
    return 0;
}

TEST(HttpFetcher, SendsOnlyRequestLineHostExtraHeadersAndBlankLine) {
    struct Case {
        const char* url;
        const char* headers;
        std::string expected;
    };
    const Case cases[] = {
        {"http://127.0.0.10/path?q=1", userAgent, requestFor("/path?q=1", "127.0.0.10")},
        {"http://127.0.0.10/feeds/a.rss?x=1&y=%20#top", userAgent, requestFor("/feeds/a.rss?x=1&y=%20#top", "127.0.0.10")},
        // Any scheme is plain HTTP on port 80.
        {"https://127.0.0.10/secure", userAgent, requestFor("/secure", "127.0.0.10")},
        {"http://127.0.0.10", userAgent, requestFor("/", "127.0.0.10")},
        {"http://127.0.0.10//double", userAgent, requestFor("//double", "127.0.0.10")},
        // inet_addr reads this hexadecimal form while name resolution refuses it: the address is
        // used without resolving, and the Host line keeps the text as written.
        {"http://0x7f.0.0.10/feed", userAgent, requestFor("/feed", "0x7f.0.0.10")},
        {"http://127.0.0.10/", "", "GET / HTTP/1.0\r\nHost: 127.0.0.10\r\n\r\n"},
        {"http://127.0.0.10/", "Accept: */*\r\nX-A: 1\r\n", "GET / HTTP/1.0\r\nHost: 127.0.0.10\r\nAccept: */*\r\nX-A: 1\r\n\r\n"},
    };
    ScriptedServer server;
    ASSERT_TRUE(server.start("127.0.0.10", {reply({okHeader + "<rss/>"})}));
    HttpFetcher fetcher;
    int fetched = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(fetcher.fetch(c.url, c.headers), FETCH_OK);
        ASSERT_TRUE(server.waitForClosed(++fetched, generousMs));
        EXPECT_EQ(server.received().back(), c.expected);
        expectBody(fetcher, "<rss/>");
    }
}

TEST(HttpFetcher, PortOrUserInHostPartIsNotInterpretedAndDoesNotResolve) {
    ScriptedServer server;
    ASSERT_TRUE(server.start("127.0.0.12", {reply({okHeader + "<rss/>"})}));
    HttpFetcher fetcher;
    for (const char* url : {"http://127.0.0.12:80/feed", "http://127.0.0.12:8080/feed", "http://localhost:80/feed",
                            "http://user@127.0.0.12/feed"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(fetcher.fetch(url, userAgent), FETCH_RESOLVE_FAILED);
        expectBody(fetcher, "");
    }
    server.stop();
    EXPECT_TRUE(server.received().empty());
}

TEST(HttpFetcher, NoServerListeningGivesConnectFailed) {
    HttpFetcher fetcher;
    EXPECT_EQ(fetcher.fetch("http://127.0.0.20/feed", userAgent), FETCH_CONNECT_FAILED);
    EXPECT_EQ(fetcher.responseSize(), 0);
}

TEST(HttpFetcher, BodyIsWhatFollowsTheFirstBlankLineOfTheZeroTerminatedResponse) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"headers only", {"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n"}, ""},
        {"no blank line", {"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n"}, ""},
        {"closed without sending", {}, ""},
        {"bare line feeds are no blank line", {"HTTP/1.0 200 OK\n\n<rss/>"}, ""},
        {"blank line split across blocks", {"HTTP/1.0 200 OK\r\n\r", "\n<rss/>"}, "<rss/>"},
        {"only the first blank line ends the headers", {"HTTP/1.0 200 OK\r\n\r\nb\r\n\r\nc"}, "b\r\n\r\nc"},
        {"status is not interpreted", {"HTTP/1.0 404 Not Found\r\n\r\nmissing"}, "missing"},
        {"body length runs past a zero byte", {"HTTP/1.0 200 OK\r\n\r\nab\0cd"s}, "ab\0cd"s},
        {"a zero byte before the blank line hides it", {"HTTP/1.0 200 OK\0\r\n\r\nbody"s}, ""},
    };
    std::vector<ScriptedReply> replies;
    for (const Case& c : cases)
        replies.push_back(reply(c.blocks));
    ScriptedServer server;
    ASSERT_TRUE(server.start("127.0.0.13", replies));
    HttpFetcher fetcher;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string sent;
        for (const std::string& block : cases[i].blocks)
            sent += block;
        EXPECT_EQ(fetcher.fetch("http://127.0.0.13/feed", userAgent), FETCH_OK);
        EXPECT_EQ(wholeResponse(fetcher), sent);
        expectBody(fetcher, cases[i].body);
        // The fetcher has closed its side: the server saw the connection end.
        EXPECT_TRUE(server.waitForClosed(static_cast<int>(i) + 1, generousMs));
    }
}

TEST(HttpFetcher, BodyArrivingInSeveralBlocksIsReceivedWholeAndInOrder) {
    std::string body(10000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(1 + (i * 7 + i / 251) % 255);
    ScriptedServer server;
    ASSERT_TRUE(server.start("127.0.0.14", {reply({okHeader, body.substr(0, 1), body.substr(1, 4094),
                                                   body.substr(4095, 4095), body.substr(8190)})}));
    HttpFetcher fetcher;
    EXPECT_EQ(fetcher.fetch("http://127.0.0.14/big.rss", userAgent), FETCH_OK);
    EXPECT_EQ(fetcher.responseSize(), static_cast<int32_t>(okHeader.size() + body.size()));
    expectBody(fetcher, body);
}

TEST(HttpFetcher, NextFetchSeesNothingOfThePreviousResponse) {
    ScriptedServer server;
    ASSERT_TRUE(server.start("127.0.0.15", {reply({"HTTP/1.0 200 OK\r\n\r\n" + std::string(6000, 'a')}),
                                            reply({"HTTP/1.0 200 OK\r\n"}),
                                            reply({"HTTP/1.0 200 OK\r\n\r\nnew"})}));
    HttpFetcher fetcher;
    ASSERT_EQ(fetcher.fetch("http://127.0.0.15/", userAgent), FETCH_OK);
    expectBody(fetcher, std::string(6000, 'a'));

    // The stored bytes of the first response still hold a blank line right after this one.
    ASSERT_EQ(fetcher.fetch("http://127.0.0.15/", userAgent), FETCH_OK);
    EXPECT_EQ(wholeResponse(fetcher), "HTTP/1.0 200 OK\r\n");
    expectBody(fetcher, "");

    ASSERT_EQ(fetcher.fetch("http://127.0.0.15/", userAgent), FETCH_OK);
    expectBody(fetcher, "new");
    EXPECT_EQ(fetcher.fetch("http://localhost:80/", userAgent), FETCH_RESOLVE_FAILED);
    EXPECT_EQ(fetcher.responseSize(), 0);
    expectBody(fetcher, "");
}

TEST(HttpFetcher, UrlsBeyondTheSplitOrTheWorkBuffersAreRefusedWithoutConnecting) {
    const std::string hostWithPort = "127.0.0.16:";
    const std::string longestHost = hostWithPort + std::string(254 - hostWithPort.size(), '0');
    const std::string longestRequestPath = "/" + std::string(2047 - requestFor("/", "127.0.0.16").size(), 'p');
    ASSERT_EQ(requestFor(longestRequestPath, "127.0.0.16").size(), 2047u);
    struct Case {
        const char* name;
        const char* url;
        int32_t result;
    };
    const std::string hostTooLong = "http://" + longestHost + "0/feed";
    const std::string hostAtLimit = "http://" + longestHost + "/feed";
    const std::string pathTooLong = "http://127.0.0.16/" + std::string(2047, 'p');
    const std::string requestTooLong = "http://127.0.0.16" + longestRequestPath + "p";
    const Case cases[] = {
        {"null", nullptr, FETCH_URL_REFUSED},
        {"empty", "", FETCH_URL_REFUSED},
        {"no double slash", "127.0.0.16/feed", FETCH_URL_REFUSED},
        {"single slash", "http:/127.0.0.16/feed", FETCH_URL_REFUSED},
        {"empty host", "http:///feed", FETCH_URL_REFUSED},
        {"scheme only", "http://", FETCH_URL_REFUSED},
        {"host of 255 characters", hostTooLong.c_str(), FETCH_URL_REFUSED},
        {"host of 254 characters is split and looked up", hostAtLimit.c_str(), FETCH_RESOLVE_FAILED},
        {"path of 2048 characters", pathTooLong.c_str(), FETCH_URL_REFUSED},
        {"request of 2048 characters", requestTooLong.c_str(), FETCH_URL_REFUSED},
    };
    ScriptedServer server;
    ASSERT_TRUE(server.start("127.0.0.16", {reply({okHeader + "served"})}));
    HttpFetcher fetcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetcher.fetch(c.url, userAgent), c.result);
        EXPECT_EQ(fetcher.responseSize(), 0);
        expectBody(fetcher, "");
    }
    // The longest request that fits its buffer goes out whole.
    EXPECT_EQ(fetcher.fetch(("http://127.0.0.16" + longestRequestPath).c_str(), userAgent), FETCH_OK);
    expectBody(fetcher, "served");
    ASSERT_TRUE(server.waitForClosed(1, generousMs));
    server.stop();
    std::vector<std::string> received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], requestFor(longestRequestPath, "127.0.0.16"));
}

TEST(HttpFetcher, ResponseBeyondTheLimitIsDiscardedAndTheFetcherRecovers) {
    const std::string header = "HTTP/1.0 200 OK\r\n\r\n";
    ScriptedServer server;
    ASSERT_TRUE(server.start("127.0.0.17", {reply({header, std::string(HttpFetcher::responseLimit + 1 - header.size(), 'x')}),
                                            reply({header + "small"})}));
    HttpFetcher fetcher;
    EXPECT_EQ(fetcher.fetch("http://127.0.0.17/huge", userAgent), FETCH_RESPONSE_TOO_LARGE);
    EXPECT_EQ(fetcher.responseSize(), 0);
    EXPECT_STREQ(fetcher.responseData(), "");
    expectBody(fetcher, "");
    EXPECT_TRUE(server.waitForClosed(1, generousMs));

    EXPECT_EQ(fetcher.fetch("http://127.0.0.17/small", userAgent), FETCH_OK);
    expectBody(fetcher, "small");
}

TEST(HttpFetcher, AbortEndsABlockedReceiveAndEveryLaterFetch) {
    ScriptedReply held = reply({"HTTP/1.0 200 OK\r\n"});
    held.holdOpen = true;
    ScriptedServer server;
    ASSERT_TRUE(server.start("127.0.0.18", {held, reply({okHeader + "<rss/>"})}));
    HttpFetcher fetcher;
    FetchCall call = {&fetcher, "http://127.0.0.18/feed", FETCH_OK};
    HANDLE thread = CreateThread(nullptr, 0, runFetch, &call, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    bool replied = server.waitForReplies(1, generousMs);
    // Lets the fetch reach its blocking receive; the outcome must be the same if it has not yet.
    Sleep(100);
    fetcher.abort();
    bool returned = WaitForSingleObject(thread, generousMs) == WAIT_OBJECT_0;
    if (!returned) {
        server.stop(); // ends the held connection, so the fetch returns and the thread can be joined
        WaitForSingleObject(thread, INFINITE);
    }
    CloseHandle(thread);
    EXPECT_TRUE(replied);
    ASSERT_TRUE(returned) << "the fetch was still receiving 10 s after abort";
    EXPECT_EQ(call.result, FETCH_ABORTED);
    // The server holds its side open: only the fetcher can have ended the connection.
    EXPECT_TRUE(server.waitForClosed(1, generousMs));

    EXPECT_EQ(fetcher.fetch("http://127.0.0.18/feed", userAgent), FETCH_ABORTED);
    EXPECT_EQ(fetcher.responseSize(), 0);
    ASSERT_TRUE(server.waitForClosed(2, generousMs));
    // The later fetch still connected and sent its request before giving up.
    EXPECT_EQ(server.received()[1], requestFor("/feed", "127.0.0.18"));
}

TEST(HttpFetcher, AbortWithoutFetchOnlySetsTheFlagForEveryLaterFetch) {
    ScriptedServer server;
    ASSERT_TRUE(server.start("127.0.0.19", {reply({okHeader + "<rss/>"})}));
    HttpFetcher fetcher;
    fetcher.abort();
    fetcher.abort();
    // Failures before the receive keep their own codes.
    EXPECT_EQ(fetcher.fetch("no-double-slash", userAgent), FETCH_URL_REFUSED);
    EXPECT_EQ(fetcher.fetch("http://localhost:80/", userAgent), FETCH_RESOLVE_FAILED);
    EXPECT_EQ(fetcher.fetch("http://127.0.0.20/", userAgent), FETCH_CONNECT_FAILED);
    EXPECT_EQ(fetcher.fetch("http://127.0.0.19/feed", userAgent), FETCH_ABORTED);
    EXPECT_EQ(fetcher.responseSize(), 0);
    expectBody(fetcher, "");
    ASSERT_TRUE(server.waitForClosed(1, generousMs));
    EXPECT_EQ(server.received()[0], requestFor("/feed", "127.0.0.19"));
}

TEST(HttpFetcher, BodyFromNginxEqualsTheSampleFile) {
    const char* address = getenv("SKIMLET_NGINX_ADDRESS");
    if (!address || !*address)
        address = "127.0.0.1";
    FILE* file = fopen(SKIMLET_SAMPLES_DIR "/nginx-probe.xml", "rb");
    ASSERT_NE(file, nullptr);
    std::string sample;
    char block[4096];
    size_t count;
    while ((count = fread(block, 1, sizeof block, file)) > 0)
        sample.append(block, count);
    fclose(file);
    ASSERT_FALSE(sample.empty());

    std::string url = "http://"s + address + "/nginx-probe.xml";
    HttpFetcher fetcher;
    ASSERT_EQ(fetcher.fetch(url.c_str(), userAgent), FETCH_OK) << url;
    EXPECT_EQ(wholeResponse(fetcher).substr(0, 15), "HTTP/1.1 200 OK");
    expectBody(fetcher, sample);
}

} // namespace
