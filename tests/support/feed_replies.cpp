// feed_replies.cpp — the documents and replies of feed_replies.h.
#include "tests/support/feed_replies.h"

namespace {
// Builds small RSS documents, wraps them in scripted HTTP replies, and reads back from a server's
// recorded bytes which paths were asked for.
const std::string okHeader = "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n";
} // namespace

// Texts go in unescaped, so a title can carry markup or an entity of its own.
std::string rssDocument(const std::string& channel, const std::vector<Item>& items) {
    std::string text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + channel +
                       "</title><link>http://example.org/" + channel + "</link><description>About " + channel +
                       "</description>";
    for (const Item& item : items) {
        text += "<item><title>" + item.title + "</title>";
        if (!item.link.empty())
            text += "<link>" + item.link + "</link>";
        text += "</item>";
    }
    return text + "</channel></rss>";
}

ScriptedReply served(const std::string& body) {
    ScriptedReply reply;
    reply.blocks = {okHeader + body};
    return reply;
}

ScriptedReply held() {
    ScriptedReply reply = served("<rss version=\"2.0\"><channel><title>Never");
    reply.holdOpen = true;
    return reply;
}

std::vector<std::string> requestedPaths(ScriptedServer& server) {
    std::vector<std::string> paths;
    for (const std::string& request : server.received()) {
        // For "GET /a HTTP/1.0" start is 4 and the next space is at 6, giving "/a". With no space,
        // npos + 1 wraps to 0 and the whole text is taken, so an empty request gives an empty
        // path.
        const size_t start = request.find(' ') + 1;
        paths.push_back(request.substr(start, request.find(' ', start) - start));
    }
    return paths;
}
