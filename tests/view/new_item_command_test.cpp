// The new-item command for the notification plugin, on its own.
#include "view/new_item_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Formats the command from a window handle, a caption and a title for a table of cases, then reads
// the result back out of a fixed-size buffer. Cases with an expected text are compared exactly.
// The two overlong ones leave it empty and are judged by length, opening text and closing quote. A
// filled guard area behind the buffer reveals a write past its end.
TEST(NewItemCommand, IsFormattedWithinItsBuffer) {
    const std::string prefix = "@Chimebox.addevent 1234 \"";
    const std::string longText(2000, 'x');
    struct Case {
        const char* name;
        uintptr_t window;
        std::string caption;
        std::string title;
        std::string expected; // empty: checked for its shape below
    } cases[] = {
        {"plain", 1234, "News", "Hello", "@Chimebox.addevent 1234 \"News: Hello\""},
        {"quotes become apostrophes", 1234, "The \"Daily\"", "Say \"hi\"\"",
         "@Chimebox.addevent 1234 \"The 'Daily': Say 'hi''\""},
        {"handle as unsigned decimal", 0xFFFFFFF0u, "A", "B", "@Chimebox.addevent 4294967280 \"A: B\""},
        {"empty texts", 1234, "", "", "@Chimebox.addevent 1234 \": \""},
        {"long title", 1234, "News", longText, ""},
        {"long caption", 1234, longText, "Hello", ""},
    };
    for (const Case& c : cases) {
        struct {
            char command[newItemCommandSize];
            char guard[64];
        } buffer;
        std::memset(&buffer, '#', sizeof buffer);
        formatNewItemCommand(buffer.command, reinterpret_cast<HWND>(c.window), c.caption.c_str(), c.title.c_str());
        EXPECT_EQ(std::string(buffer.guard, sizeof buffer.guard), std::string(sizeof buffer.guard, '#')) << c.name;
        // The search is bounded by the buffer, so an unterminated result fails here instead of
        // being read on into the guard.
        const char* end = static_cast<const char*>(std::memchr(buffer.command, '\0', sizeof buffer.command));
        ASSERT_NE(end, nullptr) << c.name;
        const std::string command(static_cast<const char*>(buffer.command), end);
        if (!c.expected.empty()) {
            EXPECT_EQ(command, c.expected) << c.name;
            continue;
        }
        // The 2000-character text alone exceeds this limit, so both bounds can hold only if the
        // text was cut.
        EXPECT_LE(command.size(), 1023u) << c.name;
        EXPECT_GT(command.size(), 1000u) << c.name << ": cut far shorter than the buffer";
        EXPECT_EQ(command.back(), '"') << c.name;
        // Twenty characters of the caption are enough: "News" is compared whole, the
        // 2000-character caption only by its start, since its end is cut.
        const std::string head = prefix + c.caption.substr(0, std::min<size_t>(c.caption.size(), 20));
        EXPECT_EQ(command.compare(0, head.size(), head), 0) << c.name << ": " << command.substr(0, 60);
    }
}

} // namespace
