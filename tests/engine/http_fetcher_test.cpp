// HTTP fetcher against scripted loopback servers, one address of its own per test so that the
// tests run in parallel, and against the project's nginx for a real server's response.
#include "engine/http_fetcher.h"
#include "engine/name_lookup.h"
#include "host/probes/import_patch.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_addresses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Each test passes its own number, which keeps parallel tests off each other's listeners. Number
// 10 has no server started on it anywhere here, and NoServerListeningGivesConnectFailed depends on
// that.
std::string serverAddress(int n) { return testAddress(TestProgram::http_fetcher_test, n); }
std::string serverUrl(int n, const std::string& path) { return testUrl(TestProgram::http_fetcher_test, n, path); }

constexpr DWORD generousMs = 10000;
const char userAgent[] = "User-Agent: Skimlet@BB4Win\r\n";
const std::string okHeader = "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n";
// A label longer than 63 characters is no name: the lookup fails without asking any resolver.
const std::string unresolvable = "http://" + std::string(64, 'n') + "/feed";

// Fills in the blocks and leaves the other fields at their defaults. Tests that need holdOpen,
// silent or pauseMs set them on the returned value.
ScriptedReply reply(std::vector<std::string> blocks) {
    ScriptedReply scripted;
    scripted.blocks = std::move(blocks);
    return scripted;
}

// Builds the exact bytes a fetch with userAgent should put on the wire. The last CRLF follows the
// one inside userAgent, and the two together form the blank line.
std::string requestFor(const std::string& path, const std::string& host) {
    return "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n" + userAgent + "\r\n";
}

// Builds the string from pointer and size, so zero bytes inside a response survive the comparison.
// It also checks that a terminator stands right behind the last received byte.
std::string wholeResponse(const HttpFetcher& fetcher) {
    EXPECT_EQ(fetcher.responseData()[fetcher.responseSize()], '\0');
    return std::string(fetcher.responseData(), static_cast<size_t>(fetcher.responseSize()));
}

// Checks the body by its reported length and its terminator. An absent body must still be a valid
// pointer with length 0. The ASSERT lines leave just this helper, so the calling test carries on
// after a failure here.
void expectBody(const HttpFetcher& fetcher, const std::string& expected) {
    // Starts at -1 so that a responseBody call that leaves the length unset fails the range check
    // below, where a starting 0 would pass for an empty body.
    int32_t length = -1;
    const char* body = fetcher.responseBody(&length);
    ASSERT_NE(body, nullptr);
    ASSERT_GE(length, 0);
    EXPECT_EQ(std::string(body, static_cast<size_t>(length)), expected);
    EXPECT_EQ(body[length], '\0');
}

// Carries a fetch's arguments into the thread and its result back out. The fetcher and the URL
// text are borrowed, so both must outlive the thread.
struct FetchCall {
    HttpFetcher* fetcher;
    const char* url;
    int32_t result;
};

// Thread entry for FetchThread. The fetch result travels back through the struct; the thread's
// exit code is 0 whatever happened.
DWORD WINAPI runFetch(void* call) {
    FetchCall* fetch = static_cast<FetchCall*>(call);
    fetch->result = fetch->fetcher->fetch(fetch->url, userAgent);
    return 0;
}

// Redirects this program's imports of the Winsock calls that make up a fetch's steps, so that
// a test sees each step the watched thread takes (and its name lookup) and can act right inside
// it; every call then goes on to Winsock unchanged. Other threads (the scripted servers) pass straight through.
class SocketStepWatch {
public:
    using Action = std::function<void(const char* step)>;

    // The watched thread and the action are stored before any import is redirected, because a
    // redirected call reads both at once. They are static and have no lock, so one watch may exist
    // at a time, and the watched thread must not be fetching yet.
    SocketStepWatch(DWORD thread, Action action) {
        watched = thread;
        onStep = std::move(action);
        HMODULE winsock = GetModuleHandleA("ws2_32.dll");
        for (Hook& hook : hooks()) {
            // Stored before the import is replaced: from that moment a call from any thread goes
            // through take, which needs the original to pass it on.
            hook.original = GetProcAddress(winsock, hook.name);
            // A function that was not found short-circuits to false, so replaceImport is not asked
            // to look for a null address.
            hook.installed = hook.original && replaceImport(GetModuleHandleA(nullptr), hook.original, hook.replacement);
        }
    }
    // Puts the imports back first and clears the action afterwards. The fetch on the watched
    // thread must have ended by then, since it would otherwise read the action while it is being
    // cleared.
    ~SocketStepWatch() {
        for (Hook& hook : hooks()) {
            if (hook.installed)
                replaceImport(GetModuleHandleA(nullptr), hook.replacement, hook.original);
            hook.installed = false;
        }
        // The action captures locals of the test by reference, so it must not outlive the watch.
        onStep = nullptr;
        watched = 0;
    }
    SocketStepWatch(const SocketStepWatch&) = delete;
    SocketStepWatch& operator=(const SocketStepWatch&) = delete;

    // A constructor cannot return failure, so tests assert this right after creating a watch.
    // Without it, an import that was not redirected would look like a step the fetch did not take.
    static bool allInstalled() {
        for (const Hook& hook : hooks()) {
            if (!hook.installed)
                return false;
        }
        return true;
    }

private:
    // One redirected import. The name serves twice: it looks up the function in Winsock, and it is
    // the text handed to the action, which tests compare with strcmp.
    struct Hook {
        const char* name;
        FARPROC replacement;
        FARPROC original = nullptr;
        bool installed = false;
    };
    // These values index the table in hooks(), so both must keep the same order. STEP_CONNECT is
    // 2, for example, and the third row is "connect".
    enum { STEP_RESOLVE, STEP_SOCKET, STEP_CONNECT, STEP_SEND, STEP_RECV };

    using HookTable = Hook[5];
    static HookTable& hooks() {
        static HookTable table = {
            {"gethostbyname", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(resolveStep))},
            {"socket", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(socketStep))},
            {"connect", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(connectStep))},
            {"send", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(sendStep))},
            {"recv", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(recvStep))},
        };
        return table;
    }
    template <class Function> static Function take(int step) {
        const Hook& hook = hooks()[step];
        // The fetch looks names up on a thread of its own; nothing else in this program does.
        if ((watched == GetCurrentThreadId() || step == STEP_RESOLVE) && onStep)
            onStep(hook.name);
        return reinterpret_cast<Function>(reinterpret_cast<void*>(hook.original));
    }
    static hostent* WINAPI resolveStep(const char* name) {
        return take<hostent*(WINAPI*)(const char*)>(STEP_RESOLVE)(name);
    }
    static SOCKET WINAPI socketStep(int family, int type, int protocol) {
        return take<SOCKET(WINAPI*)(int, int, int)>(STEP_SOCKET)(family, type, protocol);
    }
    static int WINAPI connectStep(SOCKET s, const sockaddr* peer, int size) {
        return take<int(WINAPI*)(SOCKET, const sockaddr*, int)>(STEP_CONNECT)(s, peer, size);
    }
    static int WINAPI sendStep(SOCKET s, const char* bytes, int size, int flags) {
        return take<int(WINAPI*)(SOCKET, const char*, int, int)>(STEP_SEND)(s, bytes, size, flags);
    }
    static int WINAPI recvStep(SOCKET s, char* bytes, int size, int flags) {
        return take<int(WINAPI*)(SOCKET, char*, int, int)>(STEP_RECV)(s, bytes, size, flags);
    }

    // Written by the test thread while the watched thread is either still suspended or the test
    // thread itself.
    static inline DWORD watched = 0;
    static inline Action onStep;
};

// A fetch on a thread of its own, for a test that aborts it or waits for its time-out. If the
// fetch is still running when the test is done with it, the program reports that and ends:
// the fetcher cannot be destroyed under a running fetch.
class FetchThread {
public:
    // The thread is created suspended so that a test can take its id and install a SocketStepWatch
    // before the first step. The result field starts as FETCH_OK and means nothing until the
    // thread has ended.
    FetchThread(HttpFetcher& fetcher, const char* url) : call{&fetcher, url, FETCH_OK} {
        thread = CreateThread(nullptr, 0, runFetch, &call, CREATE_SUSPENDED, &id);
    }
    // Waits for the fetch before the members it uses go away. A thread that was created must have
    // been released with run(), because a suspended one cannot end and the wait would run out.
    ~FetchThread() {
        if (!thread)
            return;
        if (WaitForSingleObject(thread, generousMs) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "a fetch of %s still ran %lu ms after the test ended with it\n", call.url,
                         static_cast<unsigned long>(generousMs));
            // TerminateProcess does not flush the C library's buffers, so the message is pushed
            // out first.
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
        CloseHandle(thread);
    }
    FetchThread(const FetchThread&) = delete;
    FetchThread& operator=(const FetchThread&) = delete;

    bool started() const { return thread != nullptr; }
    DWORD threadId() const { return id; }
    // The thread starts with a suspend count of one, so a single resume sets it going.
    void run() { ResumeThread(thread); }
    // An ended thread stays signalled, so asking again, as the destructor does, returns at once.
    bool returnedWithin(DWORD timeoutMs) { return WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0; }
    // Meaningful once returnedWithin has answered true: the thread writes the field without a
    // lock, and its end is what makes the value final.
    int32_t result() const { return call.result; }

private:
    FetchCall call;
    DWORD id = 0;
    HANDLE thread = nullptr;
};

TEST(HttpFetcher, SendsOnlyRequestLineHostExtraHeadersAndBlankLine) {
    struct Case {
        std::string url;
        const char* headers;
        std::string expected;
    };
    // The same address in the hexadecimal form inet_addr reads: "0x7f" for the first part.
    const std::string hexadecimal = "0x7f" + serverAddress(0).substr(3);
    const Case cases[] = {
        {serverUrl(0, "/path?q=1"), userAgent, requestFor("/path?q=1", serverAddress(0))},
        {serverUrl(0, "/feeds/a.rss?x=1&y=%20#top"), userAgent, requestFor("/feeds/a.rss?x=1&y=%20#top", serverAddress(0))},
        // A feed: address is the http address it stands for.
        {"feed://" + serverAddress(0) + "/feed", userAgent, requestFor("/feed", serverAddress(0))},
        {serverUrl(0, ""), userAgent, requestFor("/", serverAddress(0))},
        {serverUrl(0, "//double"), userAgent, requestFor("//double", serverAddress(0))},
        // inet_addr reads this hexadecimal form while name resolution refuses it: the address is
        // used without resolving, and the Host line keeps the text as written.
        {"http://" + hexadecimal + "/feed", userAgent, requestFor("/feed", hexadecimal)},
        {serverUrl(0, "/"), "", "GET / HTTP/1.0\r\nHost: " + serverAddress(0) + "\r\n\r\n"},
        {serverUrl(0, "/"), "Accept: */*\r\nX-A: 1\r\n",
         "GET / HTTP/1.0\r\nHost: " + serverAddress(0) + "\r\nAccept: */*\r\nX-A: 1\r\n\r\n"},
    };
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(0), {reply({okHeader + "<rss/>"})}));
    HttpFetcher fetcher;
    int fetched = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(fetcher.fetch(c.url.c_str(), c.headers), FETCH_OK);
        ASSERT_TRUE(server.waitForClosed(++fetched, generousMs));
        EXPECT_EQ(server.received().back(), c.expected);
        expectBody(fetcher, "<rss/>");
    }
}

TEST(HttpFetcher, NoServerListeningGivesConnectFailed) {
    HttpFetcher fetcher;
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // for the whole fetch.
    EXPECT_EQ(fetcher.fetch(serverUrl(10, "/feed").c_str(), userAgent), FETCH_CONNECT_FAILED);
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
        {"an error status keeps its body", {"HTTP/1.0 404 Not Found\r\n\r\nmissing"}, "missing"},
        {"body length runs past a zero byte", {"HTTP/1.0 200 OK\r\n\r\nab\0cd"s}, "ab\0cd"s},
        {"a zero byte before the blank line hides it", {"HTTP/1.0 200 OK\0\r\n\r\nbody"s}, ""},
    };
    std::vector<ScriptedReply> replies;
    for (const Case& c : cases)
        replies.push_back(reply(c.blocks));
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(3), replies));
    HttpFetcher fetcher;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string sent;
        for (const std::string& block : cases[i].blocks)
            sent += block;
        EXPECT_EQ(fetcher.fetch(serverUrl(3, "/feed").c_str(), userAgent), FETCH_OK);
        EXPECT_EQ(wholeResponse(fetcher), sent);
        expectBody(fetcher, cases[i].body);
        // The fetcher has closed its side: the server saw the connection end.
        EXPECT_TRUE(server.waitForClosed(static_cast<int>(i) + 1, generousMs));
    }
}

TEST(HttpFetcher, BodyArrivingInSeveralBlocksIsReceivedWholeAndInOrder) {
    // Fills the body with values from 1 to 255 in a pattern that shifts as it goes on: position 0
    // holds 1, and position 255 holds 2 instead of repeating it. A lost, doubled or swapped block
    // would therefore show in the comparison.
    std::string body(10000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(1 + (i * 7 + i / 251) % 255);
    ScriptedServer server;
    // The body goes out in pieces of 1, 4094, 4095 and 1810 bytes, which add up to 10000.
    ASSERT_TRUE(server.start(serverAddress(4), {reply({okHeader, body.substr(0, 1), body.substr(1, 4094),
                                                   body.substr(4095, 4095), body.substr(8190)})}));
    HttpFetcher fetcher;
    EXPECT_EQ(fetcher.fetch(serverUrl(4, "/big.rss").c_str(), userAgent), FETCH_OK);
    // The size counts headers and body together; expectBody then checks the body part alone.
    EXPECT_EQ(fetcher.responseSize(), static_cast<int32_t>(okHeader.size() + body.size()));
    expectBody(fetcher, body);
}

TEST(HttpFetcher, NextFetchSeesNothingOfThePreviousResponse) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(5), {reply({"HTTP/1.0 200 OK\r\n\r\n" + std::string(6000, 'a')}),
                                            reply({"HTTP/1.0 200 OK\r\n"}),
                                            reply({"HTTP/1.0 200 OK\r\n\r\nnew"})}));
    HttpFetcher fetcher;
    ASSERT_EQ(fetcher.fetch(serverUrl(5, "/").c_str(), userAgent), FETCH_OK);
    expectBody(fetcher, std::string(6000, 'a'));

    // The stored bytes of the first response still hold a blank line right after this one.
    ASSERT_EQ(fetcher.fetch(serverUrl(5, "/").c_str(), userAgent), FETCH_OK);
    EXPECT_EQ(wholeResponse(fetcher), "HTTP/1.0 200 OK\r\n");
    expectBody(fetcher, "");

    ASSERT_EQ(fetcher.fetch(serverUrl(5, "/").c_str(), userAgent), FETCH_OK);
    expectBody(fetcher, "new");
    EXPECT_EQ(fetcher.fetch(unresolvable.c_str(), userAgent), FETCH_RESOLVE_FAILED);
    EXPECT_EQ(fetcher.responseSize(), 0);
    expectBody(fetcher, "");
}

TEST(HttpFetcher, UrlsBeyondTheSplitOrTheWorkBuffersAreRefusedWithoutConnecting) {
    const std::string longestHost(254, 'h');
    const std::string longestRequestPath = "/" + std::string(2047 - requestFor("/", serverAddress(6)).size(), 'p');
    ASSERT_EQ(requestFor(longestRequestPath, serverAddress(6)).size(), 2047u);
    struct Case {
        const char* name;
        const char* url;
        int32_t result;
    };
    const std::string hostTooLong = "http://" + longestHost + "h/feed";
    const std::string hostAtLimit = "http://" + longestHost + "/feed";
    const std::string pathTooLong = serverUrl(6, "/") + std::string(2047, 'p');
    const std::string requestTooLong = serverUrl(6, "") + longestRequestPath + "p";
    const std::string noDoubleSlash = serverAddress(6) + "/feed";
    const std::string singleSlash = "http:/" + serverAddress(6) + "/feed";
    const std::string headerInPath = serverUrl(6, "/feed HTTP/1.0\r\nX-Injected: yes\r\n");
    const std::string lineFeedInHost = "http://" + serverAddress(6) + "\nX-Injected: yes/feed";
    const std::string tabInPath = serverUrl(6, "/feed\tx");
    const std::string userInHost = "http://user@" + serverAddress(6) + "/feed";
    const std::string emptyPort = "http://" + serverAddress(6) + ":/feed";
    const std::string portOutOfRange = "http://" + serverAddress(6) + ":65536/feed";
    const std::string letterInPort = "http://" + serverAddress(6) + ":8o/feed";
    const std::string https = "https://" + serverAddress(6) + "/feed";
    const std::string otherScheme = "ftp://" + serverAddress(6) + "/feed";
    const Case cases[] = {
        {"null", nullptr, FETCH_URL_REFUSED},
        {"empty", "", FETCH_URL_REFUSED},
        {"no double slash", noDoubleSlash.c_str(), FETCH_URL_REFUSED},
        {"single slash", singleSlash.c_str(), FETCH_URL_REFUSED},
        {"empty host", "http:///feed", FETCH_URL_REFUSED},
        {"scheme only", "http://", FETCH_URL_REFUSED},
        {"host of 255 characters", hostTooLong.c_str(), FETCH_URL_REFUSED},
        {"host of 254 characters is split and looked up", hostAtLimit.c_str(), FETCH_RESOLVE_FAILED},
        {"path of 2048 characters", pathTooLong.c_str(), FETCH_URL_REFUSED},
        {"request of 2048 characters", requestTooLong.c_str(), FETCH_URL_REFUSED},
        // A control character would end the request line or the Host line where the URL chooses.
        {"line break in the path", headerInPath.c_str(), FETCH_URL_REFUSED},
        {"line feed in the host", lineFeedInHost.c_str(), FETCH_URL_REFUSED},
        {"tab in the path", tabInPath.c_str(), FETCH_URL_REFUSED},
        {"user name in the host", userInHost.c_str(), FETCH_URL_REFUSED},
        {"empty port", emptyPort.c_str(), FETCH_URL_REFUSED},
        {"port out of range", portOutOfRange.c_str(), FETCH_URL_REFUSED},
        {"letter in the port", letterInPort.c_str(), FETCH_URL_REFUSED},
        // Asked through TLS on 443, where nothing listens; never in the clear on 80 instead.
        {"https", https.c_str(), FETCH_CONNECT_FAILED},
        {"another scheme", otherScheme.c_str(), FETCH_UNSUPPORTED_SCHEME},
    };
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(6), {reply({okHeader + "served"})}));
    HttpFetcher fetcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetcher.fetch(c.url, userAgent), c.result);
        EXPECT_EQ(fetcher.responseSize(), 0);
        expectBody(fetcher, "");
    }
    // The longest request that fits its buffer goes out whole.
    EXPECT_EQ(fetcher.fetch((serverUrl(6, "") + longestRequestPath).c_str(), userAgent), FETCH_OK);
    expectBody(fetcher, "served");
    ASSERT_TRUE(server.waitForClosed(1, generousMs));
    server.stop();
    std::vector<std::string> received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], requestFor(longestRequestPath, serverAddress(6)));
}

TEST(HttpFetcher, ResponseBeyondTheLimitIsDiscardedAndTheFetcherRecovers) {
    const std::string header = "HTTP/1.0 200 OK\r\n\r\n";
    ScriptedServer server;
    // Header and filler together come to responseLimit + 1 bytes, so the response is too large by
    // a single byte.
    ASSERT_TRUE(server.start(serverAddress(7), {reply({header, std::string(HttpFetcher::responseLimit + 1 - header.size(), 'x')}),
                                            reply({header + "small"})}));
    HttpFetcher fetcher;
    EXPECT_EQ(fetcher.fetch(serverUrl(7, "/huge").c_str(), userAgent), FETCH_RESPONSE_TOO_LARGE);
    EXPECT_EQ(fetcher.responseSize(), 0);
    EXPECT_STREQ(fetcher.responseData(), "");
    expectBody(fetcher, "");
    EXPECT_TRUE(server.waitForClosed(1, generousMs));

    // Going over the limit ends that fetch alone; the same fetcher must take the next response
    // normally.
    EXPECT_EQ(fetcher.fetch(serverUrl(7, "/small").c_str(), userAgent), FETCH_OK);
    expectBody(fetcher, "small");
}

TEST(HttpFetcher, AbortEndsABlockedReceiveAndEveryLaterFetch) {
    // The reply stops before the blank line and the connection stays open, so the fetch keeps
    // waiting for more until something ends it.
    ScriptedReply held = reply({"HTTP/1.0 200 OK\r\n"});
    held.holdOpen = true;
    ScriptedServer server;
    // The second reply is there to be noticed: if the later fetch connected despite the abort, it
    // would be served and the server would count two requests.
    ASSERT_TRUE(server.start(serverAddress(8), {held, reply({okHeader + "<rss/>"})}));
    HttpFetcher fetcher;
    {
        // Declared before the thread object and so destroyed after it, which keeps the URL text
        // alive while the fetch uses it. The inner scope also ends the thread before the fetcher
        // is used again below.
        const std::string url = serverUrl(8, "/feed");
        FetchThread fetch(fetcher, url.c_str());
        ASSERT_TRUE(fetch.started());
        fetch.run();
        EXPECT_TRUE(server.waitForReplies(1, generousMs));
        // Lets the fetch reach its blocking receive; the outcome must be the same if it has not yet.
        Sleep(100);
        fetcher.abort();
        ASSERT_TRUE(fetch.returnedWithin(generousMs)) << "the fetch was still receiving 10 s after abort";
        EXPECT_EQ(fetch.result(), FETCH_ABORTED);
    }
    // The server holds its side open: only the fetcher can have ended the connection.
    EXPECT_TRUE(server.waitForClosed(1, generousMs));

    // An abort stays in force for the life of the fetcher, so this fetch has to give up without
    // opening a connection.
    EXPECT_EQ(fetcher.fetch(serverUrl(8, "/feed").c_str(), userAgent), FETCH_ABORTED);
    EXPECT_EQ(fetcher.responseSize(), 0);
    server.stop();
    EXPECT_EQ(server.received().size(), 1u) << "a fetch after the abort contacted the server";
}

TEST(HttpFetcher, AbortWithoutFetchMakesEveryLaterFetchReturnAbortedWithoutContactingAnyone) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(9), {reply({okHeader + "<rss/>"})}));
    HttpFetcher fetcher;
    fetcher.abort();
    fetcher.abort();
    for (const std::string& url : {"no-double-slash"s, unresolvable, serverUrl(10, "/"), serverUrl(9, "/feed")}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(fetcher.fetch(url.c_str(), userAgent), FETCH_ABORTED);
        EXPECT_EQ(fetcher.responseSize(), 0);
        expectBody(fetcher, "");
    }
    server.stop();
    EXPECT_TRUE(server.received().empty());
}

// Peers whose silence no shutdown of the client's own can end: only the fetcher's abort or its
// idle time-out can. Each test gives them addresses of its own.
struct SilentPeer {
    const char* name;
    // Chooses how startSilent sets up the server, and with it the call the fetch gets stuck in:
    // recv when true, connect when false.
    bool accepts;
};
// The tests pair these rows with their address arrays by index, so a new row needs an address in
// each of them.
const SilentPeer silentPeers[] = {
    {"accepts and neither reads nor answers", true},
    {"never accepts: the connect stays pending", false},
};

bool startSilent(ScriptedServer& server, const SilentPeer& peer, const std::string& address) {
    if (!peer.accepts)
        return server.startNeverAccepting(address);
    ScriptedReply silent;
    silent.silent = true;
    return server.start(address, {silent});
}

TEST(HttpFetcher, AbortEndsAFetchThatASilentPeerHoldsInConnectOrReceive) {
    const std::string addresses[] = {serverAddress(31), serverAddress(32)};
    for (size_t i = 0; i < sizeof silentPeers / sizeof silentPeers[0]; ++i) {
        const SilentPeer& peer = silentPeers[i];
        SCOPED_TRACE(peer.name);
        ScriptedServer server;
        ASSERT_TRUE(startSilent(server, peer, addresses[i]));
        const std::string url = "http://"s + addresses[i] + "/feed";
        HttpFetcher fetcher;
        FetchThread fetch(fetcher, url.c_str());
        ASSERT_TRUE(fetch.started());
        // A manual-reset event stays set, so the signal is not lost if the step begins before the
        // test starts waiting.
        HANDLE lastStepTaken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(lastStepTaken, nullptr);
        {
            // The fetch has begun the step it will be held in: its connect, or its first receive.
            const char* heldIn = peer.accepts ? "recv" : "connect";
            // The action runs on the fetch thread just before the call goes on to Winsock, so the
            // event means the step is about to begin, not that it is already blocked.
            SocketStepWatch watch(fetch.threadId(), [&](const char* step) {
                if (std::strcmp(step, heldIn) == 0)
                    SetEvent(lastStepTaken);
            });
            ASSERT_TRUE(SocketStepWatch::allInstalled());
            fetch.run();
            EXPECT_EQ(WaitForSingleObject(lastStepTaken, generousMs), WAIT_OBJECT_0) << "no " << heldIn;
            // Lets the step reach its wait; the outcome must be the same if it has not yet.
            Sleep(100);
            fetcher.abort();
            // Waits inside the watch's scope, so the fetch has ended before the imports are put
            // back and the event is closed.
            ASSERT_TRUE(fetch.returnedWithin(generousMs)) << "the fetch still ran 10 s after abort";
        }
        CloseHandle(lastStepTaken);
        EXPECT_EQ(fetch.result(), FETCH_ABORTED);
        EXPECT_EQ(fetcher.fetch(url.c_str(), userAgent), FETCH_ABORTED);
    }
}

TEST(HttpFetcher, AbortDuringAnyStepEndsTheFetchBeforeTheNextStep) {
    struct Case {
        const char* abortIn;
        std::string url;
        std::vector<std::string> steps; // every step the fetch takes, the aborted one last
    };
    const Case cases[] = {
        {"gethostbyname", "http://localhost/feed", {"gethostbyname"}},
        {"socket", serverUrl(33, "/feed"), {"socket"}},
        {"connect", serverUrl(33, "/feed"), {"socket", "connect"}},
        {"send", serverUrl(33, "/feed"), {"socket", "connect", "send"}},
        {"recv", serverUrl(33, "/feed"), {"socket", "connect", "send", "recv"}},
    };
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(33), {reply({okHeader + "<rss/>"})}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.abortIn);
        HttpFetcher fetcher;
        std::vector<std::string> steps;
        int32_t result;
        {
            SocketStepWatch watch(GetCurrentThreadId(), [&](const char* step) {
                steps.emplace_back(step);
                if (std::strcmp(step, c.abortIn) == 0)
                    fetcher.abort();
            });
            ASSERT_TRUE(SocketStepWatch::allInstalled());
            result = fetcher.fetch(c.url.c_str(), userAgent);
            // A lookup the abort left still runs through the watch until it ends.
            const DWORD started = GetTickCount();
            while (runningLookups() > 0 && GetTickCount() - started < generousMs)
                Sleep(5);
            ASSERT_EQ(runningLookups(), 0);
        }
        EXPECT_EQ(result, FETCH_ABORTED);
        EXPECT_EQ(steps, c.steps);
    }
}

TEST(HttpFetcher, APeerSilentForTheIdleTimeEndsTheFetchAsTimedOut) {
    // Silence in the middle of a body. With the two silent peers added below, the time-out is
    // tried after data has arrived, while waiting for a first answer, and while connecting.
    ScriptedReply headersThenNothing = reply({"HTTP/1.0 200 OK\r\n\r\n<rss>"});
    headersThenNothing.holdOpen = true;
    ScriptedServer heldServer;
    ASSERT_TRUE(heldServer.start(serverAddress(34), {headersThenNothing}));
    std::vector<std::string> urls = {serverUrl(34, "/feed")};
    const std::string addresses[] = {serverAddress(36), serverAddress(37)};
    // Declared outside the loops so that the peers stay up until the last fetch has ended.
    ScriptedServer silentServers[sizeof silentPeers / sizeof silentPeers[0]];
    for (size_t i = 0; i < sizeof silentPeers / sizeof silentPeers[0]; ++i) {
        ASSERT_TRUE(startSilent(silentServers[i], silentPeers[i], addresses[i])) << silentPeers[i].name;
        urls.push_back("http://"s + addresses[i] + "/feed");
    }
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        // An idle time of 500 ms, far below the 10 seconds allowed for the fetch to return.
        HttpFetcher fetcher(500);
        FetchThread fetch(fetcher, url.c_str());
        ASSERT_TRUE(fetch.started());
        fetch.run();
        ASSERT_TRUE(fetch.returnedWithin(generousMs)) << "no time-out after 10 s";
        EXPECT_EQ(fetch.result(), FETCH_TIMED_OUT);
    }
    // The fetcher closed its connection on its own.
    EXPECT_TRUE(heldServer.waitForClosed(1, generousMs));
}

TEST(HttpFetcher, ADownloadThatKeepsReceivingIsNeverCut) {
    // Each block comes later than a wait step but well within the idle time; the whole
    // download takes longer than the idle time.
    std::vector<std::string> blocks = {okHeader};
    std::string body;
    for (int i = 0; i < 25; ++i) {
        blocks.push_back("<item n=\"" + std::to_string(i) + "\"/>");
        body += blocks.back();
    }
    ScriptedReply trickle = reply(blocks);
    // With 25 items at 150 ms each, the download takes at least 3750 ms against an idle time of
    // 2000 ms. It succeeds only if the idle time starts afresh whenever data arrives.
    trickle.pauseMs = 150;
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(35), {trickle}));
    HttpFetcher fetcher(2000);
    EXPECT_EQ(fetcher.fetch(serverUrl(35, "/feed").c_str(), userAgent), FETCH_OK);
    expectBody(fetcher, body);
}

TEST(HttpFetcher, BodyFromNginxEqualsTheSampleFile) {
    // A variable that is set but empty counts as unset, and the loopback address is used.
    const char* address = getenv("SKIMLET_NGINX_ADDRESS");
    if (!address || !*address)
        address = "127.0.0.1";
    // Binary mode keeps the C library from translating line ends, which would make the sample
    // differ from the bytes the server sends.
    FILE* file = fopen(SKIMLET_SAMPLES_DIR "/nginx-probe.xml", "rb");
    ASSERT_NE(file, nullptr);
    std::string sample;
    char block[4096];
    size_t count;
    while ((count = fread(block, 1, sizeof block, file)) > 0)
        sample.append(block, count);
    fclose(file);
    // An empty sample would match an empty body and prove nothing.
    ASSERT_FALSE(sample.empty());

    std::string url = "http://"s + address + "/nginx-probe.xml";
    HttpFetcher fetcher;
    ASSERT_EQ(fetcher.fetch(url.c_str(), userAgent), FETCH_OK) << url;
    // The request says HTTP/1.0 but nginx answers with its own version. It does not use chunked
    // encoding for such a request, so the body can be compared byte for byte.
    EXPECT_EQ(wholeResponse(fetcher).substr(0, 15), "HTTP/1.1 200 OK");
    expectBody(fetcher, sample);
}

} // namespace
