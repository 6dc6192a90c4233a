// host_exports.cpp — the host functions a plugin calls, each a thin layer over the runtime.
#include "host/shell/host_exports.h"

#include "host/host_runtime.h"
#include "host/shell/call_records.h"
#include "host/shell/contract_record.h"
#include "host/shell/host_menu.h"
#include "host/shell/host_services.h"
#include "host/shell/host_style.h"
#include "host/shell/rc_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// ReadString answers: the contract keeps only the two latest valid together, so an answer two
// calls old is overwritten, and a buffer that has to grow leaves its old bytes poisoned. A
// plugin that holds a third answer reads the wrong text, never a silently kept one.
enum { ANSWER_SLOTS = 2 };
const char POISON = '~';

// One slot of the ring behind ReadString. capacity counts the terminating zero, and 0 means that
// no bytes have been allocated yet.
struct AnswerBuffer {
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
};
AnswerBuffer answers[ANSWER_SLOTS];
// Moving a buffer in here moves only its owning pointer, so the bytes stay at the address the
// plugin was given, even when the vector itself grows.
std::vector<AnswerBuffer> outgrown; // poisoned, kept so a stale pointer still reads poison
int nextAnswer = 0;

// Fills all but the last byte and ends the text there, so a stale reader gets a terminated string:
// a capacity of 5 becomes "~~~~" and a zero.
void poison(AnswerBuffer& buffer) {
    if (buffer.capacity == 0)
        return;
    std::memset(buffer.bytes.get(), POISON, buffer.capacity - 1);
    buffer.bytes[buffer.capacity - 1] = '\0';
}

// Copies text into the next slot and returns a pointer that stays good through one more call. With
// two slots, calls 1, 2 and 3 use slots 0, 1 and 0, so the third answer replaces the first. The
// slot is poisoned before the size check, so an outgrown buffer is already poisoned when it is put
// aside, and a shorter answer leaves no old text behind its end.
const char* keepAnswer(const std::string& text) {
    AnswerBuffer& slot = answers[nextAnswer];
    nextAnswer = (nextAnswer + 1) % ANSWER_SLOTS;
    poison(slot);
    if (text.size() + 1 > slot.capacity) {
        // Doubling keeps what the outgrown buffers hold within twice the longest answer.
        size_t capacity = std::max(text.size() + 1, 2 * slot.capacity);
        // A slot used for the first time has nothing to put aside. Otherwise a slot of 10 bytes
        // asked to hold 12 characters needs 13, gets 20, and its old 10 bytes move to outgrown.
        if (slot.capacity)
            outgrown.push_back(std::move(slot));
        slot.bytes = std::make_unique<char[]>(capacity);
        slot.capacity = capacity;
    }
    std::memcpy(slot.bytes.get(), text.c_str(), text.size() + 1);
    return slot.bytes.get();
}

// Keys are the plugin's name, a dot, the key and a colon; the host records every key as given.
void checkKey(const char* function, const char* path, const char* key) {
    // Recording comes before the check, so a malformed key appears in the settings requests as
    // well as in the faults. The check only reports; the caller goes on with the read or write.
    devhost::recordSettingsRequest(function, path, key);
    size_t length = key ? std::strlen(key) : 0;
    // The length test comes first because key[length - 1] would reach before the text of an empty
    // key. A null key counts as length 0 and is reported as "(null)".
    if (length == 0 || key[length - 1] != ':')
        devhost::reportContractFault(std::string(function) + ": key \"" + (key ? key : "(null)") +
                                     "\" does not end with its colon");
}

// Builds an item that is not yet in any menu. Null texts become empty ones, since std::string must
// not be built from a null pointer. The fields of one kind, such as the range or the submenu, are
// left to the caller.
std::unique_ptr<HostMenuItem> newItem(devhost::MenuItemKind kind, const char* title, const char* command) {
    auto item = std::make_unique<HostMenuItem>();
    item->kind = kind;
    item->title = title ? title : "";
    item->command = command ? command : "";
    return item;
}

} // namespace

HWND GetBBWnd() { return devhost::mainWindow(); }

int ReadInt(const char* path, const char* key, int defaultValue) {
    checkKey("ReadInt", path, key);
    std::string text;
    int value;
    // The && stops at the first failure, so value is read only after a successful parse. A missing
    // key and a text that does not parse both give the default.
    return devhost::readRcValue(path, key, text) && devhost::parseRcInt(text, value) ? value : defaultValue;
}

bool ReadBool(const char* path, const char* key, bool defaultValue) {
    checkKey("ReadBool", path, key);
    std::string text;
    bool value;
    return devhost::readRcValue(path, key, text) && devhost::parseRcBool(text, value) ? value : defaultValue;
}

COLORREF ReadColor(const char* path, const char* key, const char* defaultColor) {
    checkKey("ReadColor", path, key);
    std::string text;
    unsigned long value;
    if (devhost::readRcValue(path, key, text) && devhost::parseRcColor(text, value))
        return value;
    // The default is itself a colour text and goes through the same parser; a null or unreadable
    // one ends as black.
    return defaultColor && devhost::parseRcColor(defaultColor, value) ? value : RGB(0, 0, 0);
}

const char* ReadString(const char* path, const char* key, const char* defaultText) {
    checkKey("ReadString", path, key);
    std::string text;
    // Only a missing key brings in the default. A key that is present with an empty value answers
    // with the empty text.
    if (!devhost::readRcValue(path, key, text))
        text = defaultText ? defaultText : "";
    return keepAnswer(text);
}

void WriteInt(const char* path, const char* key, int value) {
    checkKey("WriteInt", path, key);
    devhost::writeRcValue(path, key, std::to_string(value).c_str());
}

void WriteBool(const char* path, const char* key, bool value) {
    checkKey("WriteBool", path, key);
    devhost::writeRcValue(path, key, value ? "true" : "false");
}

void WriteString(const char* path, const char* key, const char* value) {
    checkKey("WriteString", path, key);
    devhost::writeRcValue(path, key, value);
}

StyleElement* GetSettingPtr(int styleIndex) {
    // Index -1 is a permitted question even when its answer is null, so it is never reported;
    // another index is a fault exactly when styleElement has nothing for it.
    if (styleIndex != -1 && !devhost::styleElement(styleIndex))
        devhost::reportContractFault("GetSettingPtr: style index " + std::to_string(styleIndex) +
                                     " is neither 1 to 6 nor -1");
    return devhost::styleElement(styleIndex);
}

HFONT CreateStyleFont(StyleElement* element) {
    // Compares addresses, not contents: a plugin's own copy of the element is reported too, yet
    // still gets a font made from its fields. Null is reported and gives no font.
    if (element != devhost::styleElement(1))
        devhost::reportContractFault("CreateStyleFont: not the element of style index 1");
    return devhost::createStyleFont(element);
}

// This host's style elements have no borders, so bordered changes no pixel; it is checked all the same.
void MakeStyleGradient(HDC dc, RECT* rect, StyleElement* element, bool bordered) {
    // Recorded before the arguments are judged, so lastGradientCall shows a faulty call as well.
    devhost::recordGradientCall(dc, rect, element, bordered);
    if (!dc || !rect || !element || !bordered)
        devhost::reportContractFault("MakeStyleGradient: takes a context, a rectangle, an element and 1");
    // Narrower than the check above: a call with bordered false is reported but still drawn, while
    // a null argument leaves nothing to draw with.
    if (dc && rect && element)
        devhost::fillStyleGradient(dc, *rect, *element);
}

HostMenu* MakeNamedMenu(const char* title, const char* menuId, bool popup) {
    // A fault does not stop the menu from being made; makeMenu turns null texts into empty ones.
    if (!title || !menuId || !popup)
        devhost::reportContractFault("MakeNamedMenu: takes a title, a menu id text and 1");
    return devhost::makeMenu(title, menuId);
}

HostMenuItem* MakeMenuItem(HostMenu* menu, const char* title, const char* command, bool checked) {
    auto item = newItem(devhost::MenuItemKind::Command, title, command);
    item->checked = checked;
    // Ownership of the item passes to the menu, and the plugin gets a plain pointer. With a null
    // menu the item is destroyed on the way out and the result is null.
    return devhost::addMenuItem(menu, std::move(item));
}

HostMenuItem* MakeMenuItemInt(HostMenu* menu, const char* title, const char* command, int value, int minimum,
                              int maximum) {
    auto item = newItem(devhost::MenuItemKind::Integer, title, command);
    // Stored as given, even outside minimum to maximum; the range is applied when a command is
    // composed.
    item->value = value;
    item->minimum = minimum;
    item->maximum = maximum;
    return devhost::addMenuItem(menu, std::move(item));
}

HostMenuItem* MakeMenuItemString(HostMenu* menu, const char* title, const char* command, const char* currentText) {
    auto item = newItem(devhost::MenuItemKind::Text, title, command);
    item->text = currentText ? currentText : "";
    return devhost::addMenuItem(menu, std::move(item));
}

HostMenuItem* MakeMenuNOP(HostMenu* menu, const char* title) {
    // The title decides the kind: null makes a separator, while an empty text still makes a label.
    return devhost::addMenuItem(menu, newItem(title ? devhost::MenuItemKind::Label : devhost::MenuItemKind::Separator, title, nullptr));
}

HostMenuItem* MakeSubmenu(HostMenu* parent, HostMenu* child, const char* title) {
    // Without a title of its own the entry takes the child's. newItem copies the text, so a later
    // change to the child's title does not reach the entry.
    auto item = newItem(devhost::MenuItemKind::Submenu, title ? title : (child ? child->title.c_str() : ""), nullptr);
    // A plain link, not ownership: the pool owns child, and this link is what keeps it from being
    // freed when the parent is shown.
    item->submenu = child;
    return devhost::addMenuItem(parent, std::move(item));
}

void ShowMenu(HostMenu* menu) { devhost::showPluginMenu(menu); }

void MakeSticky(HWND window) { devhost::recordSticky(window); }

void GetBlackboxEditor(char* editorPath) {
    if (!editorPath)
        return;
    // snprintf returns the length it wanted to write, so 259 characters fit with their zero and
    // 260 or more mean a cut path. The caller's buffer must hold MAX_PATH bytes.
    int n = std::snprintf(editorPath, MAX_PATH, "%s", devhost::editorPath().c_str());
    if (n < 0 || n >= MAX_PATH)
        editorPath[0] = '\0'; // a cut path would start some other program
}

BOOL BBExecute(HWND owner, const char* verb, const char* file, const char* arguments, const char* directory,
               int showCommand, bool noErrorMessages) {
    HINSTANCE result = ShellExecuteA(owner, verb, file, arguments, directory, showCommand);
    // ShellExecute returns a number dressed as a handle: above 32 means started, and lower values
    // are error codes, such as 2 for a file not found.
    bool started = reinterpret_cast<INT_PTR>(result) > 32;
    // Recorded after the attempt, so the record can hold the outcome, and for failed starts too.
    // noErrorMessages silences only the line on stderr.
    devhost::recordExecute(verb, file, arguments, directory, showCommand, started);
    if (!started && !noErrorMessages)
        std::fprintf(stderr, "BBExecute: cannot start \"%s\" (error %d)\n", file ? file : "",
                     static_cast<int>(reinterpret_cast<INT_PTR>(result)));
    return started ? TRUE : FALSE;
}
