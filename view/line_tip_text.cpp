// line_tip_text.cpp — the texts of the line tip.
#include "view/line_tip_text.h"

#include "kit/bounded_format.h"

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

// The user's short date and time of a UTC file time; "?" when it cannot be shown.
void appendLocalTime(std::string& out, uint64_t fileTime) {
    FILETIME utc = {static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    FILETIME local;
    SYSTEMTIME time;
    char date[64], clock[64];
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time) ||
        !GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date) ||
        !GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock)) {
        out += '?';
        return;
    }
    out += date;
    out += ' ';
    out += clock;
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

const char* failureOf(const Feed& feed) {
    // A failed update leaves the caption followed by the status text as the title.
    const size_t captionLength = std::strlen(feed.caption());
    const char* title = feed.title();
    const size_t markLength = std::strlen(FAILURE_MARK);
    if (std::strncmp(title, feed.caption(), captionLength) != 0 ||
        std::strncmp(title + captionLength, FAILURE_MARK, markLength) != 0)
        return "";
    return title + captionLength + markLength;
}

std::string headerTipText(const Feed& feed) {
    std::string out;
    appendBounded(out, *feed.url() ? feed.url() : "(no address)");
    const char* failure = failureOf(feed);
    if (*failure) {
        out += "\r\nLast update failed: ";
        appendBounded(out, failure);
        if (!feed.failureReasons.empty()) {
            out += "\r\n";
            appendBounded(out, feed.failureReasons.c_str());
        }
    } else if (feed.lastStoredTime == 0) {
        out += "\r\nNot read yet";
    } else {
        char count[32];
        formatCut(count, sizeof count, "\r\n%d item%s", static_cast<int>(feed.itemCount()),
                  feed.itemCount() == 1 ? "" : "s");
        out += count;
    }
    out += "\r\nLast read: ";
    if (feed.lastStoredTime)
        appendLocalTime(out, feed.lastStoredTime);
    else
        out += "never";
    return out;
}
