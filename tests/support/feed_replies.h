// feed_replies.h — RSS documents and the scripted replies that serve them, for tests of feed
// updates against a ScriptedServer.
#pragma once

// Winsock's header must come before windows.h.
#include "tests/support/scripted_server.h"

#include <string>
#include <vector>

struct Item {
    std::string title;
    std::string link; // empty: the item has no link element
};

// An RSS 2.0 document whose channel has the title channel, the link http://example.org/<channel>
// and the description "About <channel>".
std::string rssDocument(const std::string& channel, const std::vector<Item>& items);
// A 200 response with the body.
ScriptedReply served(const std::string& body);
// Headers and the start of a document, then nothing until the client gives up.
ScriptedReply held();
// The request paths a server received, in connection order.
std::vector<std::string> requestedPaths(ScriptedServer& server);
