// opml_writer.cpp — writes the document as text; every value goes through one escape.
#include "tools/opml_writer.h"

#include "plugin_identity.h"

namespace {

// For a double-quoted attribute value. Tabs and line breaks are written as references, which
// keep them through attribute-value normalisation; other control characters cannot appear in
// XML 1.0 at all and become '?'.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        }
    }
    return out;
}

} // namespace

std::string opmlDocument(const std::vector<Subscription>& feeds) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<opml version=\"2.0\">\n"
                      "  <head>\n"
                      "    <title>" SKIMLET_NAME " feeds</title>\n"
                      "  </head>\n"
                      "  <body>\n";
    for (const Subscription& feed : feeds) {
        const std::string text = escaped(feed.caption.empty() ? feed.url : feed.caption);
        out += "    <outline type=\"rss\" text=\"" + text + "\" title=\"" + text + "\" xmlUrl=\"" +
               escaped(feed.url) + "\"/>\n";
    }
    out += "  </body>\n"
           "</opml>\n";
    return out;
}
