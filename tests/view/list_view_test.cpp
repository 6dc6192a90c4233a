// The list view on the plugin running in this program: layout, keys, the wheel, hit testing,
// opening links and the composed picture.
#include "content_fixture.h"

#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "frame/content_hooks.h"
#include "frame/entry_points.h"
#include "frame/frame_state.h"
#include "frame/window_surface.h"
#include "host/host_runtime.h"
#include "host/probes/import_patch.h"
#include "host/probes/plugin_input.h"
#include "host/probes/plugin_windows.h"
#include "host/probes/window_picture.h"
#include "kit/owners.h"
#include "tests/support/wine_path.h"
#include "view/browser_link.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/list_navigation.h"
#include "view/list_view.h"

#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Colours of the fixture's style as the settings below assign them.
const COLORREF WINDOW_COLOUR = RGB(0x20, 0x20, 0x20); // "style.window": toolbar
const COLORREF LIST_COLOUR = RGB(0x00, 0x00, 0x80);   // "style.list": label
const COLORREF PEN_COLOUR = RGB(0xff, 0xff, 0x00);    // label's text colour: titles and the separator
const COLORREF SELECT_COLOUR = RGB(0x00, 0xff, 0x00); // "style.select": buttonpressed
const COLORREF KEY_COLOUR = RGB(0xff, 0x00, 0xff);

// With margins of 10 the list area is the window less 20 each way, the text area less 4 more
// in height; a 10-pixel font with one description row makes lines 20 pixels high.
const int WIDTH = 200;
const int HEIGHT = 124; // text area 100: five lines to a page
const int LINE = 20;
const int LIST_TOP = 10;
const int TEXT_TOP = LIST_TOP + 2;

// Gives a feed items with empty titles and descriptions, so that pictures show no text, and
// links numbered from 0 unless links are given.
void giveItems(int32_t feedIndex, int count, const std::vector<std::string>& links = {}) {
    {
        FeedLock lock;
        Feed& feed = feedList().at(feedIndex);
        feed.clearItems();
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<FeedItem>();
            const std::string link = i < static_cast<int>(links.size())
                                         ? links[static_cast<size_t>(i)]
                                         : "http://example.org/" + std::to_string(feedIndex) + "/" + std::to_string(i);
            item->link.set(link.c_str());
            feed.addItem(std::move(item));
        }
        // As an update leaves a feed that it has read.
        feed.beginUpdate();
        feed.endUpdate();
        rebuildDisplayList();
    }
}

HWND pluginWindow() {
    return frameState()->window;
}

void setIndices(int32_t selected, int32_t top) {
    listViewState().selectedIndex = selected;
    listViewState().topIndex = top;
}

LPARAM point(int x, int y) {
    return MAKELPARAM(x, y);
}

// A point in the middle of the text row that shows line topIndex + row.
LPARAM rowPoint(int row) {
    return point(WIDTH / 2, TEXT_TOP + row * LINE + LINE / 2);
}

// Another process's real keyboard input may hold Ctrl for a moment; plain keys wait it out.
void waitForControlUp() {
    const DWORD start = GetTickCount();
    while ((GetAsyncKeyState(VK_CONTROL) & 0x8000) && GetTickCount() - start < 10000)
        Sleep(10);
}

void sendKey(WPARAM key) {
    SendMessageA(pluginWindow(), WM_KEYDOWN, key, 1);
}

// Carries out a redraw posted to the window, if there is one.
void carryOutPostedRedraws() {
    MSG message;
    while (PeekMessageA(&message, pluginWindow(), FRAME_MSG_REDRAW, FRAME_MSG_REDRAW, PM_REMOVE))
        DispatchMessageA(&message);
}

// True when the action asked for a new picture: the cached surface was dropped and the window
// was invalidated, at once or by the redraw the action posted.
bool redrawnBy(const std::function<void()>& action) {
    carryOutPostedRedraws();
    UpdateWindow(pluginWindow());
    EXPECT_NE(frameState()->surface.get(), nullptr) << "no picture was painted before the action";
    action();
    carryOutPostedRedraws();
    RECT pending;
    return frameState()->surface.get() == nullptr && GetUpdateRect(pluginWindow(), &pending, FALSE);
}

// Holds Ctrl down through real keyboard input, as a person would, for GetAsyncKeyState.
class HeldControl {
public:
    HeldControl() {
        press(0);
        down = waitFor(true);
    }
    ~HeldControl() {
        press(KEYEVENTF_KEYUP);
        waitFor(false);
    }
    HeldControl(const HeldControl&) = delete;
    HeldControl& operator=(const HeldControl&) = delete;
    bool isDown() const { return down; }

private:
    static void press(DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = VK_CONTROL;
        input.ki.dwFlags = flags;
        SendInput(1, &input, sizeof input);
    }
    static bool waitFor(bool wanted) {
        return devhost::pumpMessagesUntil([&] { return ((GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0) == wanted; },
                                          10000);
    }
    bool down = false;
};

int countColour(const devhost::Picture& picture, COLORREF colour, RECT area) {
    int count = 0;
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, picture.height); ++y)
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, picture.width); ++x)
            count += devhost::pixelColour(picture, x, y) == colour;
    return count;
}

int area(RECT rect) {
    return (rect.right - rect.left) * (rect.bottom - rect.top);
}

// The picture the frame composes for the window now, read back from the surface.
devhost::Picture composedPicture() {
    PluginFrameState* frame = frameState();
    frame->surface.reset();
    devhost::Picture picture;
    WindowDC screen;
    MemoryDC memory(screen.get());
    if (composeSurface(memory.get())) {
        Selection surface(memory.get(), frame->surface.get());
        devhost::copyPixels(memory.get(), 0, 0, frame->width, frame->height, picture);
    }
    return picture;
}

int32_t cellHeight(HFONT font) {
    WindowDC screen;
    MemoryDC memory(screen.get());
    Selection selection(memory.get(), font);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(memory.get(), &metrics);
    return metrics.tmHeight;
}

class ListViewTest : public ContentTest {
protected:
    // Starts the plugin on the settings above, feed 0 with items0 items and feed 1 with items1.
    void start(const std::string& overrides, int items0, int items1) {
        fontHeight = 10;
        writeSettings(viewSettings(overrides));
        ASSERT_EQ(startPlugin(), 0);
        ASSERT_NE(pluginWindow(), nullptr);
        giveItems(0, items0);
        giveItems(1, items1);
    }

    // Sizes the window so that the text area is textAreaHeight pixels high.
    void setTextAreaHeight(int textAreaHeight) {
        SetWindowPos(pluginWindow(), nullptr, 0, 0, WIDTH, textAreaHeight + 24, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_EQ(listViewState().textAreaHeight, textAreaHeight);
    }
};

TEST_F(ListViewTest, LayoutFollowsTheWindowSizeLessMarginsAndPadding) {
    ASSERT_NO_FATAL_FAILURE(start("Skimlet.margin.left: 10\nSkimlet.margin.top: 20\nSkimlet.margin.right: 5\n"
                                  "Skimlet.margin.bottom: 15\n",
                                  0, 0));
    const ListViewState& state = listViewState();
    EXPECT_EQ(state.listAreaWidth, 200 - 10 - 5);
    EXPECT_EQ(state.listAreaHeight, 124 - 20 - 15);
    EXPECT_EQ(state.textAreaWidth, 185 - 5 - 5);
    EXPECT_EQ(state.textAreaHeight, 89 - 2 - 2);

    SetWindowPos(pluginWindow(), nullptr, 0, 0, 300, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(state.listAreaWidth, 285);
    EXPECT_EQ(state.listAreaHeight, 15);
    EXPECT_EQ(state.textAreaWidth, 275);
    EXPECT_EQ(state.textAreaHeight, 11);
    EXPECT_EQ(frameState()->width, 300) << "the hook must leave the size change to the frame";

    // A move alone keeps the areas.
    SetWindowPos(pluginWindow(), nullptr, 40, 40, 10, 10, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(state.listAreaWidth, 285);
    EXPECT_EQ(state.textAreaHeight, 11);
}

// The hook's part of the moves, whose arithmetic the navigation tests cover: a navigation key or
// a wheel turn moves the window's indices and asks for a new picture; other keys do neither.
TEST_F(ListViewTest, KeysAndTheWheelMoveTheWindowsListAndRedrawIt) {
    ASSERT_NO_FATAL_FAILURE(start("Skimlet.scrollSpeed: 3\n", 28, 0));
    ASSERT_EQ(displayLineCount(), 30);
    ASSERT_EQ(feedSettings().lineHeight, LINE);
    ASSERT_EQ(listViewState().textAreaHeight, 100);
    const struct {
        WPARAM key;
        int32_t selected, top;
        int32_t expectedSelected, expectedTop;
    } keys[] = {{VK_NEXT, 0, 0, 5, 1}, {VK_END, 0, 0, 29, 25}, {VK_UP, 5, 5, 4, 4}, {VK_RETURN, -1, 0, 0, 0},
                {VK_LEFT, 7, 4, 7, 4}, {'A', 7, 4, 7, 4}};
    for (const auto& c : keys) {
        SCOPED_TRACE(c.key);
        setIndices(c.selected, c.top);
        waitForControlUp();
        EXPECT_EQ(redrawnBy([&] { sendKey(c.key); }), isNavigationKey(c.key));
        EXPECT_EQ(listViewState().selectedIndex, c.expectedSelected);
        EXPECT_EQ(listViewState().topIndex, c.expectedTop);
    }

    setIndices(10, 2);
    const WPARAM down = MAKEWPARAM(0, static_cast<WORD>(-240));
    EXPECT_TRUE(redrawnBy([&] { SendMessageA(pluginWindow(), WM_MOUSEWHEEL, down, point(300, 300)); }));
    EXPECT_EQ(listViewState().topIndex, 5);
    EXPECT_EQ(listViewState().selectedIndex, 10);
}

// Ctrl as the keyboard holds it: Down scrolls the list instead of moving the selection.
TEST_F(ListViewTest, ControlDownScrollsTheWindowsList) {
    ASSERT_NO_FATAL_FAILURE(start("", 28, 0));
    setIndices(7, 5);
    // Held for one key only: other test processes see the same keyboard.
    HeldControl control;
    ASSERT_TRUE(control.isDown()) << "GetAsyncKeyState does not report the Ctrl key pressed through SendInput";
    EXPECT_TRUE(redrawnBy([] { sendKey(VK_DOWN); }));
    EXPECT_EQ(listViewState().selectedIndex, 7);
    EXPECT_EQ(listViewState().topIndex, 6);
}

TEST_F(ListViewTest, ClickSelectsTheLineUnderItOrClearsTheSelection) {
    ASSERT_NO_FATAL_FAILURE(start("", 5, 0));
    waitForControlUp();
    setIndices(-1, 3);
    EXPECT_TRUE(redrawnBy([] { SendMessageA(pluginWindow(), WM_LBUTTONDOWN, MK_LBUTTON, rowPoint(1)); }));
    EXPECT_EQ(listViewState().selectedIndex, 4);
    EXPECT_EQ(GetFocus(), pluginWindow());

    // Below the last line (6), inside the text area.
    SendMessageA(pluginWindow(), WM_LBUTTONDOWN, MK_LBUTTON, rowPoint(4));
    EXPECT_EQ(listViewState().selectedIndex, -1);
    EXPECT_EQ(listViewState().topIndex, 3);
}

// The window's lines should reach the shell only as web addresses, whatever a document holds,
// as a browser reads them, in the UTF-8 form of their feed's code page.
struct LinkCase {
    const char* link;
    uint32_t codePage;
    const char* opened; // nullptr: not opened
};
const LinkCase linkCases[] = {
    {"http://example.org/a", 65001, "http://example.org/a"},
    {"https://example.org/b?c=1&d=2", 65001, "https://example.org/b?c=1&d=2"},
    {"HTTP://EXAMPLE.ORG/C", 65001, "HTTP://EXAMPLE.ORG/C"},
    {"HtTpS://example.org/d", 65001, "HtTpS://example.org/d"},
    {"http://example.org/caf\xc3\xa9", 65001, "http://example.org/caf%C3%A9"},
    {"http://example.org/caf\xe9", 1252, "http://example.org/caf%C3%A9"},
    {"http://example.org\\@evil.example/", 65001, "http://example.org/@evil.example/"},
    {"C:\\Windows\\System32\\calc.exe", 65001, nullptr},
    {"calc.exe", 65001, nullptr},
    {"file:///C:/Windows/notepad.exe", 65001, nullptr},
    {"FILE://server/share/run.exe", 65001, nullptr},
    {"\\\\server\\share\\run.exe", 65001, nullptr},
    {"javascript:alert(1)", 65001, nullptr},
    {"mailto:someone@example.org", 65001, nullptr},
    {"ftp://example.org/", 65001, nullptr},
    {" http://example.org/", 65001, "http://example.org/"},
    {"http:example.org", 65001, nullptr},
    {"http:/example.org", 65001, nullptr},
    {"", 65001, nullptr},
};

TEST(ListViewLinks, OnlyWebAddressesAreOpenable) {
    for (const LinkCase& c : linkCases) {
        BrowserLink out;
        EXPECT_EQ(browserLink(c.link, c.codePage, out), c.opened != nullptr) << '"' << c.link << '"';
    }
}

struct ShellCall {
    HWND owner;
    std::string verb, file;
    bool parameters, directory;
    int show;
};
std::vector<ShellCall> shellCalls;

HINSTANCE WINAPI recordShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                    INT show) {
    shellCalls.push_back({owner, verb ? verb : "(null)", file ? file : "(null)", parameters != nullptr,
                          directory != nullptr, show});
    return reinterpret_cast<HINSTANCE>(33);
}
const FARPROC recorderEntry = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(recordShellExecute));

// Routes this program's calls of ShellExecuteA to the recorder while it lives.
class ShellExecuteRecorder {
public:
    ShellExecuteRecorder()
        : original(GetProcAddress(GetModuleHandleA("shell32.dll"), "ShellExecuteA")),
          installed(original && replaceImport(GetModuleHandleA(nullptr), original, recorderEntry)) {
        shellCalls.clear();
    }
    ~ShellExecuteRecorder() {
        if (installed)
            replaceImport(GetModuleHandleA(nullptr), recorderEntry, original);
    }
    ShellExecuteRecorder(const ShellExecuteRecorder&) = delete;
    ShellExecuteRecorder& operator=(const ShellExecuteRecorder&) = delete;
    bool isInstalled() const { return installed; }

private:
    FARPROC original;
    bool installed;
};

void expectOpened(const std::vector<std::string>& links) {
    ASSERT_EQ(shellCalls.size(), links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        const ShellCall& call = shellCalls[i];
        EXPECT_EQ(call.owner, pluginWindow());
        EXPECT_EQ(call.verb, "open");
        EXPECT_EQ(call.file, links[i]);
        EXPECT_FALSE(call.parameters);
        EXPECT_FALSE(call.directory);
        EXPECT_EQ(call.show, SW_SHOW);
    }
}

void doubleClick(LPARAM at) {
    SendMessageA(pluginWindow(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(pluginWindow(), WM_LBUTTONUP, 0, at);
    SendMessageA(pluginWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(pluginWindow(), WM_LBUTTONUP, 0, at);
}

TEST_F(ListViewTest, EnterAndDoubleClickOpenOnlyWebLinksOfTheSelectedLine) {
    ASSERT_NO_FATAL_FAILURE(start("", 3, 0));
    ShellExecuteRecorder recorder;
    ASSERT_TRUE(recorder.isInstalled());
    waitForControlUp();
    for (const LinkCase& c : linkCases) {
        SCOPED_TRACE(std::string("\"") + c.link + "\"");
        {
            FeedLock lock;
            feedList().at(0).linkCodePage = c.codePage;
        }
        giveItems(0, 3, {"http://example.org/first", c.link, "http://example.org/third"});
        const std::vector<std::string> expected = c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{};

        shellCalls.clear();
        setIndices(2, 0);
        sendKey(VK_RETURN);
        expectOpened(expected);
        EXPECT_EQ(listViewState().selectedIndex, 2);

        // The button-down of the double click selects the line it opens.
        shellCalls.clear();
        setIndices(1, 0);
        doubleClick(rowPoint(2));
        expectOpened(expected);
        EXPECT_EQ(listViewState().selectedIndex, 2);
    }
}

TEST_F(ListViewTest, NothingIsOpenedWithoutASelectedLine) {
    ASSERT_NO_FATAL_FAILURE(start("", 2, 0)); // lines 0 to 3
    {
        FeedLock lock;
        feedList().at(0).setLink("http://example.org/channel");
        rebuildDisplayList();
    }
    ShellExecuteRecorder recorder;
    ASSERT_TRUE(recorder.isInstalled());
    waitForControlUp();

    setIndices(-1, 0);
    sendKey(VK_RETURN);
    EXPECT_TRUE(shellCalls.empty()) << "Enter without a selection opened a link";
    EXPECT_EQ(listViewState().selectedIndex, 0);

    setIndices(40, 0);
    sendKey(VK_RETURN);
    EXPECT_TRUE(shellCalls.empty()) << "Enter opened a line that no longer exists";

    doubleClick(rowPoint(4));
    EXPECT_TRUE(shellCalls.empty()) << "a double click below the lines opened one";
    EXPECT_EQ(listViewState().selectedIndex, -1);

    // The double click itself opens without redrawing; a header line opens the feed's link.
    setIndices(2, 0);
    EXPECT_FALSE(redrawnBy([] { SendMessageA(pluginWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, rowPoint(2)); }));
    setIndices(0, 0);
    sendKey(VK_RETURN);
    expectOpened({"http://example.org/0/1", "http://example.org/channel"});
}

TEST_F(ListViewTest, EnterAndDoubleClickOpenNothingOnAnEmptyList) {
    ASSERT_NO_FATAL_FAILURE(start("Skimlet.feed[1].enabled: false\nSkimlet.feed[2].enabled: false\n", 3, 0));
    ASSERT_EQ(displayLineCount(), 0);
    ShellExecuteRecorder recorder;
    ASSERT_TRUE(recorder.isInstalled());
    setIndices(0, 0);
    sendKey(VK_RETURN);
    SendMessageA(pluginWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, rowPoint(0));
    EXPECT_TRUE(shellCalls.empty());
}

// Makes link_recorder the "open" command of http and https for as long as it lives. Wine's
// ShellExecute reads these from the machine's classes only: per-user classes are not merged in.
class RecorderRegistration {
public:
    explicit RecorderRegistration(const std::string& command) {
        for (Scheme& scheme : schemes) {
            if (RegCreateKeyExA(HKEY_CLASSES_ROOT, scheme.key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                                &scheme.handle, nullptr) != ERROR_SUCCESS) {
                scheme.handle = nullptr;
                continue;
            }
            char previous[1024];
            DWORD size = sizeof previous;
            DWORD type = 0;
            if (RegQueryValueExA(scheme.handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(previous), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ) {
                scheme.hadValue = true;
                scheme.previous.assign(previous, strnlen(previous, size));
            }
            registered += setValue(scheme.handle, command) ? 1 : 0;
        }
    }
    ~RecorderRegistration() {
        for (Scheme& scheme : schemes) {
            if (!scheme.handle)
                continue;
            if (scheme.hadValue)
                setValue(scheme.handle, scheme.previous);
            else
                RegDeleteValueA(scheme.handle, nullptr);
            RegCloseKey(scheme.handle);
        }
    }
    RecorderRegistration(const RecorderRegistration&) = delete;
    RecorderRegistration& operator=(const RecorderRegistration&) = delete;
    bool complete() const { return registered == 2; }

private:
    static bool setValue(HKEY key, const std::string& value) {
        return RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    }
    struct Scheme {
        explicit Scheme(const char* path) : key(path) {}
        const char* key;
        HKEY handle = nullptr;
        bool hadValue = false;
        std::string previous;
    };
    Scheme schemes[2] = {Scheme("http\\shell\\open\\command"), Scheme("https\\shell\\open\\command")};
    int registered = 0;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST_F(ListViewTest, OpenedLinksReachTheProgramRegisteredForTheirScheme) {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    const std::string log = std::string(temp) + "skimlet-links-" + std::to_string(GetCurrentProcessId()) + ".log";
    std::remove(log.c_str());
    ASSERT_TRUE(SetEnvironmentVariableA("SKIMLET_LINK_LOG", log.c_str()));
    ASSERT_NO_FATAL_FAILURE(start("", 3, 0));
    RecorderRegistration registration("\"" + windowsPath(SKIMLET_LINK_RECORDER) + "\" \"%1\"");
    ASSERT_TRUE(registration.complete());
    giveItems(0, 2, {"http://example.org/enter?a=1&b=2", "https://example.org/double-click"});
    waitForControlUp();

    setIndices(1, 0);
    sendKey(VK_RETURN);
    doubleClick(rowPoint(2));

    std::string text;
    const bool both = pumpUntil(
        [&] {
            text = readFile(log);
            return std::count(text.begin(), text.end(), '\n') >= 2;
        },
        60000);
    std::vector<std::string> opened = linesOf(text);
    std::sort(opened.begin(), opened.end());
    EXPECT_TRUE(both) << "the recorder was not started for both links";
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.org/enter?a=1&b=2", "https://example.org/double-click"}));
    std::remove(log.c_str());
}

// The separators of header lines 0 and 4 and the selection of line 2 in the first five rows.
class ListPictureTest : public ListViewTest {
protected:
    void startPicture(const std::string& overrides) {
        ASSERT_NO_FATAL_FAILURE(start(overrides, 3, 3)); // lines: header 0, items 1-3, header 4, items 5-7
        setIndices(2, 0);
        picture = composedPicture();
        ASSERT_EQ(picture.width, WIDTH);
        ASSERT_EQ(picture.height, HEIGHT);
    }

    // The rectangle of row r, in window coordinates, reaching 2 pixels into the next row.
    static RECT rowRect(int r) { return {11, TEXT_TOP + r * LINE, 189, TEXT_TOP + (r + 1) * LINE + 2}; }
    // The nominal bottom edge of row r across the text area.
    static RECT bottomEdge(int r) { return {15, TEXT_TOP + (r + 1) * LINE, 185, TEXT_TOP + (r + 1) * LINE + 1}; }

    devhost::Picture picture;
};

const RECT WHOLE = {0, 0, WIDTH, HEIGHT};
const RECT LIST_AREA = {10, LIST_TOP, WIDTH - 10, HEIGHT - 10};

TEST_F(ListPictureTest, SelectionSeparatorsAndBackgrounds) {
    ASSERT_NO_FATAL_FAILURE(startPicture(""));
    const RECT selected = rowRect(2);
    EXPECT_EQ(countColour(picture, SELECT_COLOUR, selected), area(selected)) << "the selected row is not filled whole";
    EXPECT_EQ(countColour(picture, SELECT_COLOUR, WHOLE), area(selected)) << "the selection fill spills out of its row";

    for (int headerRow : {0, 4}) {
        SCOPED_TRACE("header row " + std::to_string(headerRow));
        const RECT edge = bottomEdge(headerRow);
        EXPECT_EQ(countColour(picture, PEN_COLOUR, edge), area(edge));
        EXPECT_NE(devhost::pixelColour(picture, edge.left - 1, edge.top), PEN_COLOUR);
        EXPECT_NE(devhost::pixelColour(picture, edge.right, edge.top), PEN_COLOUR);
    }
    EXPECT_EQ(countColour(picture, PEN_COLOUR, WHOLE), 2 * 170) << "item lines must draw no separator";

    const int lineFill = area(selected) + 2 * 170;
    EXPECT_EQ(countColour(picture, LIST_COLOUR, LIST_AREA), area(LIST_AREA) - lineFill);
    EXPECT_EQ(countColour(picture, WINDOW_COLOUR, WHOLE), area(WHOLE) - area(LIST_AREA));
}

// Feed texts are drawn as they are. Taken as mnemonic prefixes, "&&" would show one ampersand
// and a lone "&" one or none; drawn as themselves, "&&" covers twice what "&" does.
TEST_F(ListPictureTest, AmpersandsInFeedTextsAreDrawnAsThemselves) {
    ASSERT_NO_FATAL_FAILURE(start("", 2, 0));
    {
        FeedLock lock;
        const Feed& feed = feedList().at(0);
        for (int32_t i = 0; i < 2; ++i) {
            FeedItem& item = const_cast<FeedItem&>(feed.itemAt(i));
            item.title.set(i == 0 ? "&&" : "&");
            item.description.set(i == 0 ? "&&" : "&");
        }
        rebuildDisplayList();
    }
    setIndices(-1, 0);
    picture = composedPicture();
    // Below the row's first pixel row, where the header above draws its separator.
    auto inked = [&](int row, bool description) {
        const int top = TEXT_TOP + row * LINE + (description ? 10 : 1);
        const RECT band = {11, top, 189, TEXT_TOP + row * LINE + (description ? 20 : 10)};
        return area(band) - countColour(picture, LIST_COLOUR, band);
    };
    for (bool description : {false, true}) {
        SCOPED_TRACE(description ? "description" : "title");
        const int two = inked(1, description);
        const int one = inked(2, description);
        ASSERT_GT(one, 0);
        EXPECT_GE(two * 10, one * 18);
        EXPECT_LE(two * 10, one * 22);
    }
}

TEST_F(ListPictureTest, OnlyRowsStartingInsideTheTextAreaAreDrawn) {
    ASSERT_NO_FATAL_FAILURE(startPicture(""));
    for (int32_t selected : {5, 7, 40}) {
        SCOPED_TRACE("selection " + std::to_string(selected));
        setIndices(selected, 0);
        picture = composedPicture();
        EXPECT_EQ(countColour(picture, SELECT_COLOUR, WHOLE), 0);
    }
    // Scrolled: header 4 is row 1, its separator there.
    setIndices(6, 3);
    picture = composedPicture();
    EXPECT_EQ(countColour(picture, SELECT_COLOUR, rowRect(3)), area(rowRect(3)));
    EXPECT_EQ(countColour(picture, SELECT_COLOUR, WHOLE), area(rowRect(3)));
    EXPECT_EQ(countColour(picture, PEN_COLOUR, bottomEdge(1)), 170);
    EXPECT_EQ(countColour(picture, PEN_COLOUR, WHOLE), 170);
}

TEST_F(ListPictureTest, ColourKeyFillsTheListAreaAndKeepsTheLines) {
    ASSERT_NO_FATAL_FAILURE(startPicture("Skimlet.sctEnabled: true\nSkimlet.sctColor: #ff00ff\n"));
    EXPECT_EQ(countColour(picture, LIST_COLOUR, WHOLE), 0) << "the list style shows through the colour key";
    EXPECT_EQ(countColour(picture, SELECT_COLOUR, rowRect(2)), area(rowRect(2)));
    EXPECT_EQ(countColour(picture, PEN_COLOUR, bottomEdge(0)), 170);
    EXPECT_EQ(countColour(picture, PEN_COLOUR, bottomEdge(4)), 170);
    EXPECT_EQ(countColour(picture, KEY_COLOUR, WHOLE), area(WHOLE) - area(rowRect(2)) - 2 * 170);
}

TEST_F(ListPictureTest, TitleBarAcrossTheTopInTheSelectStyle) {
    // The bar is one font height (10) high; with a top margin of 20 the window shows under it.
    ASSERT_NO_FATAL_FAILURE(startPicture("Skimlet.showTitlebar: true\nSkimlet.margin.top: 20\n"));
    const RECT rightOfText = {100, 0, WIDTH, 10};
    EXPECT_EQ(countColour(picture, SELECT_COLOUR, rightOfText), area(rightOfText));
    const RECT underBar = {0, 10, WIDTH, 20};
    EXPECT_EQ(countColour(picture, WINDOW_COLOUR, underBar), area(underBar));
}

TEST_F(ListPictureTest, NoTitleBarWhenSwitchedOff) {
    ASSERT_NO_FATAL_FAILURE(startPicture("Skimlet.margin.top: 20\n"));
    const RECT top = {0, 0, WIDTH, 20};
    EXPECT_EQ(countColour(picture, WINDOW_COLOUR, top), area(top));
}

TEST_F(ListPictureTest, TheListStartsBelowATitleBarTallerThanTheTopMargin) {
    ASSERT_NO_FATAL_FAILURE(startPicture("Skimlet.showTitlebar: true\nSkimlet.margin.top: 4\n"));
    // The 10-pixel title bar is whole: right of its text, from the top to its bottom edge.
    const RECT bar = {100, 0, WIDTH, 10};
    EXPECT_EQ(countColour(picture, SELECT_COLOUR, bar), area(bar));
    const RECT listBelowBar = {100, 10, WIDTH - 10, 12}; // above the first row's text
    EXPECT_EQ(countColour(picture, LIST_COLOUR, listBelowBar), area(listBelowBar));
    EXPECT_EQ(listViewState().listAreaHeight, HEIGHT - 10 - 10) << "the list is laid out below the bar";
    EXPECT_EQ(hitTestLine(WIDTH / 2, 10 + 2 + 1), 0) << "the first line is hit where it is drawn";
}

TEST_F(ListPictureTest, EmptyListShowsOnlyTheBackgroundAndTheTitleBar) {
    ASSERT_NO_FATAL_FAILURE(startPicture("Skimlet.feed[1].enabled: false\nSkimlet.feed[2].enabled: false\n"
                                         "Skimlet.showTitlebar: true\nSkimlet.margin.top: 20\n"));
    const RECT list = {10, 20, WIDTH - 10, HEIGHT - 10};
    EXPECT_EQ(countColour(picture, LIST_COLOUR, list), area(list));
    const RECT rightOfText = {100, 0, WIDTH, 10};
    EXPECT_EQ(countColour(picture, SELECT_COLOUR, rightOfText), area(rightOfText));
}

TEST_F(ListViewTest, ListAreaWithoutSizeDrawsNothing) {
    ASSERT_NO_FATAL_FAILURE(start("", 3, 3));
    setIndices(1, 0);
    struct Case {
        int width, height;
    } cases[] = {{20, 124}, {15, 124}, {200, 20}, {200, 12}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SetWindowPos(pluginWindow(), nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(listViewState().listAreaWidth <= 0 || listViewState().listAreaHeight <= 0);
        const devhost::Picture small = composedPicture();
        ASSERT_EQ(small.width, c.width);
        EXPECT_EQ(countColour(small, WINDOW_COLOUR, {0, 0, c.width, c.height}), c.width * c.height);
        UpdateWindow(pluginWindow()); // and the real paint survives it
    }
}

// The line height needs to be above 0 whatever the font and "descriptionLines" say. A font whose
// stored height is 0 or below is as high as its measured cell, for the title bar, the
// description offset and the line alike; negative description rows are none.
class LineHeightTest : public ListViewTest {
protected:
    static constexpr int TOP_BELOW_BAR = 42; // the text area's top with the margin of 40 below
    // Reads the settings (a top margin of 40, the title bar on) with font in place of the
    // frame's, then checks the metrics and that paging, hit testing and the title bar follow.
    void expectMetricsWith(GdiObject<HFONT>& font, int32_t expectedFontHeight, int32_t rows) {
        HostState* record = hostState();
        record->font.swap(font);
        contentReadSettings();
        giveItems(0, 28);
        EXPECT_EQ(feedSettings().fontHeight, expectedFontHeight);
        const int32_t lineHeight = feedSettings().lineHeight;
        EXPECT_EQ(lineHeight, (rows + 1) * expectedFontHeight);
        if (lineHeight > 0) {
            setIndices(0, 0);
            waitForControlUp();
            sendKey(VK_NEXT);
            EXPECT_EQ(listViewState().selectedIndex, listViewState().textAreaHeight / lineHeight);
            EXPECT_EQ(hitTestLine(100, TOP_BELOW_BAR + 1), listViewState().topIndex);
            // Only whole rows are drawn and hit: the second needs room for two.
            const bool secondRowDrawn = listViewState().textAreaHeight / lineHeight >= 2;
            EXPECT_EQ(hitTestLine(100, TOP_BELOW_BAR + lineHeight), secondRowDrawn ? listViewState().topIndex + 1 : -1);
        }
        // The title bar, above a top margin larger than any of these fonts, is one font high.
        const devhost::Picture picture = composedPicture();
        const RECT bar = {100, 0, WIDTH, expectedFontHeight};
        EXPECT_EQ(countColour(picture, SELECT_COLOUR, bar), area(bar));
        EXPECT_EQ(devhost::pixelColour(picture, 150, expectedFontHeight), WINDOW_COLOUR);
        record->font.swap(font);
        contentReadSettings();
    }
};

TEST_F(LineHeightTest, NegativeDescriptionRowsAreNone) {
    ASSERT_NO_FATAL_FAILURE(start("", 0, 0));
    for (int rows : {-1, -2, -3, -50, INT_MIN}) {
        SCOPED_TRACE("descriptionLines " + std::to_string(rows));
        writeSettings(viewSettings("Skimlet.descriptionLines: " + std::to_string(rows) +
                                   "\nSkimlet.showTitlebar: true\nSkimlet.margin.top: 40\n"));
        expectMetricsWith(hostState()->font, 10, 0);
    }
}

TEST_F(LineHeightTest, FontsWithoutAPositiveHeightAreAsHighAsTheirCell) {
    ASSERT_NO_FATAL_FAILURE(start("", 0, 0));
    struct Case {
        int fontHeight;
        int descriptionLines;
    } cases[] = {{0, 0}, {0, 2}, {-12, 0}, {-12, 2}, {-12, -2}, {-12, -3}, {-16, -5}, {12, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("font height " + std::to_string(c.fontHeight) + ", descriptionLines " +
                     std::to_string(c.descriptionLines));
        writeSettings(viewSettings("Skimlet.descriptionLines: " + std::to_string(c.descriptionLines) +
                                   "\nSkimlet.showTitlebar: true\nSkimlet.margin.top: 40\n"));
        GdiObject<HFONT> font(CreateFontA(c.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                          "Tahoma"));
        ASSERT_NE(font.get(), nullptr);
        const int32_t expected = c.fontHeight > 0 ? c.fontHeight : cellHeight(font.get());
        ASSERT_GT(expected, 0);
        expectMetricsWith(font, expected, c.descriptionLines > 0 ? c.descriptionLines : 0);
    }
}

} // namespace

// The tip over the hovered line, through the host's pointer: it shows the line's tip text, hides
// over a line that has none, and is gone with its class at stop, so a new start makes it anew.
TEST_F(ListViewTest, TheTipFollowsTheHoveredLineAndGoesWithThePlugin) {
    ASSERT_NO_FATAL_FAILURE(start("", 2, 0));
    HWND window = pluginWindow();
    const POINT header = {WIDTH / 2, TEXT_TOP + LINE / 2};
    const POINT emptyItem = {WIDTH / 2, TEXT_TOP + LINE + LINE / 2};
    auto tipShown = [&] { return devhost::visibleOtherWindow(window) != nullptr; };
    devhost::hoverInput(window, header);
    ASSERT_TRUE(pumpUntil(tipShown, 10000));
    EXPECT_EQ(hoveredLine(), 0);
    const std::vector<devhost::OtherWindow> shown = devhost::otherPluginWindows(window);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "(no address)\r\nNot read yet\r\nLast read: never");
    devhost::hoverInput(window, emptyItem);
    EXPECT_EQ(hoveredLine(), 1);
    EXPECT_FALSE(tipShown()) << "an item without texts has no tip";

    devhost::hoverInput(window, header);
    ASSERT_TRUE(pumpUntil(tipShown, 10000));
    ASSERT_EQ(stopPlugin(), 1);
    EXPECT_EQ(devhost::otherPluginWindows(nullptr).size(), 0u) << "the tip outlives the plugin";
    WNDCLASSA tipClass;
    EXPECT_FALSE(GetClassInfoA(pluginFile.get(), "SkimletTipClass", &tipClass)) << "its class stays registered";

    ASSERT_EQ(beginPlugin(pluginFile.get()), 0) << "started again in the same host";
    pluginUp = true;
    giveItems(0, 2);
    devhost::hoverInput(pluginWindow(), header);
    EXPECT_TRUE(pumpUntil([] { return devhost::visibleOtherWindow(pluginWindow()) != nullptr; }, 10000))
        << "a new start shows tips again";
}
