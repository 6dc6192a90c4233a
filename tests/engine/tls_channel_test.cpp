// https through the fetcher against the test session's TLS servers (nginx on 127.0.0.80-84 with
// certificates of the session's own authority, scripts/nginx-tls.conf) and against peers of the
// test's own that speak no TLS or fall silent. Each test owns the addresses it listens on.
#include "engine/http_fetcher.h"
#include "host/probes/import_patch.h"
#include "kit/owners.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_addresses.h"
#include "tools/file_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

constexpr DWORD generousMs = 10000;
constexpr u_short tlsPort = 443;
const char userAgent[] = "User-Agent: Skimlet@BB4Win\r\n";

std::string tlsAddress(int n) { return testAddress(TestProgram::tls_servers, n); }
std::string tlsUrl(int n, const std::string& path) { return "https://" + tlsAddress(n) + path; }

// nginx's servers, by the certificate each one shows.
const int goodServer = 0, expiredServer = 1, wrongNameServer = 2, untrustedServer = 3, relayServer = 4;
// Listeners of the tests themselves: behind the relay, and on the https port.
const int relayedUpstream = 17, redirectingUpstream = 16, heldUpstream = 19, silentTlsPeer = 5, noTlsPeer = 6, plainPeer = 7;

std::string body(const HttpFetcher& fetcher) {
    int32_t length = 0;
    const char* start = fetcher.responseBody(&length);
    return std::string(start, static_cast<size_t>(length));
}

std::string sampleFile(const char* name) {
    std::string bytes;
    readFileBytes((SKIMLET_SAMPLES_DIR "/"s + name).c_str(), bytes);
    return bytes;
}

// Routes this program's recv through a step of the test's own while it lives, for the thread
// that creates it: it can cut every receive to a few bytes, so that TLS records arrive split
// at every place, or tell the test that the fetch has begun to wait for its peer.
class ReceiveWatch {
public:
    explicit ReceiveWatch(int byteLimit, HANDLE firstReceive = nullptr) {
        limit = byteLimit;
        signal = firstReceive;
        watched = GetCurrentThreadId();
        original = reinterpret_cast<Recv>(reinterpret_cast<void*>(
            routeImport(GetModuleHandleA(nullptr), "ws2_32.dll", "recv", reinterpret_cast<void*>(watchedRecv))));
    }
    ~ReceiveWatch() {
        if (original)
            replaceImport(GetModuleHandleA(nullptr), reinterpret_cast<FARPROC>(reinterpret_cast<void*>(watchedRecv)),
                          reinterpret_cast<FARPROC>(reinterpret_cast<void*>(original)));
        watched = 0;
    }
    ReceiveWatch(const ReceiveWatch&) = delete;
    ReceiveWatch& operator=(const ReceiveWatch&) = delete;
    bool installed() const { return original != nullptr; }

private:
    using Recv = int(WINAPI*)(SOCKET, char*, int, int);
    static int WINAPI watchedRecv(SOCKET s, char* bytes, int size, int flags) {
        if (GetCurrentThreadId() == watched) {
            if (signal)
                SetEvent(signal);
            if (limit > 0 && size > limit)
                size = limit;
        }
        return original(s, bytes, size, flags);
    }
    static inline Recv original = nullptr;
    static inline DWORD watched = 0;
    static inline int limit = 0;
    static inline HANDLE signal = nullptr;
};

TEST(HttpsFetch, ReadsAFeedWhateverWayItsRecordsAreCutAcrossReceives) {
    const std::string sample = sampleFile("news-rss.xml");
    ASSERT_FALSE(sample.empty());
    // 0 takes what the socket has; the others end receives inside headers, records and the handshake.
    for (int limit : {0, 1, 2, 5, 17, 333, 4095}) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " bytes a receive");
        HttpFetcher fetcher;
        int32_t result;
        {
            ReceiveWatch watch(limit);
            ASSERT_TRUE(watch.installed());
            result = fetcher.fetch(tlsUrl(goodServer, "/news-rss.xml").c_str(), userAgent);
        }
        ASSERT_EQ(result, FETCH_OK);
        EXPECT_EQ(fetcher.tlsFailure(), TLS_NO_FAILURE);
        EXPECT_EQ(std::string(fetcher.responseData(), 15), "HTTP/1.1 200 OK");
        EXPECT_EQ(body(fetcher), sample);
    }
}

TEST(HttpsFetch, SendsTheSameRequestAndReceivesABodyOfManyRecordsWhole) {
    // Blocks of every size around a record's 16 KB, as the relay passes them on when they come.
    std::string payload;
    std::vector<std::string> blocks = {"HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n"};
    for (size_t size : {1u, 100u, 16383u, 16384u, 16385u, 70000u, 250000u, 3u}) {
        std::string block(size, '\0');
        for (size_t i = 0; i < size; ++i)
            block[i] = static_cast<char>('a' + (payload.size() + i) % 26);
        payload += block;
        blocks.push_back(block);
    }
    ScriptedReply reply;
    reply.blocks = blocks;
    reply.pauseMs = 5;
    ScriptedServer upstream;
    ASSERT_TRUE(upstream.start(tlsAddress(relayedUpstream), {reply}));

    HttpFetcher fetcher;
    ASSERT_EQ(fetcher.fetch(tlsUrl(relayServer, "/relayed/feed.xml?edition=2").c_str(), userAgent), FETCH_OK);
    EXPECT_EQ(body(fetcher), payload);
    ASSERT_TRUE(upstream.waitForClosed(1, generousMs));
    const std::vector<std::string> received = upstream.received();
    ASSERT_EQ(received.size(), 1u);
    // The relay writes its own request; what matters is what it took from ours.
    EXPECT_EQ(received[0].rfind("GET /relayed/feed.xml?edition=2 HTTP/1.0\r\n", 0), 0u) << received[0];
    EXPECT_NE(received[0].find("\r\nHost: " + tlsAddress(relayServer) + "\r\n"), std::string::npos) << received[0];
    EXPECT_NE(received[0].find("\r\nUser-Agent: Skimlet@BB4Win\r\n"), std::string::npos) << received[0];
}

TEST(HttpsFetch, ACertificateThatFailsValidationIsRefusedWithTheCheckThatFailed) {
    const struct {
        int server;
        TlsFailure failure;
    } cases[] = {
        {expiredServer, TLS_EXPIRED},
        {wrongNameServer, TLS_WRONG_NAME},
        {untrustedServer, TLS_UNTRUSTED},
    };
    HttpFetcher fetcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(tlsAddress(c.server));
        EXPECT_EQ(fetcher.fetch(tlsUrl(c.server, "/news-rss.xml").c_str(), userAgent), FETCH_CERTIFICATE_REFUSED);
        EXPECT_EQ(fetcher.tlsFailure(), c.failure);
        EXPECT_EQ(fetcher.responseSize(), 0) << "bytes from a refused server were kept";
        // The same fetcher goes on with a good server, the refusal forgotten.
        EXPECT_EQ(fetcher.fetch(tlsUrl(goodServer, "/news-rss.xml").c_str(), userAgent), FETCH_OK);
        EXPECT_EQ(fetcher.tlsFailure(), TLS_NO_FAILURE);
    }
}

TEST(HttpsFetch, APeerThatSpeaksNoTlsIsAProtocolFailure) {
    const struct {
        const char* name;
        std::vector<std::string> blocks;
    } peers[] = {
        {"answers in plain HTTP", {"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<rss/>"}},
        // A handshake record header that announces 64 KB, then that many bytes.
        {"announces a record beyond any bound", {"\x16\x03\x03\xff\xff"s + std::string(65535, '\x01')}},
        {"closes at once", {}},
        {"sends an alert", {"\x15\x03\x03\x00\x02\x02\x28"s}},
    };
    std::vector<ScriptedReply> replies;
    for (const auto& peer : peers) {
        ScriptedReply reply;
        reply.blocks = peer.blocks;
        replies.push_back(reply);
    }
    ScriptedServer server;
    ASSERT_TRUE(server.start(tlsAddress(noTlsPeer), replies, tlsPort));
    for (const auto& peer : peers) {
        SCOPED_TRACE(peer.name);
        HttpFetcher fetcher;
        EXPECT_EQ(fetcher.fetch(tlsUrl(noTlsPeer, "/feed.xml").c_str(), userAgent), FETCH_TLS_FAILED);
        EXPECT_EQ(fetcher.tlsFailure(), TLS_PROTOCOL);
        EXPECT_EQ(fetcher.responseSize(), 0);
    }
}

// A plain server sends the fetch on to nginx's https port; a location there without a server
// keeps https, through the relay again; a location back to plain http is refused and never asked.
TEST(HttpsFetch, RedirectsLeadIntoTlsButNeverBackOut) {
    const std::string sample = sampleFile("news-rss.xml");
    ASSERT_FALSE(sample.empty());
    const std::string plainFeed = "http://" + tlsAddress(plainPeer) + "/feed.xml";
    ScriptedReply toHttps;
    toHttps.blocks = {"HTTP/1.1 301 Moved Permanently\r\nLocation: " + tlsUrl(goodServer, "/news-rss.xml") +
                      "\r\nContent-Length: 5\r\n\r\nmoved"};
    ScriptedServer plain;
    ASSERT_TRUE(plain.start(tlsAddress(plainPeer), {toHttps}));
    ScriptedReply relative;
    relative.blocks = {"HTTP/1.0 302 Found\r\nLocation: next.xml\r\n\r\n"};
    ScriptedReply backToPlain;
    backToPlain.blocks = {"HTTP/1.0 301 Moved Permanently\r\nLocation: " + plainFeed + "\r\n\r\nmoved"};
    ScriptedServer upstream;
    ASSERT_TRUE(upstream.start(tlsAddress(redirectingUpstream), {relative, backToPlain}));

    HttpFetcher fetcher;
    ASSERT_EQ(fetcher.fetch(plainFeed.c_str(), userAgent), FETCH_OK);
    ASSERT_EQ(fetcher.hopCount(), 2);
    EXPECT_EQ(fetcher.hop(0).address.scheme, SCHEME_HTTP);
    EXPECT_EQ(fetcher.hop(0).statusCode, 301);
    EXPECT_EQ(fetcher.hop(1).address.scheme, SCHEME_HTTPS);
    EXPECT_EQ(fetcher.hop(1).address.port, tlsPort);
    EXPECT_EQ(fetcher.hop(1).statusCode, 200);
    EXPECT_EQ(body(fetcher), sample);

    EXPECT_EQ(fetcher.fetch(tlsUrl(relayServer, "/redirecting/feed.xml").c_str(), userAgent), FETCH_REDIRECT_REFUSED);
    ASSERT_EQ(fetcher.hopCount(), 2);
    EXPECT_EQ(fetcher.hop(1).address.scheme, SCHEME_HTTPS);
    EXPECT_STREQ(fetcher.hop(1).address.path, "/redirecting/next.xml");
    EXPECT_EQ(fetcher.hop(1).statusCode, 301);
    EXPECT_EQ(fetcher.responseHead().statusCode, 301);
    EXPECT_EQ(fetcher.tlsFailure(), TLS_NO_FAILURE);

    ASSERT_TRUE(upstream.waitForClosed(2, generousMs));
    upstream.stop();
    plain.stop();
    EXPECT_EQ(plain.received().size(), 1u) << "the plain address was asked after https";
}

long long counterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double millisecondsBetween(long long from, long long to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Aborts the fetcher from a thread of its own once `ready` has answered, noting when.
class Aborter {
public:
    Aborter(HttpFetcher& fetcher, std::function<bool()> readyWhen) : target(fetcher), readyCheck(std::move(readyWhen)) {
        thread.start(run, this);
    }
    void join() { thread.join(); }
    Aborter(const Aborter&) = delete;
    Aborter& operator=(const Aborter&) = delete;
    bool started() const { return thread.started(); }
    bool sawReady() const { return ready; }
    long long abortCounter() const { return abortedAt; }

private:
    static DWORD WINAPI run(void* self) {
        Aborter& aborter = *static_cast<Aborter*>(self);
        aborter.ready = aborter.readyCheck();
        // Lets the fetch reach its wait; the outcome must be the same if it has not yet.
        Sleep(100);
        aborter.abortedAt = counterNow();
        aborter.target.abort();
        return 0;
    }
    HttpFetcher& target;
    std::function<bool()> readyCheck;
    bool ready = false;
    long long abortedAt = 0;
    WorkerThread thread; // last: joined before the rest goes
};


// A peer that accepts and never answers the ClientHello holds a fetch in its handshake; a relay
// whose upstream stops after the header holds it in a receive of TLS records. Neither can end
// the fetch: only an abort or the idle time can.
TEST(HttpsFetch, AnAbortOrTheIdleTimeEndsAStalledHandshakeOrReceive) {
    ScriptedReply silent;
    silent.silent = true;
    ScriptedServer silentPeer;
    ASSERT_TRUE(silentPeer.start(tlsAddress(silentTlsPeer), {silent}, tlsPort));
    ScriptedReply headerThenNothing;
    headerThenNothing.blocks = {"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<rss>"};
    headerThenNothing.holdOpen = true;
    ScriptedServer heldUpstreamServer;
    ASSERT_TRUE(heldUpstreamServer.start(tlsAddress(heldUpstream), {headerThenNothing}));

    Handle receivedEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const HANDLE received = receivedEvent.get();
    ASSERT_NE(received, nullptr);
    int heldReplies = 0;
    const struct {
        const char* stalledIn;
        std::string url;
        std::function<bool()> stalled; // true once the fetch is waiting where it stalls
    } cases[] = {
        {"the handshake", tlsUrl(silentTlsPeer, "/feed.xml"),
         [&] { return WaitForSingleObject(received, generousMs) == WAIT_OBJECT_0; }},
        {"a receive", tlsUrl(relayServer, "/held/feed.xml"),
         [&] { return heldUpstreamServer.waitForReplies(++heldReplies, generousMs); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stalledIn);
        {
            // Far beyond the abort's wait: a fetch that ignored the abort would end timed out.
            HttpFetcher fetcher(30000);
            ResetEvent(received);
            int32_t result;
            long long returnedAt;
            long long abortedAt;
            {
                ReceiveWatch watch(0, received);
                ASSERT_TRUE(watch.installed());
                Aborter aborter(fetcher, c.stalled);
                ASSERT_TRUE(aborter.started());
                result = fetcher.fetch(c.url.c_str(), userAgent);
                returnedAt = counterNow();
                aborter.join();
                EXPECT_TRUE(aborter.sawReady()) << "the fetch never stalled there";
                abortedAt = aborter.abortCounter();
            }
            EXPECT_EQ(result, FETCH_ABORTED);
            std::printf("the fetch stalled in %s returned %.1f ms after the abort\n", c.stalledIn,
                        millisecondsBetween(abortedAt, returnedAt));
        }
        HttpFetcher quick(500);
        EXPECT_EQ(quick.fetch(c.url.c_str(), userAgent), FETCH_TIMED_OUT);
    }
}

} // namespace
