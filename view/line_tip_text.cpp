// line_tip_text.cpp — the texts of the line tip.
#include "view/line_tip_text.h"

#include <windows.h>

#include <cstring>

namespace {

const char* const FAILURE_MARK = " - ERROR: ";

// Appends text up to TIP_TEXT_MAX bytes; a longer text is cut and marked. Control characters
// other than line breaks and tabs become blanks, so a feed cannot draw boxes into the tip.
void appendBounded(std::string& out, const char* text) {
    const size_t length = strnlen(text, TIP_TEXT_MAX + 1);
    const size_t kept = length > TIP_TEXT_MAX ? TIP_TEXT_MAX : length;
    for (size_t i = 0; i < kept; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 && c != '\n' && c != '\r' && c != '\t' ? ' ' : static_cast<char>(c);
    }
    if (length > kept)
        out += "...";
}

std::string localTime(uint64_t fileTime) {
    FILETIME utc = {static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    FILETIME local;
    SYSTEMTIME time;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time))
        return "?";
    char date[64] = {}, clock[64] = {};
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date) ||
        !GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock))
        return "?";
    return std::string(date) + " " + clock;
}

} // namespace

std::string itemTipText(const char* title, const char* description) {
    std::string out;
    appendBounded(out, title);
    if (*description) {
        if (!out.empty())
            out += "\r\n\r\n";
        appendBounded(out, description);
    }
    return out;
}

std::string failureOf(const Feed& feed) {
    // A failed update leaves the caption followed by the status text as the title.
    const size_t captionLength = std::strlen(feed.caption());
    const char* title = feed.title();
    if (std::strncmp(title, feed.caption(), captionLength) != 0)
        return std::string();
    const char* rest = title + captionLength;
    if (std::strncmp(rest, FAILURE_MARK, std::strlen(FAILURE_MARK)) != 0)
        return std::string();
    return rest + std::strlen(FAILURE_MARK);
}

std::string headerTipText(const Feed& feed) {
    std::string out;
    if (*feed.url())
        appendBounded(out, feed.url());
    else
        out += "(no address)";
    out += "\r\n";
    const std::string failure = failureOf(feed);
    if (!failure.empty()) {
        out += "Last update failed: ";
        appendBounded(out, failure.c_str());
    } else if (feed.lastStoredTime == 0) {
        out += "Not read yet";
    } else {
        out += std::to_string(feed.itemCount()) + (feed.itemCount() == 1 ? " item" : " items");
    }
    out += "\r\nLast read: ";
    out += feed.lastStoredTime ? localTime(feed.lastStoredTime) : std::string("never");
    return out;
}
