// The real Skimlet.dll in the development host under seeded random input: keys, clicks, double
// clicks, the wheel, drags with Ctrl and Alt, menu choices with random values, broadcasts with
// random and extreme arguments, random settings and style files, show and hide, stop and start,
// against loopback servers that serve good feeds and every kind of bad one. After every step the
// plugin must still be alive and answering, must have broken no part of the host contract, may
// have handed the browser only single safe arguments, and may have written its settings file
// only when told to write it. Every step is bounded by a watchdog.
//
// SKIMLET_RANDOM_SEED sets the seed (default 1, so that the test command runs the same steps every
// time; scripts/random_drive.sh draws new ones); SKIMLET_RANDOM_STEPS
// sets the number of steps (default 1000); SKIMLET_RANDOM_WORK names the directory of the
// plugin's copy and files, so that runs can go side by side. A failure prints the seed, the step
// number and the step; the same seed replays the same steps. scripts/random_drive.sh runs it.
#include "hostile_servers.h"
#include "random_inputs.h"
#include "step_watchdog.h"

#include "frame/host_interface.h"
#include "host/host_runtime.h"
#include "host/probes/import_patch.h"
#include "host/probes/plugin_input.h"
#include "host/probes/plugin_windows.h"
#include "host/shell/call_records.h"
#include "host/shell/contract_record.h"
#include "host/shell/host_menu.h"
#include "host/shell/message_routes.h"
#include "plugin_identity.h"
#include "tests/support/address_host.h"
#include "tests/support/wine_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Drives one plugin through numbered steps drawn from a single seeded random source and stops at
// the first broken rule. For a step, RandomDrive picks an action, calls begin to note the
// description, the settings file and the time, acts, and then calls check. Two helper threads work
// beside it: BoxCloser answers dialogs that would block the step, and AnswerProbe sends the plugin
// window a message while the test's thread pumps. Links pass through the global browser record,
// which outlives plugin reloads; after the run the test compares it with the lines the recorder
// program wrote.
const int DEFAULT_STEPS = 1000;
// Far beyond what any step needs on a loaded machine; a step still running then hangs.
const DWORD STEP_LIMIT_MS = 60000;
const DWORD ANSWER_LIMIT_MS = 20000;

std::string environment(const char* name) {
    char value[MAX_PATH];
    // GetEnvironmentVariableA returns the length without the terminator, 0 for an unset variable,
    // or the size it needs when the buffer is too small. Unset, empty and overlong values
    // therefore all come out as an empty string, which the callers take as "use the default".
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? value : std::string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A value as one line of the failure report: control bytes, backslashes and bytes above 127 escaped.
std::string printable(const std::string& text) {
    std::string line;
    for (unsigned char c : text) {
        // The backslash is doubled so that a literal \x0a in the text can be told from an escaped
        // line feed.
        if (c == '\\') {
            line += "\\\\";
        } else if (c < 32 || c > 126) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            line += escaped;
        } else {
            line += static_cast<char>(c);
        }
    }
    return line;
}

// What a broadcast does to the settings file: it writes it when the frame's dispatch, which
// tests its commands in this order each on what the ones before left, reaches the write command.
bool writesSettings(const std::string& text) {
    const char* const order[] = {"@BBShowPlugins", "@BBHidePlugins", "@Skimlet.show", "@Skimlet.hide",
                                 "@Skimlet.toggle", "@Skimlet.settings.read", "@Skimlet.settings.write"};
    size_t at = 0;
    for (const char* command : order) {
        const std::string word = command;
        if (text.compare(at, word.size(), word) == 0) {
            if (word == "@Skimlet.settings.write")
                return true;
            at += word.size();
        }
    }
    return false;
}

// The browser's stand-in: the plugin's ShellExecuteA. A link is one safe argument when it is a
// web address of at most 2083 bytes made only of what an address may hold as it is; and it never
// names evil.example as its host, which the served links hide behind backslashes that a browser
// reads as slashes.
struct BrowserRecord {
    std::vector<std::string> forwarded; // handed on to the registered recorder
    std::vector<std::string> faults;
};
BrowserRecord browser;
using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
ShellExecuteFn realShellExecute = nullptr;

bool safeBrowserArgument(const char* link) {
    const size_t length = strlen(link);
    if (length == 0 || length > 2083 || (_strnicmp(link, "http://", 7) != 0 && _strnicmp(link, "https://", 8) != 0))
        return false;
    // No space, double quote or backslash is in the list, so an accepted link cannot end or split
    // the quoted "%1" of the registered command.
    static const char allowed[] = "-._~:/?#[]@!$&'()*+,;=%";
    for (const char* c = link; *c; ++c) {
        if (!isalnum(static_cast<unsigned char>(*c)) && !strchr(allowed, *c))
            return false;
    }
    return true;
}

HINSTANCE WINAPI recordShellExecute(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                    INT show) {
    const bool openVerb = !verb || strcmp(verb, "open") == 0;
    if (!file || !openVerb || (parameters && *parameters) || !safeBrowserArgument(file) ||
        _stricmp(hostOf(file).c_str(), "evil.example") == 0) {
        browser.faults.push_back("the browser was handed verb \"" + printable(verb ? verb : "(null)") + "\" file \"" +
                                 printable(file ? file : "(null)") + "\" parameters \"" +
                                 printable(parameters ? parameters : "(null)") + "\"");
        return reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
    }
    browser.forwarded.push_back(file);
    return realShellExecute(window, verb, file, parameters, directory, show);
}

// Presses OK in every dialog the host's thread opens (the About box, error boxes).
class BoxCloser {
public:
    // Must be constructed on the thread that runs the plugin, as its id is taken here. A modal
    // dialog keeps that thread inside the dialog's own message loop, so the OK has to come from
    // another thread.
    BoxCloser() : thread(GetCurrentThreadId()), stop(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        watcher.start(&BoxCloser::watch, this);
    }
    ~BoxCloser() {
        SetEvent(stop.get());
        watcher.join();
    }
    BoxCloser(const BoxCloser&) = delete;
    BoxCloser& operator=(const BoxCloser&) = delete;
    int closed() const { return boxes.load(); }

private:
    static BOOL CALLBACK closeDialog(HWND window, LPARAM self) {
        char className[32] = "";
        GetClassNameA(window, className, sizeof className);
        if (lstrcmpA(className, "#32770") == 0 && IsWindowVisible(window)) {
            PostMessageA(window, WM_COMMAND, IDOK, 0);
            ++reinterpret_cast<BoxCloser*>(self)->boxes;
        }
        return TRUE;
    }
    static DWORD WINAPI watch(void* self) {
        auto* closer = static_cast<BoxCloser*>(self);
        // The wait is both the 15 ms pause between looks and the stop signal; once the event is
        // set, the result is no longer WAIT_TIMEOUT and the thread ends.
        while (WaitForSingleObject(closer->stop.get(), 15) == WAIT_TIMEOUT)
            EnumThreadWindows(closer->thread, closeDialog, reinterpret_cast<LPARAM>(closer));
        return 0;
    }
    DWORD thread;
    std::atomic<int> boxes{0};
    Handle stop;
    WorkerThread watcher; // joined before stop is closed
};

// A message round trip to the plugin window from another thread while this one pumps: the
// window's thread is not stuck, and the window procedure answers.
class AnswerProbe {
public:
    // request and answered reset themselves when a wait takes them, so one signal serves one
    // round; stop stays set once it is signalled.
    AnswerProbe()
        : request(CreateEventA(nullptr, FALSE, FALSE, nullptr)), answered(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          stop(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        prober.start(&AnswerProbe::run, this);
    }
    ~AnswerProbe() {
        SetEvent(stop.get());
        prober.join();
    }
    AnswerProbe(const AnswerProbe&) = delete;
    AnswerProbe& operator=(const AnswerProbe&) = delete;

    bool answers(HWND window) {
        // The prober reads target after its wait for request has returned, so the event puts the
        // two in order and target need not be atomic.
        target = window;
        reply = false;
        SetEvent(request.get());
        const DWORD start = GetTickCount();
        HANDLE done = answered.get();
        // The unsigned difference stays right when the tick count wraps. The loop has to pump,
        // because a message sent from another thread is delivered while the window's own thread is
        // handling messages.
        while (GetTickCount() - start < ANSWER_LIMIT_MS) {
            devhost::pumpMessages();
            if (MsgWaitForMultipleObjectsEx(1, &done, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0)
                return reply.load();
        }
        // check turns this into a failure that ends the run, so a late answered signal cannot pass
        // for the reply to a later request.
        return false;
    }

private:
    static DWORD WINAPI run(void* self) {
        auto* probe = static_cast<AnswerProbe*>(self);
        HANDLE events[] = {probe->stop.get(), probe->request.get()};
        // If both events are set, the wait reports the lowest index, so stop wins over a pending
        // request.
        while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            DWORD_PTR result = 0;
            // WM_NULL asks nothing of the window procedure, and result is ignored: a nonzero
            // return from SendMessageTimeoutA shows that the message was processed in time.
            probe->reply = SendMessageTimeoutA(probe->target, WM_NULL, 0, 0, SMTO_NORMAL, ANSWER_LIMIT_MS, &result) != 0;
            SetEvent(probe->answered.get());
        }
        return 0;
    }
    HWND target = nullptr;
    std::atomic<bool> reply{false};
    Handle request, answered, stop;
    WorkerThread prober; // joined before the events are closed
};

// writes counts the steps that were allowed to write the settings file, not writes that were seen.
// steps also gives the closing stop its number.
struct Figures {
    int steps = 0, restarts = 0, reloads = 0, broadcasts = 0, menus = 0, choices = 0, inputs = 0, settingsFiles = 0,
        styles = 0, writes = 0;
    DWORD slowestMs = 0;
    int slowestStep = 0;
    std::string slowestDescription;
};

class RandomDrive {
public:
    RandomDrive(uint64_t runSeed, const std::string& workDirectory, const ServerUrls& serverUrls)
        : seed(runSeed), random(runSeed), watchdog(runSeed), directory(workDirectory), urls(serverUrls),
          pluginPath(workDirectory + "\\Skimlet.dll"), settingsPath(workDirectory + "\\Skimlet.rc") {}

    std::string stylePath() const { return directory + "\\style.rc"; }

    bool startUp() {
        writeFile(settingsPath, settingsFile(random, urls));
        writeFile(stylePath(), styleFile(random));
        if (!load())
            return false;
        start(devhost::StartMode::Ex);
        return true;
    }

    // False with failure set at the first step that breaks a rule.
    bool run(int steps) {
        // Steps count from 1, so a failure at step n is replayed by a run of n steps. A count of
        // zero, which atoi also gives for text that is no number, runs no steps and returns true.
        for (int n = 1; n <= steps; ++n) {
            if (!step(n))
                return false;
        }
        return true;
    }

    bool shutDown() {
        begin(figures.steps + 1, "stop at the end of the run");
        devhost::unloadPlugin(plugin);
        watchdog.end();
        return check(figures.steps + 1, "stop at the end of the run", false);
    }

    const Figures& figuresSoFar() const { return figures; }
    int boxesClosed() const { return closer.closed(); }
    std::string failure;

private:
    bool load() {
        if (!devhost::loadPlugin(plugin, pluginPath))
            return false;
        realShellExecute = reinterpret_cast<ShellExecuteFn>(reinterpret_cast<void*>(
            routeImport(plugin.module, "shell32.dll", "ShellExecuteA", reinterpret_cast<void*>(&recordShellExecute))));
        return realShellExecute != nullptr;
    }

    // A start may fail on hostile settings; the next restart step tries again.
    void start(devhost::StartMode mode) { devhost::startPlugin(plugin, mode); }

    // The host may still list a window that has been destroyed; the handle is tested here so that
    // steps get a live window or null.
    HWND window() {
        HWND found = devhost::pluginWindow();
        if (found && !IsWindow(found)) {
            devhost::windowsRegisteredFor(HOST_MSG_BROADCAST); // drops the windows that are gone
            found = devhost::pluginWindow();
        }
        return found && IsWindow(found) ? found : nullptr;
    }

    POINT point(HWND target) {
        RECT client = {0, 0, 100, 100};
        GetClientRect(target, &client);
        if (random.percent(85))
            return {random.between(0, std::max<LONG>(client.right, 1)), random.between(0, std::max<LONG>(client.bottom, 1))};
        // -32768 and 32767 are the ends of the signed 16-bit coordinates that mouse messages
        // carry.
        const std::vector<int> edges = {-32768, -1000, -1, 0, 32767, 5000};
        // Braced initializers are evaluated left to right, so x is drawn before y whatever the
        // compiler, and a seed keeps its steps.
        return {random.pick(edges), random.pick(edges)};
    }

    devhost::Modifiers modifiers(int chance) {
        devhost::Modifiers held;
        held.ctrl = random.percent(chance);
        held.alt = random.percent(chance);
        return held;
    }

    static std::string modifierWords(const devhost::Modifiers& held) {
        return std::string(held.ctrl ? " ctrl" : "") + (held.alt ? " alt" : "");
    }

    static std::string at(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

    void begin(int n, const std::string& description) {
        current = description;
        // Read after the drive's own file writes and before the action, so that a difference found
        // by check comes from the action. A step that called begin first and then wrote a settings
        // file itself would be reported as a write by the plugin.
        settingsBefore = readFile(settingsPath);
        watchdog.begin(n, description, STEP_LIMIT_MS);
        startTick = GetTickCount();
    }

    // One random step; its rules are checked once it has run.
    bool step(int n) {
        ++figures.steps;
        // Two branches can raise this, a random broadcast and a menu choice: the ones whose
        // command text is not fixed in this class.
        bool mayWrite = false;
        HWND target = window();
        int kind = plugin.started && target ? random.below(100) : 95;
        if (kind < 40) {
            input(n, target, kind);
        } else if (kind < 54) {
            const std::string text = broadcastText(random, urls);
            mayWrite = writesSettings(text);
            begin(n, "broadcast " + printable(text));
            devhost::broadcast(text.c_str());
            ++figures.broadcasts;
        } else if (kind < 62) {
            POINT p = point(target);
            begin(n, "menu " + at(p));
            devhost::mouseInput(target, devhost::MouseAction::RightClick, p, devhost::Modifiers());
            ++figures.menus;
        } else if (kind < 75) {
            mayWrite = choose(n);
        } else if (kind < 81) {
            // Updates often, so that feeds arrive and their links are opened.
            const char* const words[] = {"@Skimlet.show", "@Skimlet.hide", "@Skimlet.toggle", "@BBShowPlugins",
                                         "@BBHidePlugins", "@Skimlet.update", "@Skimlet.update", "@Skimlet.update"};
            const char* text = words[random.below(8)];
            begin(n, std::string("broadcast ") + text);
            devhost::broadcast(text);
            ++figures.broadcasts;
        } else if (kind < 86) {
            newSettings(n);
        } else if (kind < 90) {
            writeFile(stylePath(), styleFile(random));
            begin(n, "style " + printable(readFile(stylePath())) + " then reload-style");
            devhost::reloadStyle();
            ++figures.styles;
        } else if (kind < 96) {
            const int ms = random.below(200);
            begin(n, "wait " + std::to_string(ms));
            devhost::pumpMessagesFor(static_cast<DWORD>(ms));
        } else {
            restart(n);
        }
        watchdog.end();
        // Taken before check, so the time the answer probe needs does not count toward the slowest
        // step.
        const DWORD took = GetTickCount() - startTick;
        if (took > figures.slowestMs) {
            figures.slowestMs = took;
            figures.slowestStep = n;
            figures.slowestDescription = current.substr(0, 160);
        }
        if (mayWrite)
            ++figures.writes;
        return check(n, current, mayWrite);
    }

    void input(int n, HWND target, int kind) {
        ++figures.inputs;
        if (kind < 10) {
            const devhost::MouseAction actions[] = {devhost::MouseAction::Click, devhost::MouseAction::Click,
                                                    devhost::MouseAction::Press, devhost::MouseAction::Release};
            const char* const names[] = {"click", "click", "down", "up"};
            const int which = random.below(4);
            POINT p = point(target);
            // A press with Ctrl or Alt starts the system's move or size loop, which ends only at a
            // release: a person lets go of the button, so only a whole click holds the keys.
            devhost::Modifiers held = which < 2 ? modifiers(5) : devhost::Modifiers();
            begin(n, std::string(names[which]) + " " + at(p) + modifierWords(held));
            devhost::mouseInput(target, actions[which], p, held);
        } else if (kind < 16) {
            POINT p = point(target);
            devhost::Modifiers held = modifiers(3);
            begin(n, "dblclick " + at(p) + modifierWords(held));
            devhost::mouseInput(target, devhost::MouseAction::DoubleClick, p, held);
        } else if (kind < 30) {
            const char* const names[] = {"up", "down", "left", "right", "home", "end", "pageup", "pagedown",
                                         "enter", "enter", "escape", "space", "tab", "delete", "f5", "a", "0"};
            std::string name = random.percent(90) ? names[random.below(17)] : std::to_string(random.between(1, 255));
            WORD key = 0;
            devhost::keyFromName(name, key);
            devhost::Modifiers held = modifiers(8);
            begin(n, "key " + name + modifierWords(held));
            devhost::keyInput(target, key, held);
        } else if (kind < 33) {
            // The pointer rests on a line (its tip comes after a while) or leaves the window.
            if (random.percent(75)) {
                POINT p = point(target);
                begin(n, "hover " + at(p));
                devhost::hoverInput(target, p);
            } else {
                begin(n, "leave");
                devhost::leaveInput();
            }
        } else if (kind < 37) {
            const int notches = random.percent(80) ? random.between(-5, 5) : random.between(-60, 60);
            devhost::Modifiers held = modifiers(10);
            begin(n, "wheel " + std::to_string(notches) + modifierWords(held));
            devhost::wheelInput(target, notches, held);
        } else {
            devhost::Modifiers held;
            (random.percent(50) ? held.ctrl : held.alt) = true;
            RECT client = {0, 0, 100, 100};
            GetClientRect(target, &client);
            POINT from = {random.between(0, std::max<LONG>(client.right - 1, 0)),
                          random.between(0, std::max<LONG>(client.bottom - 1, 0))};
            POINT to = {from.x + random.between(-400, 400), from.y + random.between(-400, 400)};
            begin(n, "drag " + at(from) + " " + at(to) + modifierWords(held));
            devhost::dragInput(target, from, to, held);
        }
    }

    struct Entry {
        std::vector<std::string> titles;
        // Points into the menu that entries walked, so it is good as long as that menu lives;
        // choose is done with it before it broadcasts the command.
        const HostMenuItem* item;
    };

    static void entries(const HostMenu& menu, std::vector<std::string>& path, std::vector<Entry>& found) {
        // path is shared by the recursion: a title is pushed before its item is handled and popped
        // after, so it names the way to the current item, and found gets a copy. Items of other
        // kinds, and submenus without a menu behind them, are passed over.
        for (const auto& item : menu.items) {
            path.push_back(item->title);
            if (item->kind == devhost::MenuItemKind::Submenu && item->submenu)
                entries(*item->submenu, path, found);
            else if (item->kind == devhost::MenuItemKind::Command || item->kind == devhost::MenuItemKind::Integer ||
                     item->kind == devhost::MenuItemKind::Text)
                found.push_back({path, item.get()});
            path.pop_back();
        }
    }

    // Chooses a random entry of the last menu shown, as the host's choose step does.
    bool choose(int n) {
        HostMenu* menu = devhost::lastShownMenu();
        std::vector<Entry> found;
        std::vector<std::string> path;
        if (menu)
            entries(*menu, path, found);
        if (found.empty()) {
            begin(n, "choose nothing: no menu has entries");
            return false;
        }
        const Entry& entry = found[static_cast<size_t>(random.below(static_cast<int>(found.size())))];
        std::string value;
        bool hasValue = entry.item->kind != devhost::MenuItemKind::Command;
        if (entry.item->kind == devhost::MenuItemKind::Integer) {
            const std::vector<int> numbers = {0, 1, -1, 100, 101, 2147483647, -2147483647 - 1};
            value = std::to_string(random.percent(50) ? random.between(-5, 120) : random.pick(numbers));
        } else if (entry.item->kind == devhost::MenuItemKind::Text) {
            value = entry.item->title == "url" ? hostileUrl(random, urls) : hostileText(random);
        }
        std::string line = "choose";
        for (size_t i = 0; i < entry.titles.size(); ++i)
            line += (i ? " > " : " ") + printable(entry.titles[i]);
        if (hasValue)
            line += " = " + printable(value);
        std::string command, error;
        if (!devhost::menuCommandForPath(*menu, entry.titles, hasValue ? value.c_str() : nullptr, command, error)) {
            // Two entries of one title: the path names the first, which may be of another kind.
            begin(n, line + " (not chosen: " + error + ")");
            return false;
        }
        begin(n, line);
        devhost::broadcast(command.c_str());
        ++figures.choices;
        return writesSettings(command);
    }

    void newSettings(int n) {
        const std::string file = settingsFile(random, urls);
        writeFile(settingsPath, file);
        const int how = random.below(3);
        const char* const ways[] = {"broadcast @Skimlet.settings.read", "reload-style", "restart"};
        // None of the three ways may write the file back: step leaves mayWrite false for them, so
        // a random file that is altered while being read fails the check.
        begin(n, "settings " + printable(file) + " then " + ways[how]);
        ++figures.settingsFiles;
        if (how == 0) {
            devhost::broadcast("@Skimlet.settings.read");
        } else if (how == 1) {
            devhost::reloadStyle();
        } else {
            devhost::stopPlugin(plugin);
            start(devhost::StartMode::Ex);
            ++figures.restarts;
        }
    }

    void restart(int n) {
        const devhost::StartMode modes[] = {devhost::StartMode::Ex, devhost::StartMode::Plain, devhost::StartMode::Slit};
        const char* const names[] = {"ex", "plain", "slit"};
        const int mode = random.below(3);
        const bool reload = random.percent(15);
        begin(n, std::string("stop, ") + (reload ? "unload, load, " : "") + "start " + names[mode]);
        devhost::stopPlugin(plugin);
        if (!devhost::otherPluginWindows(nullptr).empty()) {
            failure = "a window of the plugin (its tip) outlived endPlugin";
            return;
        }
        if (reload) {
            devhost::unloadPlugin(plugin);
            ++figures.reloads;
            if (!load()) {
                failure = "the plugin could not be loaded again";
                return;
            }
        }
        start(modes[mode]);
        ++figures.restarts;
    }

    bool fail(int n, const std::string& description, const std::string& what) {
        std::ostringstream text;
        // what may be a reference to failure itself, as check passes it, so the message is put
        // together in text before failure is overwritten. The result is false so that callers can
        // return the call directly.
        text << "random drive: FAILED CHECK at seed " << seed << " step " << n << ": " << what << "\n  step " << n
             << ": " << description << "\n  replay: SKIMLET_RANDOM_SEED=" << seed << " SKIMLET_RANDOM_STEPS=" << n;
        failure = text.str();
        return false;
    }

    bool check(int n, const std::string& description, bool mayWrite) {
        // A failure noted by the step and the recorded faults come first; the answer probe comes
        // last because it pumps messages and may take 20 s.
        if (!failure.empty())
            return fail(n, description, failure);
        const std::vector<std::string> faults = devhost::contractFaults();
        if (!faults.empty())
            return fail(n, description, "the host contract was broken: " + faults.front());
        if (!browser.faults.empty())
            return fail(n, description, browser.faults.front());
        // Contents are compared, so rewriting the same bytes does not count as a change.
        if (!mayWrite && readFile(settingsPath) != settingsBefore)
            return fail(n, description, "the settings file changed, though nothing asked to write it");
        if (plugin.started) {
            HWND target = window();
            if (!target)
                return fail(n, description, "the plugin runs, but its window is gone");
            if (!probe.answers(target))
                return fail(n, description, "the plugin window did not answer a message within 20 s");
        }
        return true;
    }

    const uint64_t seed;
    RandomSource random;
    StepWatchdog watchdog;
    BoxCloser closer;
    AnswerProbe probe;
    const std::string directory;
    const ServerUrls urls;
    const std::string pluginPath, settingsPath;
    devhost::Plugin plugin;
    std::string current, settingsBefore;
    DWORD startTick = 0;
    Figures figures;
};

// The recorder's lines: the number of arguments, then each after a tab.
std::vector<std::string> recorderLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(readFile(path));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

bool registerBrowserStandIn(const std::string& recorder) {
    // The command the end-to-end tests register too, so both leave the prefix alike.
    const std::string command = "\"" + recorder + "\" \"%1\"";
    for (const char* scheme : {"http\\shell\\open\\command", "https\\shell\\open\\command"}) {
        // RegSetValueA writes the default value of the key and creates the key if it is missing.
        // Nothing here takes the entries out again, so they stay after the run.
        if (RegSetValueA(HKEY_CLASSES_ROOT, scheme, REG_SZ, command.c_str(), static_cast<DWORD>(command.size())) !=
            ERROR_SUCCESS)
            return false;
    }
    return true;
}

std::string freshDirectory() {
    const std::string chosen = environment("SKIMLET_RANDOM_WORK");
    const std::string directory = windowsPath(chosen.empty() ? RANDOM_DRIVE_WORK : chosen);
    CreateDirectoryA(directory.c_str(), nullptr);
    // Lines left in opened.txt by an earlier run would be counted as this run's. The plugin's copy
    // is not in the list because CopyFileA overwrites it.
    for (const char* name : {"Skimlet.rc", "style.rc", "opened.txt", "events.log"})
        DeleteFileA((directory + "\\" + name).c_str());
    return directory;
}

TEST(RandomDrive, PluginHoldsUnderSeededRandomInput) {
    const std::string seedText = environment("SKIMLET_RANDOM_SEED");
    const uint64_t seed = seedText.empty() ? 1 : std::strtoull(seedText.c_str(), nullptr, 10);
    const std::string stepsText = environment("SKIMLET_RANDOM_STEPS");
    const int steps = stepsText.empty() ? DEFAULT_STEPS : std::atoi(stepsText.c_str());
    std::printf("random drive: seed %llu, %d steps (replay: SKIMLET_RANDOM_SEED=%llu)\n",
                static_cast<unsigned long long>(seed), steps, static_cast<unsigned long long>(seed));
    std::fflush(stdout);

    const std::string directory = freshDirectory();
    ASSERT_TRUE(CopyFileA(windowsPath(SKIMLET_PLUGIN).c_str(), (directory + "\\Skimlet.dll").c_str(), FALSE));
    const std::string recorder = windowsPath(URL_RECORDER);
    ASSERT_TRUE(registerBrowserStandIn(recorder));
    const std::string opened = directory + "\\opened.txt";
    SetEnvironmentVariableA("SKIMLET_E2E_RECORD", opened.c_str());

    HostileServers servers;
    ASSERT_TRUE(servers.start());
    ServerUrls urls;
    for (const HostileServer& server : servers.list()) {
        urls.all.push_back(server.url);
        if (server.good)
            urls.good.push_back(server.url);
    }

    devhost::RuntimeOptions options;
    options.recordMenus = true;
    options.pluginClassName = SKIMLET_CLASS_NAME;
    options.stylePath = directory + "\\style.rc";
    options.notificationLogPath = directory + "\\events.log";
    options.editorPath = recorder;
    ASSERT_TRUE(devhost::startRuntime(options));

    const DWORD start = GetTickCount();
    Figures figures;
    int boxes = 0;
    {
        RandomDrive drive(seed, directory, urls);
        ASSERT_TRUE(drive.startUp());
        const bool held = drive.run(steps) && drive.shutDown();
        figures = drive.figuresSoFar();
        boxes = drive.boxesClosed();
        EXPECT_TRUE(held) << drive.failure;
    }
    const DWORD seconds = (GetTickCount() - start) / 1000;

    // Every link and every editor start reached the recorder as a single argument.
    int editorStarts = 0;
    for (const devhost::ExecuteRecord& record : devhost::executeRecords())
        editorStarts += record.started ? 1 : 0;
    const size_t expected = browser.forwarded.size() + static_cast<size_t>(editorStarts);
    devhost::pumpMessagesUntil([&] { return recorderLines(opened).size() >= expected; }, 60000);
    std::multiset<std::string> handed(browser.forwarded.begin(), browser.forwarded.end());
    const std::string settingsPath = directory + "\\Skimlet.rc";
    for (const std::string& line : recorderLines(opened)) {
        const bool known = line.size() > 2 && (handed.count(line.substr(2)) || line.substr(2) == settingsPath);
        EXPECT_TRUE(line.compare(0, 2, "1\t") == 0 && known) << "the browser stand-in recorded: " << printable(line);
    }
    EXPECT_EQ(recorderLines(opened).size(), expected);

    std::printf("random drive: seed %llu: %d steps in %lu s; %d restarts (%d reloads), %d broadcasts, %d menus, "
                "%d choices, %d inputs, %d settings files, %d styles, %d writes allowed, %d boxes closed, "
                "%zu links and %d editor starts recorded, %d unanswered name queries; slowest step %lu ms (%d: %s)\n",
                static_cast<unsigned long long>(seed), figures.steps, seconds, figures.restarts, figures.reloads,
                figures.broadcasts, figures.menus, figures.choices, figures.inputs, figures.settingsFiles,
                figures.styles, figures.writes, boxes, browser.forwarded.size(), editorStarts, servers.nameQueries(),
                figures.slowestMs,
                figures.slowestStep, figures.slowestDescription.c_str());
    devhost::stopRuntime();
    servers.stop();
}

} // namespace
