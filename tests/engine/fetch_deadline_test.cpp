// The fetch's overall deadline: a server that never falls silent for the idle time, or one that
// stays silent within a long idle time, ends the fetch once the deadline has passed; a download
// that ends before it is whole.
#include "engine/http_fetcher.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_addresses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD generousMs = 10000;
const char userAgent[] = "User-Agent: Skimlet@BB4Win\r\n";
const std::string okHeader = "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n";

std::string dripAddress() { return testAddress(TestProgram::name_lookup_test, 1); }

// The header, then one byte of the body at a time, each well within the idle time.
ScriptedReply drip(int bytes) {
    ScriptedReply reply;
    reply.blocks.push_back(okHeader);
    for (int i = 0; i < bytes; ++i)
        reply.blocks.push_back(std::string(1, static_cast<char>('a' + i % 26)));
    reply.pauseMs = 50;
    return reply;
}

ScriptedReply heldAfterHeader() {
    ScriptedReply reply;
    reply.blocks.push_back(okHeader + "<rss>");
    reply.holdOpen = true;
    return reply;
}

TEST(FetchDeadline, AFetchEndsAtItsDeadlineHoweverItKeepsReceiving) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        DWORD idleMs, deadlineMs;
        int32_t result;
        std::string body; // when the fetch succeeds
    };
    const std::string shortDrip = "abcdefghij";
    const Case cases[] = {
        // 200 bytes 50 ms apart take 10 s; the idle time never runs out.
        {"one byte at a time", drip(200), 1000, 1500, FETCH_DEADLINE_PASSED, ""},
        {"silent within a long idle time", heldAfterHeader(), HttpFetcher::defaultIdleTimeoutMs, 1500,
         FETCH_DEADLINE_PASSED, ""},
        {"idle time shorter than the deadline", heldAfterHeader(), 500, 60000, FETCH_TIMED_OUT, ""},
        {"a drip that ends before the deadline", drip(static_cast<int>(shortDrip.size())), 1000, 20000, FETCH_OK,
         shortDrip},
    };
    std::vector<ScriptedReply> replies;
    for (const Case& c : cases)
        replies.push_back(c.reply);
    ScriptedServer server;
    ASSERT_TRUE(server.start(dripAddress(), replies));
    const std::string url = "http://" + dripAddress() + "/feed.xml";
    int connections = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpFetcher fetcher(c.idleMs, c.deadlineMs);
        const DWORD started = GetTickCount();
        EXPECT_EQ(fetcher.fetch(url.c_str(), userAgent), c.result);
        const DWORD took = GetTickCount() - started;
        std::printf("%s: fetch ended after %lu ms (idle %lu, deadline %lu)\n", c.name, took, c.idleMs, c.deadlineMs);
        if (c.result == FETCH_DEADLINE_PASSED) {
            EXPECT_GE(took, c.deadlineMs);
            EXPECT_LT(took, c.deadlineMs + generousMs);
        }
        if (c.result == FETCH_OK) {
            int32_t length = 0;
            const char* body = fetcher.responseBody(&length);
            EXPECT_EQ(std::string(body, static_cast<size_t>(length)), c.body);
        }
        // The fetcher closed its connection: the server, still dripping or holding, saw it end.
        EXPECT_TRUE(server.waitForClosed(++connections, generousMs));
    }
}

} // namespace
