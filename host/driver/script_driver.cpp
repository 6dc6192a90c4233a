// script_driver.cpp — the script steps: input on the plugin window, menus, waiting, pictures
// and state. The steps run on the host's thread and pump messages whenever they wait.
#include "host/driver/script_driver.h"

#include "frame/host_interface.h"
#include "host/probes/drawn_text.h"
#include "host/probes/layered_capture.h"
#include "host/probes/plugin_input.h"
#include "host/probes/plugin_windows.h"
#include "host/probes/png_writer.h"
#include "host/probes/window_picture.h"
#include "host/shell/call_records.h"
#include "host/shell/host_menu.h"
#include "host/shell/message_routes.h"
#include "host/shell/notification_standin.h"
#include "host/shell/slit_window.h"
#include "kit/owners.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace devhost {
namespace {

// Time for the plugin to handle what a step sent it, and for what that caused in turn.
const DWORD SETTLE_MS = 50;

// Both forms of the arguments are kept: steps that take text or a path need the blanks as written,
// steps that take numbers and modifiers need single words.
struct Step {
    std::string name;
    std::string rest; // the line after the step name and one blank
    std::vector<std::string> words;
};

// The line must hold something other than blanks and tabs, which runScript checks first; with
// nothing found, substr would throw. "click 10 20 ctrl" gives the name "click", the rest "10 20
// ctrl" and the words "10", "20" and "ctrl".
Step parseStep(const std::string& line) {
    Step step;
    size_t start = line.find_first_not_of(" \t");
    size_t nameEnd = line.find_first_of(" \t", start);
    step.name = line.substr(start, nameEnd == std::string::npos ? std::string::npos : nameEnd - start);
    // One separator is skipped and no more, so further blanks belong to the text: "echo" followed
    // by two blanks and "a" prints a blank and "a".
    if (nameEnd != std::string::npos)
        step.rest = line.substr(nameEnd + 1);
    std::istringstream words(step.rest);
    std::string word;
    while (words >> word)
        step.words.push_back(word);
    return step;
}

// The whole text has to be a decimal number: "12" and "-5" pass, "12x" does not. On false the
// value is left alone, so a caller's default survives. Negative numbers are accepted here, and a
// step that cannot use them refuses them itself.
bool toInt(const std::string& text, int& value) {
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    // An empty text leaves end at its terminating zero just as a full number does, so it needs its
    // own test.
    if (text.empty() || *end != '\0')
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// "MS REST": a time-out in milliseconds, one blank, then the rest of the line as it stands.
bool timeoutAndText(const Step& step, int& milliseconds, std::string& text) {
    // "3000 Hello world" gives 3000 and "Hello world". Only a blank separates here, not a tab, and
    // a second blank would become the first character of the text.
    size_t blank = step.rest.find(' ');
    if (blank == std::string::npos || !toInt(step.rest.substr(0, blank), milliseconds) || milliseconds < 0)
        return false;
    text = step.rest.substr(blank + 1);
    // Carriage returns at the end are line-ending remains and go; trailing blanks stay, as they
    // may be part of the text or path.
    while (!text.empty() && text.back() == '\r')
        text.pop_back();
    return !text.empty();
}

// Compares with the full text of a drawing call: waiting for "News" is not met by a drawn "News
// (3)".
bool latestPictureShows(const std::string& text) {
    for (const DrawnText& drawn : drawnTexts()) {
        if (drawn.text == text)
            return true;
    }
    return false;
}

// Reads "X Y" from words[first], then any of "ctrl" and "alt" after them.
bool pointAndModifiers(const Step& step, size_t first, POINT& point, Modifiers& modifiers, std::string& error) {
    int x, y;
    // The size is tested first, so that the two words exist before they are read.
    if (step.words.size() < first + 2 || !toInt(step.words[first], x) || !toInt(step.words[first + 1], y)) {
        error = "expects a client point X Y";
        return false;
    }
    point = {x, y};
    // Modifiers are only switched on here, in any order and with repeats allowed; the ones not
    // named keep the value the caller passed in.
    for (size_t i = first + 2; i < step.words.size(); ++i) {
        if (step.words[i] == "ctrl") {
            modifiers.ctrl = true;
        } else if (step.words[i] == "alt") {
            modifiers.alt = true;
        } else {
            error = "unknown modifier \"" + step.words[i] + "\"";
            return false;
        }
    }
    return true;
}

// Fails with its own error when there is no window; otherwise the answer and the error are those
// of captureWindow.
bool pictureOfPlugin(Picture& picture, std::string& error) {
    HWND window = pluginWindow();
    if (!window) {
        error = "no plugin window";
        return false;
    }
    return captureWindow(window, picture, error);
}

// A text in one line of output: line breaks, tabs and backslashes written as \n, \r, \t, \\.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // The backslash itself is doubled so that the output stays unambiguous: a line break
        // prints as \n, while a backslash followed by the letter n prints as \\n.
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

// LoadCursorA without a module answers the system's shared cursor, the same handle on each call,
// so comparing handles identifies the shape and nothing has to be freed. A cursor that is none of
// the listed shapes is "other"; a null one is "none".
const char* cursorName(HCURSOR cursor) {
    const struct {
        LPCSTR id;
        const char* name;
    } known[] = {{IDC_HAND, "hand"}, {IDC_ARROW, "arrow"}, {IDC_IBEAM, "ibeam"}, {IDC_WAIT, "wait"},
                 {IDC_SIZENWSE, "size"}, {IDC_SIZEALL, "move"}};
    for (const auto& shape : known) {
        if (cursor == LoadCursorA(nullptr, shape.id))
            return shape.name;
    }
    return cursor ? "other" : "none";
}

// The "captured" line is printed only after the file was written, so whoever reads the output can
// take it as the sign that the picture is there.
bool writePicture(const std::string& path, const Picture& picture, std::string& error) {
    if (!writePng(path, picture)) {
        error = "cannot write " + path;
        return false;
    }
    std::printf("captured %dx%d %s\n", picture.width, picture.height, path.c_str());
    return true;
}

// The file a capture step writes: the rest of the line, without trailing blanks.
bool outputPath(const Step& step, std::string& path, std::string& error) {
    // Blanks inside the name stay, so a path such as "my pictures\a.png" needs no quotes; quotes
    // would become part of the name.
    path = step.rest;
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t' || path.back() == '\r'))
        path.pop_back();
    if (path.empty())
        error = "expects a file name";
    return !path.empty();
}

// The sizes are compared as well as the bytes: a picture of 2 by 8 and one of 4 by 4 pixels have
// the same number of bytes and, in a single colour, the same content.
bool samePicture(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

// Declared ahead because the parts need each other: the table's entries point to methods of
// Script, and Script::run walks the table.
class Script;
using StepHandler = bool (Script::*)(const Step& step, std::string& error);

// One script step: its name, what follows it in the usage text, what it does, its handler.
struct StepEntry {
    // Compared exactly with the first word of a line, letter case included.
    const char* name;
    // Empty, never null, for a step without arguments: printScriptSteps looks at the first
    // character.
    const char* arguments;
    const char* summary;
    // Several entries may share a handler, which then tells them apart by step.name, as mouse
    // does.
    StepHandler handler;
};
// Only declared here, so that run can use the table inside the class; the definition has to follow
// the class, because it takes the addresses of its methods.
extern const StepEntry STEPS[];
extern const size_t STEP_COUNT;

// Runs single steps. All handlers keep one contract: true when the step did its work, false with a
// text in error, which runScript prints. What lasts from one step to the next in this object is
// the plugin list and the quit flag; windows, menus and logs are asked for anew in each step.
class Script {
public:
    // Keeps a reference to the caller's list, which therefore has to outlive the script.
    explicit Script(std::vector<Plugin>& loaded) : plugins(loaded) {}

    // False with error when the step failed.
    bool run(const Step& step, std::string& error) {
        // The first entry with the name wins, so a second entry of the same name further down
        // would never be reached.
        for (size_t i = 0; i < STEP_COUNT; ++i) {
            if (step.name == STEPS[i].name)
                return (this->*STEPS[i].handler)(step, error);
        }
        error = "unknown step";
        return false;
    }

    bool quitting() const { return quit; }

    // The rest of the line goes out as typed, inner and trailing blanks included; an empty one is
    // refused by broadcastText.
    bool broadcastRest(const Step& step, std::string& error) { return broadcastText(step.rest, error); }
    bool showPlugins(const Step&, std::string& error) { return broadcastText("@BBShowPlugins", error); }
    bool hidePlugins(const Step&, std::string& error) { return broadcastText("@BBHidePlugins", error); }

    // Pumps afterwards so that the plugin has worked through the change before the next step looks
    // at it.
    bool reloadStyleStep(const Step&, std::string&) {
        reloadStyle();
        pumpMessagesFor(SETTLE_MS);
        return true;
    }

    bool echo(const Step& step, std::string&) {
        std::printf("%s\n", step.rest.c_str());
        return true;
    }

    // The plugins stay in the list after stopping. The step fails when at least one answered zero
    // or less, and its message gives their number.
    bool stop(const Step&, std::string& error) {
        int failed = stopPlugins(plugins);
        if (failed)
            error = std::to_string(failed) + " plugin(s) did not stop cleanly";
        return failed == 0;
    }

    // Only sets the flag: runScript looks at it before it reads the next line, so the rest of the
    // input stays unread.
    bool quitStep(const Step&, std::string&) {
        quit = true;
        return true;
    }

    // Looks the window up anew for each step rather than keeping a handle, as the window may have
    // gone since the last step. Null comes with the error already set, so callers just return
    // false.
    HWND target(std::string& error) {
        HWND window = pluginWindow();
        if (!window)
            error = "no plugin window";
        return window;
    }

    // Shared by the free broadcast and the two fixed ones. An empty text is refused before
    // anything is sent, and the pumping gives the plugin time to act on the message.
    bool broadcastText(const std::string& text, std::string& error) {
        if (text.empty()) {
            error = "expects the text to broadcast";
            return false;
        }
        broadcast(text.c_str());
        pumpMessagesFor(SETTLE_MS);
        return true;
    }

    // Serves five steps of the table, which differ in the action alone.
    bool mouse(const Step& step, std::string& error) {
        HWND window = target(error);
        POINT point;
        Modifiers modifiers;
        // The window is tested first: without one the point is not parsed, and the error stays "no
        // plugin window".
        if (!window || !pointAndModifiers(step, 0, point, modifiers, error))
            return false;
        const std::string& name = step.name;
        // The last branch takes any name not listed, which today is "up" alone. Another table
        // entry sent to this handler would act as a button release unless it gets a branch of its
        // own.
        MouseAction action = name == "click"      ? MouseAction::Click
                             : name == "dblclick" ? MouseAction::DoubleClick
                             : name == "rclick"   ? MouseAction::RightClick
                             : name == "down"     ? MouseAction::Press
                                                  : MouseAction::Release;
        mouseInput(window, action, point, modifiers);
        return true;
    }

    // The words after the direction may come in either order: "wheel down 3 ctrl" and "wheel down
    // ctrl 3" both turn three notches down with Ctrl held.
    bool wheel(const Step& step, std::string& error) {
        HWND window = target(error);
        if (!window)
            return false;
        if (step.words.empty() || (step.words[0] != "up" && step.words[0] != "down")) {
            error = "expects up or down";
            return false;
        }
        // Stays 1 when no count is given.
        int notches = 1;
        Modifiers modifiers;
        for (size_t i = 1; i < step.words.size(); ++i) {
            if (step.words[i] == "ctrl") {
                modifiers.ctrl = true;
            } else if (!toInt(step.words[i], notches) || notches < 1) {
                error = "expects a positive count or ctrl";
                return false;
            }
        }
        // The sign carries the direction, positive for up, as in the wheel messages of Windows;
        // that is why a negative count is refused above instead of turning the direction round.
        wheelInput(window, step.words[0] == "up" ? notches : -notches, modifiers);
        return true;
    }

    // Needs Ctrl or Alt because the frame starts a move or a resize only while one of the two is
    // down; a plain press merely redraws.
    bool drag(const Step& step, std::string& error) {
        HWND window = target(error);
        POINT from;
        Modifiers modifiers;
        int toX, toY;
        if (!window)
            return false;
        // Five words at least: the four numbers and a modifier. What the fifth word says is
        // checked by pointAndModifiers below.
        if (step.words.size() < 5 || !toInt(step.words[2], toX) || !toInt(step.words[3], toY)) {
            error = "expects X1 Y1 X2 Y2 and ctrl or alt";
            return false;
        }
        // Takes X2 and Y2 out of a copy so that the common parser can read the rest: "10 10 60 40
        // ctrl" becomes "10 10 ctrl", while toX and toY already hold 60 and 40.
        Step shifted = step;
        shifted.words.erase(shifted.words.begin() + 2, shifted.words.begin() + 4);
        if (!pointAndModifiers(shifted, 0, from, modifiers, error))
            return false;
        dragInput(window, from, POINT{toX, toY}, modifiers);
        return true;
    }

    // Accepts one key name and then Ctrl alone; "alt" is reported as an unknown modifier here,
    // unlike in the mouse steps.
    bool keyPress(const Step& step, std::string& error) {
        HWND window = target(error);
        WORD key;
        if (!window)
            return false;
        // The key has no value until keyFromName succeeds, and a failure leaves the method before
        // it is used.
        if (step.words.empty() || !keyFromName(step.words[0], key)) {
            error = "expects a key name";
            return false;
        }
        Modifiers modifiers;
        for (size_t i = 1; i < step.words.size(); ++i) {
            if (step.words[i] != "ctrl") {
                error = "unknown modifier \"" + step.words[i] + "\"";
                return false;
            }
            modifiers.ctrl = true;
        }
        keyInput(window, key, modifiers);
        return true;
    }

    bool openMenu(const Step& step, std::string& error) {
        HWND window = target(error);
        if (!window)
            return false;
        RECT client;
        GetClientRect(window, &client);
        // A client rectangle starts at 0, 0, so half of right and bottom is the centre: 200 by 100
        // pixels give 100, 50.
        POINT point = {client.right / 2, client.bottom / 2};
        Modifiers modifiers;
        // Without words the centre stands; with words the given point replaces it, and a faulty
        // point fails the step before anything is clicked.
        if (!step.words.empty() && !pointAndModifiers(step, 0, point, modifiers, error))
            return false;
        // The count tells a new menu from an old one. The text of an earlier menu may still be
        // there, and without this comparison a click that opened nothing would print it as if it
        // were the answer.
        int before = menusShown();
        mouseInput(window, MouseAction::RightClick, point, modifiers);
        if (menusShown() == before) {
            error = "the plugin showed no menu";
            return false;
        }
        return printMenu(step, error);
    }

    // Also ends the "menu" step, so both print in the same form. The text goes out through fputs,
    // so a percent sign in a title is not taken for a format.
    bool printMenu(const Step&, std::string& error) {
        std::string tree = lastMenuTree();
        if (tree.empty()) {
            error = "no menu has been shown";
            return false;
        }
        std::fputs(tree.c_str(), stdout);
        return true;
    }

    // "Size > Width = 200" is split into the path "Size > Width " and the value "200". The first
    // equals sign divides, so a value may contain further ones, but a title with one cannot be
    // named.
    bool choose(const Step& step, std::string& error) {
        std::string path = step.rest;
        std::string value;
        bool hasValue = false;
        size_t equals = path.find('=');
        if (equals != std::string::npos) {
            value = path.substr(equals + 1);
            if (!value.empty() && value[0] == ' ')
                value.erase(0, 1); // the blank after "=" separates; the rest is the value as given
            path.erase(equals);
            hasValue = true;
        }
        // A null value means that none was given, which differs from an empty one: a path ending
        // in "=" passes an empty text.
        if (!chooseMenuPath(splitMenuPath(path), hasValue ? value.c_str() : nullptr, error))
            return false;
        pumpMessagesFor(SETTLE_MS);
        return true;
    }

    // Messages are handled during the wait, so the plugin's timers and painting go on; a plain
    // sleep on this thread would stop them.
    bool waitTime(const Step& step, std::string& error) {
        int milliseconds;
        if (step.words.size() != 1 || !toInt(step.words[0], milliseconds) || milliseconds < 0) {
            error = "expects milliseconds";
            return false;
        }
        pumpMessagesFor(static_cast<DWORD>(milliseconds));
        return true;
    }

    // The count is that of the whole log, not of lines added since the step began. "wait-log 3"
    // returns at once when three or more lines are already there.
    bool waitLog(const Step& step, std::string& error) {
        int count, timeout = 10000;
        if (step.words.empty() || !toInt(step.words[0], count) ||
            (step.words.size() > 1 && !toInt(step.words[1], timeout))) {
            error = "expects a line count and optionally a time-out in milliseconds";
            return false;
        }
        auto enough = [count] { return notificationLines().size() >= static_cast<size_t>(count); };
        if (!pumpMessagesUntil(enough, static_cast<DWORD>(timeout))) {
            // The size is read again after the time-out, so the message gives what the log holds
            // at that moment.
            error = "the notification log has " + std::to_string(notificationLines().size()) + " line(s), not " +
                    std::to_string(count);
            return false;
        }
        return true;
    }

    // Waits until the picture has stayed equal for the quiet time. With the default 500 ms and a
    // last change seen 200 ms after the start, it returns at the first look at or after 700 ms.
    bool waitStill(const Step& step, std::string& error) {
        int quiet = 500, timeout = 10000;
        if ((!step.words.empty() && !toInt(step.words[0], quiet)) ||
            (step.words.size() > 1 && !toInt(step.words[1], timeout))) {
            error = "expects a quiet time and a time-out in milliseconds";
            return false;
        }
        // The first picture is the one to compare with; the quiet time counts from here when
        // nothing changes at all.
        Picture last;
        if (!pictureOfPlugin(last, error))
            return false;
        DWORD start = GetTickCount(), stillSince = start;
        for (;;) {
            // Looks at intervals of about 50 ms, so a change that comes and goes between two looks
            // is not noticed.
            pumpMessagesFor(50);
            Picture now;
            if (!pictureOfPlugin(now, error))
                return false;
            DWORD time = GetTickCount();
            // A change makes the new picture the reference and starts the quiet time over.
            if (!samePicture(now, last)) {
                last = now;
                stillSince = time;
            } else if (time - stillSince >= static_cast<DWORD>(quiet)) {
                return true;
            }
            // The time-out covers the whole step, quiet time included, so a time-out shorter than
            // the quiet time fails even on a still picture. Quiet is tested first and wins when
            // both are reached in the same round. The unsigned subtraction stays right when the
            // tick count wraps round to 0: from 0xFFFFFFF0 to 0x10 it gives 32.
            if (time - start >= static_cast<DWORD>(timeout)) {
                error = "the picture kept changing";
                return false;
            }
        }
    }

    // Pumping paints what is pending, so each check sees the picture the plugin would show now.
    bool waitText(const Step& step, std::string& error) {
        int timeout;
        std::string text;
        if (!timeoutAndText(step, timeout, text)) {
            error = "expects a time-out in milliseconds and the text";
            return false;
        }
        // The lambda holds text by reference, which is sound because the pumping ends before this
        // method returns.
        if (!pumpMessagesUntil([&text] { return latestPictureShows(text); }, static_cast<DWORD>(timeout))) {
            error = "the picture shows no text \"" + text + "\"";
            return false;
        }
        return true;
    }

    // The path is the rest of the line and may contain blanks. An existing directory counts too,
    // and existence does not say that the writer has finished with the file.
    bool waitFile(const Step& step, std::string& error) {
        int timeout;
        std::string path;
        if (!timeoutAndText(step, timeout, path)) {
            error = "expects a time-out in milliseconds and the file's path";
            return false;
        }
        auto exists = [&path] { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
        if (!pumpMessagesUntil(exists, static_cast<DWORD>(timeout))) {
            error = "no file " + path;
            return false;
        }
        return true;
    }

    bool printTexts(const Step&, std::string& error) {
        if (!target(error))
            return false;
        // Lets pending painting happen first, so the list belongs to the current picture and not
        // to the one before it.
        pumpMessages();
        for (const DrawnText& drawn : drawnTexts()) {
            // Two texts per line: the one handed to the drawing call and the part of it that
            // shows, which differ when the text was shortened to fit.
            std::printf("text format=0x%x left=%ld top=%ld \"%s\" shown \"%s\"\n", drawn.format, drawn.rect.left,
                        drawn.rect.top, drawn.text.c_str(), drawn.shown.c_str());
        }
        return true;
    }

    // The handle as the plugin writes it into its commands: an unsigned decimal number.
    bool printWindow(const Step&, std::string& error) {
        HWND window = target(error);
        if (!window)
            return false;
        // Window handles carry no more than 32 significant bits, so the 32-bit unsigned long of
        // Windows loses nothing; going through uintptr_t keeps the conversion valid where pointers
        // are wider.
        std::printf("window %lu\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
        return true;
    }

    bool capture(const Step& step, std::string& error) {
        std::string path;
        Picture picture;
        // The order matters: a missing file name fails before the window is captured, and a failed
        // capture writes no file.
        return outputPath(step, path, error) && pictureOfPlugin(picture, error) && writePicture(path, picture, error);
    }

    bool hover(const Step& step, std::string& error) {
        HWND window = target(error);
        POINT point;
        Modifiers modifiers;
        if (!window || !pointAndModifiers(step, 0, point, modifiers, error))
            return false;
        // The common parser accepts modifiers, so they are refused here rather than silently
        // ignored.
        if (modifiers.ctrl || modifiers.alt) {
            error = "takes no modifiers";
            return false;
        }
        hoverInput(window, point);
        return true;
    }

    bool leave(const Step&, std::string& error) {
        // Only makes sure that there is a plugin window to leave; the handle itself is not needed.
        if (!target(error))
            return false;
        leaveInput();
        return true;
    }

    // The cursor the plugin set for the pointer's place, as the pointer's thread has it now.
    bool printCursor(const Step&, std::string& error) {
        if (!target(error))
            return false;
        std::printf("cursor %s\n", cursorName(GetCursor()));
        return true;
    }

    // Also once the plugins have stopped, to show that nothing of theirs is left.
    bool printPopups(const Step&, std::string&) {
        pumpMessages();
        for (const OtherWindow& other : otherPluginWindows(pluginWindow())) {
            // oneLine keeps a tip of several lines on one line of output, so a reader can go
            // through the output line by line.
            std::printf("popup class=\"%s\" visible=%d x=%ld y=%ld width=%ld height=%ld text=\"%s\"\n",
                        other.className.c_str(), other.visible ? 1 : 0, other.rect.left, other.rect.top,
                        other.rect.right - other.rect.left, other.rect.bottom - other.rect.top,
                        oneLine(other.text).c_str());
            // What the window drew follows indented under its own line, which shows to which
            // window it belongs.
            for (const DrawnText& drawn : drawnTextsOfWindow(other.window))
                std::printf("  drawn format=0x%x left=%ld top=%ld \"%s\"\n", drawn.format, drawn.rect.left,
                            drawn.rect.top, oneLine(drawn.shown).c_str());
        }
        return true;
    }

    bool waitPopup(const Step& step, std::string& error) {
        HWND window = target(error);
        int timeout;
        if (!window)
            return false;
        // Exactly two words, and a time-out of 0 or more; anything else is reported before waiting
        // starts.
        if (step.words.size() != 2 || !toInt(step.words[0], timeout) || timeout < 0 ||
            (step.words[1] != "shown" && step.words[1] != "hidden")) {
            error = "expects a time-out in milliseconds and shown or hidden";
            return false;
        }
        const bool wanted = step.words[1] == "shown";
        // One condition serves both words. "hidden" is met at once when no other window is shown
        // yet, so a script that checks a tip's disappearance has to wait for "shown" first.
        auto reached = [window, wanted] { return (visibleOtherWindow(window) != nullptr) == wanted; };
        if (!pumpMessagesUntil(reached, static_cast<DWORD>(timeout))) {
            error = wanted ? "no other window of the plugin appeared" : "another window of the plugin stayed";
            return false;
        }
        return true;
    }

    bool capturePopup(const Step& step, std::string& error) {
        HWND window = target(error);
        std::string path;
        // Both the window and the file name are settled before the popup is looked for, so a
        // faulty line is reported as such even when no popup is shown.
        if (!window || !outputPath(step, path, error))
            return false;
        HWND popup = visibleOtherWindow(window);
        if (!popup) {
            error = "no other window of the plugin is shown";
            return false;
        }
        Picture picture;
        return captureWindow(popup, picture, error) && writePicture(path, picture, error);
    }

    // The screen around the plugin window and its shown other windows, as a person sees them.
    bool captureScreen(const Step& step, std::string& error) {
        HWND window = target(error);
        std::string path;
        if (!window || !outputPath(step, path, error))
            return false;
        // Gives pending painting the chance to reach the screen, since the pixels are read from
        // there and not from the windows.
        pumpMessages();
        RECT area;
        GetWindowRect(window, &area);
        // Widens the area to take in the shown windows; a hidden one would add a stretch of screen
        // where nothing of the plugin is to be seen.
        for (const OtherWindow& other : otherPluginWindows(window)) {
            if (other.visible)
                UnionRect(&area, &area, &other.rect);
        }
        const int margin = 8;
        // Adds 8 pixels on each side: a window from 100 to 300 is captured from 92 to 308.
        InflateRect(&area, margin, margin);
        RECT screenRect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // Cuts the area to the primary screen, which begins at 0, 0. A window at its left edge
        // would otherwise ask for pixels from -8 on.
        IntersectRect(&area, &area, &screenRect);
        Picture picture;
        // The temporary WindowDC lives until the end of this full statement, so the device context
        // is still held while copyPixels reads from it.
        const bool copied = copyPixels(WindowDC().get(), area.left, area.top, area.right - area.left,
                                       area.bottom - area.top, picture);
        if (!copied) {
            error = "cannot read the screen";
            return false;
        }
        return writePicture(path, picture, error);
    }

    bool printState(const Step&, std::string& error) {
        HWND window = target(error);
        if (!window)
            return false;
        RECT rect;
        GetWindowRect(window, &rect);
        HWND parent = GetParent(window);
        // Starts as screen coordinates, the right ones for a window that is not a child.
        POINT position = {rect.left, rect.top};
        // GetParent also answers the owner of a popup window, hence the test for WS_CHILD. For a
        // real child, as when docked, the position is given within its parent's client area, so it
        // does not depend on where the parent stands.
        if (parent && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
            ScreenToClient(parent, &position);
        LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
        LayeredUpdate update;
        bool layered = lastLayeredUpdate(window, update);
        std::printf("state x=%ld y=%ld width=%ld height=%ld visible=%d exstyle=0x%08lx topmost=%d docked=%d "
                    "sticky=%d\n",
                    position.x, position.y, rect.right - rect.left, rect.bottom - rect.top,
                    IsWindowVisible(window) ? 1 : 0, static_cast<unsigned long>(exStyle),
                    (exStyle & WS_EX_TOPMOST) ? 1 : 0, isDocked(window) ? 1 : 0, isSticky(window) ? 1 : 0);
        // The second line appears only when a layered update was recorded for this window, so its
        // absence is information too. An alpha of -1 means the update came without a blend, as in
        // colour-key mode; 0 would be a real, fully transparent value.
        if (layered) {
            std::printf("layered updates=%d flags=0x%lx key=#%02x%02x%02x alpha=%d succeeded=%d\n", update.calls,
                        static_cast<unsigned long>(update.flags), GetRValue(update.colorKey),
                        GetGValue(update.colorKey), GetBValue(update.colorKey),
                        update.hadBlend ? update.blend.SourceConstantAlpha : -1, update.succeeded ? 1 : 0);
        }
        return true;
    }

    // Windows are numbered in the order they first reached the slit; handles differ per run.
    bool printSlit(const Step&, std::string&) {
        // Holds each window once, and its place plus one is the number printed: messages from A, B
        // and A again give windows 1, 2 and 1.
        std::vector<HWND> seen;
        for (const SlitRecord& record : slitRecords()) {
            auto found = std::find(seen.begin(), seen.end(), record.window);
            // Insertion may move the vector's storage, so the iterator it answers replaces the old
            // one, which is no longer valid.
            if (found == seen.end())
                found = seen.insert(seen.end(), record.window);
            // A message that is neither add nor remove is printed as "update".
            const char* kind = record.message == SLIT_MSG_ADD      ? "add"
                               : record.message == SLIT_MSG_REMOVE ? "remove"
                                                                   : "update";
            std::printf("slit %s window %d%s\n", kind, static_cast<int>(found - seen.begin()) + 1,
                        record.window == pluginWindow() ? " (plugin window)" : "");
        }
        return true;
    }

    // An empty log prints nothing and still counts as success.
    bool printLog(const Step&, std::string&) {
        for (const std::string& line : notificationLines())
            std::printf("log %s\n", line.c_str());
        return true;
    }

    // The two messages are listed separately, so a window registered for both appears twice, once
    // under each.
    bool printRegistrations(const Step&, std::string&) {
        HWND plugin = pluginWindow();
        for (HWND window : windowsRegisteredFor(HOST_MSG_BROADCAST))
            std::printf("registered broadcast %s\n", window == plugin ? "plugin" : "other");
        for (HWND window : windowsRegisteredFor(HOST_MSG_RECONFIGURE))
            std::printf("registered reconfigure %s\n", window == plugin ? "plugin" : "other");
        return true;
    }

private:
    // The caller's list, the same one that stopPlugins goes through.
    std::vector<Plugin>& plugins;
    // Set by the "quit" step and never cleared.
    bool quit = false;
};

// The one place where steps are defined: run finds handlers here and printScriptSteps prints the
// usage text from it, in this order. A new step needs a method with the handler's signature and an
// entry; the count below follows by itself. Defaults named in the summaries are plain text and
// have to be kept equal to those in the handlers.
const StepEntry STEPS[] = {
    {"broadcast", "TEXT", "send TEXT as HOST_MSG_BROADCAST through the host", &Script::broadcastRest},
    {"show-plugins", "", "broadcast \"@BBShowPlugins\"", &Script::showPlugins},
    {"hide-plugins", "", "broadcast \"@BBHidePlugins\"", &Script::hidePlugins},
    {"reload-style", "", "reread the style, HOST_MSG_RECONFIGURE to registered windows", &Script::reloadStyleStep},
    {"click", "X Y [ctrl] [alt]", "left click", &Script::mouse},
    {"dblclick", "X Y [ctrl] [alt]", "left double click", &Script::mouse},
    {"rclick", "X Y [ctrl] [alt]", "right click", &Script::mouse},
    {"down", "X Y [ctrl] [alt]", "left button press alone", &Script::mouse},
    {"up", "X Y [ctrl] [alt]", "left button release alone", &Script::mouse},
    {"drag", "X1 Y1 X2 Y2 ctrl|alt", "press with Ctrl or Alt at X1 Y1, move to X2 Y2, release", &Script::drag},
    {"wheel", "up|down [COUNT] [ctrl]", "mouse wheel notches at the window's centre", &Script::wheel},
    {"key", "NAME [ctrl]",
     "WM_KEYDOWN and WM_KEYUP: up down left right home end pageup pagedown enter escape space tab delete "
     "backspace insert f1..f12, a letter or digit, or a code",
     &Script::keyPress},
    {"menu", "[X Y]", "right click (default: the centre), print the menu it shows", &Script::openMenu},
    {"print-menu", "", "print the last menu again", &Script::printMenu},
    {"choose", "TITLE > TITLE ... [= VALUE]", "choose an entry of the last menu; VALUE for number and text items",
     &Script::choose},
    {"wait", "MS", "pump messages for MS milliseconds", &Script::waitTime},
    {"wait-log", "N [TIMEOUT_MS]", "until the notification log has N lines (default 10000 ms)", &Script::waitLog},
    {"wait-still", "[QUIET_MS] [TIMEOUT_MS]", "until the window's picture is unchanged for QUIET_MS (500, 10000)",
     &Script::waitStill},
    {"wait-text", "TIMEOUT_MS TEXT", "until the plugin's latest picture has drawn TEXT (a whole DrawTextA call)",
     &Script::waitText},
    {"wait-file", "TIMEOUT_MS PATH", "until the file PATH exists", &Script::waitFile},
    {"hover", "X Y", "move the pointer to X Y over the window (WM_SETCURSOR, WM_MOUSEMOVE)", &Script::hover},
    {"leave", "", "move the pointer off the window, to the screen's bottom-right corner", &Script::leave},
    {"cursor", "", "print the cursor the plugin set: hand, arrow, ibeam, wait, size, move, other, none",
     &Script::printCursor},
    {"popups", "", "print the plugin's other windows (tips), their texts and what they drew", &Script::printPopups},
    {"wait-popup", "TIMEOUT_MS shown|hidden", "until another window of the plugin is shown, or none is",
     &Script::waitPopup},
    {"capture", "FILE.png", "save the window's picture as the user sees it", &Script::capture},
    {"capture-popup", "FILE.png", "save the picture of the plugin's shown other window", &Script::capturePopup},
    {"capture-screen", "FILE.png", "save the screen around the window and its shown other windows",
     &Script::captureScreen},
    {"state", "", "print position, size, visibility, extended style, topmost, docking", &Script::printState},
    {"texts", "", "print the texts of the plugin's latest picture, in drawing order, and what shows of each",
     &Script::printTexts},
    {"window", "", "print the plugin window's handle as an unsigned decimal number", &Script::printWindow},
    {"echo", "TEXT", "print TEXT", &Script::echo},
    {"slit", "", "print the slit's messages", &Script::printSlit},
    {"log", "", "print the notification log", &Script::printLog},
    {"registrations", "", "print the registered windows", &Script::printRegistrations},
    {"stop", "", "endPlugin for every plugin, printing its answer", &Script::stop},
    {"quit", "", "end the script", &Script::quitStep},
};
const size_t STEP_COUNT = sizeof STEPS / sizeof STEPS[0];

} // namespace

// Reads the input line by line and runs each step before it reads the next, so steps can also come
// from a pipe as they are needed. A failed step is reported and counted, but the script goes on;
// the answer is the number of failures.
int runScript(FILE* input, std::vector<Plugin>& plugins) {
    Script script(plugins);
    int failures = 0, lineNumber = 0;
    std::string line;
    while (!script.quitting()) {
        line.clear();
        // An int, because EOF has to stay distinct from the byte 0xFF.
        int c;
        while ((c = std::fgetc(input)) != EOF && c != '\n')
            line += static_cast<char>(c);
        // A last line without a line break is still run: the loop ends only when the input is over
        // and nothing was read.
        if (c == EOF && line.empty())
            break;
        // Counts blank lines and comments as well, so the number in an error message is the line's
        // place in the script file.
        ++lineNumber;
        // Input with Windows line endings leaves a carriage return here, which would otherwise end
        // up in the last word or the text of a step.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Skips blank lines and those whose first visible character is "#". It also guarantees
        // parseStep the visible character it relies on.
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        Step step = parseStep(line);
        // New for each step, so a message from an earlier step cannot appear with a later one.
        std::string error;
        if (!script.run(step, error)) {
            std::fprintf(stderr, "step %d \"%s\" failed: %s\n", lineNumber, line.c_str(), error.c_str());
            ++failures;
        }
        // Flushing both streams after each step keeps results and error messages in the order of
        // the steps when they go to the same place, and lets a program at the other end of a pipe
        // read an answer before it sends the next step.
        std::fflush(stdout);
        std::fflush(stderr);
    }
    return failures;
}

void printScriptSteps(FILE* output) {
    for (size_t i = 0; i < STEP_COUNT; ++i) {
        std::string synopsis = STEPS[i].name;
        // The blank is added only when arguments follow, so a step without any gets none of its
        // own.
        if (*STEPS[i].arguments)
            synopsis = synopsis + " " + STEPS[i].arguments;
        // The synopsis is padded to 34 characters to line up the summaries; a longer one is
        // printed in full and pushes its summary to the right.
        std::fprintf(output, "  %-34s  %s\n", synopsis.c_str(), STEPS[i].summary);
    }
}

// Goes through the whole list even after a failure, so one plugin that does not stop does not keep
// the others running. The answer is the number that failed.
int stopPlugins(std::vector<Plugin>& plugins) {
    int failures = 0;
    for (Plugin& plugin : plugins) {
        // A plugin that is not marked as started is passed over without a line of output and does
        // not count as a failure.
        if (!plugin.started)
            continue;
        int result = stopPlugin(plugin);
        std::printf("endPlugin %s: %d\n", plugin.path.c_str(), result);
        // Zero and negative answers count as failures. The answer goes to the standard output in
        // either case; a failure is repeated on the error stream.
        if (result <= 0) {
            std::fprintf(stderr, "endPlugin %s answered %d\n", plugin.path.c_str(), result);
            ++failures;
        }
    }
    std::fflush(stdout);
    return failures;
}

} // namespace devhost
