// worst_bodies.h — feed bodies at the response limit that cost the reader the most for their
// size, for the tests and the benchmark that measure what reading them costs.
#pragma once

#include "repeated_text.h"

#include "engine/feed_document_reader.h"
#include "engine/http_fetcher.h"

#include <algorithm>
#include <string>

inline const char utf8Head[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>Cost</title>";
inline const char tail[] = "</channel></rss>";

// The most a body can be: the response limit less the shortest header block.
constexpr size_t largestBody = HttpFetcher::responseLimit - 4;

// The nodes of utf8Head: declaration, rss and its attribute, channel, title and its text.
constexpr int utf8HeadNodes = 6;

// `head`, then `unit` as often as the node bound and the size allow, then a comment that fills
// the body up to the response limit; `unitNodes` is what one unit adds to the tree.
inline std::string atTheLimit(const std::string& head, int headNodes, const std::string& unit, int unitNodes,
                              const std::string& close = "") {
    ++headNodes; // the comment
    const std::string end = close + tail;
    const size_t byNodes = static_cast<size_t>((maxDocumentNodes - headNodes) / unitNodes);
    const size_t bySize = (largestBody - head.size() - end.size() - 7) / unit.size();
    std::string body = head + repeat(unit, static_cast<int>(std::min(byNodes, bySize))) + "<!--";
    body.append(largestBody - body.size() - 3 - end.size(), 'c');
    return body + "-->" + end;
}

inline std::string attributeUnit() {
    std::string unit = "<item";
    for (int i = 0; i < maxElementAttributes; ++i)
        unit += " a" + std::to_string(i) + "=''";
    return unit + "/>";
}

// A body of atTheLimit as a server sends it, within the response limit: its status line takes
// its place from the comment that fills the body.
inline std::string answerAtTheLimit(std::string body) {
    const std::string header = "HTTP/1.0 200 OK\r\n\r\n";
    body.erase(body.rfind("<!--") + 4, header.size() - 4);
    return header + body;
}
