// owners.h — the tree's one kit of owners: each drawing object, handle, file, socket, lock hold,
// thread, window and its class, timer, menu, loaded library and heap block has exactly one,
// none can be copied, and each gives back what it holds when its scope ends. It lives at
// the bottom layer so the engine uses the same locks, handles and sockets as everyone above it.
// Sockets come from whichever Winsock header the includer took first; windows.h brings
// winsock.h, and a file that needs winsock2.h includes it before this one.
#pragma once

#include <windows.h>

#include "kit/gdi_audit.h"

#include <atomic>
#include <cstdlib>
#include <new>

// A kernel handle: a thread, an event, a process, a pipe end, a file (CreateFile's failure,
// INVALID_HANDLE_VALUE, is held as no handle).
class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : handle(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle; }
    void reset(HANDLE fresh = nullptr) {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = fresh;
    }

private:
    HANDLE handle;
};

class Socket {
public:
    explicit Socket(SOCKET s = INVALID_SOCKET) : owned(s) {}
    ~Socket() { reset(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return owned; }
    void reset(SOCKET fresh = INVALID_SOCKET) {
        if (owned != INVALID_SOCKET)
            closesocket(owned);
        owned = fresh;
    }
    // Hands the socket to code that closes it itself.
    SOCKET release() {
        const SOCKET held = owned;
        owned = INVALID_SOCKET;
        return held;
    }

private:
    SOCKET owned;
};

// A critical section for as long as the library, or the object holding it, exists.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section); }
    ~CriticalSection() { DeleteCriticalSection(&section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    CRITICAL_SECTION* get() { return &section; }

private:
    CRITICAL_SECTION section;
};

class SectionHold {
public:
    explicit SectionHold(CriticalSection& held) : section(held.get()) { EnterCriticalSection(section); }
    ~SectionHold() { LeaveCriticalSection(section); }
    SectionHold(const SectionHold&) = delete;
    SectionHold& operator=(const SectionHold&) = delete;

private:
    CRITICAL_SECTION* section;
};

class ExclusiveHold {
public:
    explicit ExclusiveHold(SRWLOCK& held) : lock(&held) { AcquireSRWLockExclusive(lock); }
    ~ExclusiveHold() { ReleaseSRWLockExclusive(lock); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    SRWLOCK* lock;
};

class SharedHold {
public:
    explicit SharedHold(SRWLOCK& held) : lock(&held) { AcquireSRWLockShared(lock); }
    ~SharedHold() { ReleaseSRWLockShared(lock); }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

private:
    SRWLOCK* lock;
};

// A thread that is always waited for before its handle goes: a DLL may be unloaded under a
// thread left running. The end of its scope waits without delivering messages, so only a
// thread that no longer sends may be left to it; a window thread waits with awaitDelivering.
class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread() { join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // False when no thread could be made. A thread already held is joined first.
    bool start(LPTHREAD_START_ROUTINE entry, void* argument) {
        join();
        thread.reset(CreateThread(nullptr, 0, entry, argument, 0, nullptr));
        return thread.get() != nullptr;
    }
    bool started() const { return thread.get() != nullptr; }
    HANDLE get() const { return thread.get(); }

    // Waits for the thread while delivering the messages other threads send to this one; the
    // handle stays. A sent message this thread has already noticed (a queue status check) no
    // longer counts as new, so the wait asks for any waiting one.
    void awaitDelivering() const {
        HANDLE waited = thread.get();
        if (!waited)
            return;
        for (;;) {
            DWORD woken = MsgWaitForMultipleObjectsEx(1, &waited, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
            if (woken != WAIT_OBJECT_0 + 1)
                return;
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    // Waits without delivering messages, then gives the handle back.
    void join() {
        if (!thread.get())
            return;
        WaitForSingleObject(thread.get(), INFINITE);
        thread.reset();
    }
    // For a thread already awaited.
    void forget() { thread.reset(); }

private:
    Handle thread;
};

// A system object given back by one call: a certificate or its chain, a buffer SSPI allocated,
// a window, a menu, a loaded library, a block from malloc. Release is a function object type
// that takes the object.
template <class T, class Release> class SystemObject {
public:
    SystemObject() = default;
    explicit SystemObject(T held) : object(held) {}
    ~SystemObject() { reset(); }
    SystemObject(const SystemObject&) = delete;
    SystemObject& operator=(const SystemObject&) = delete;
    T get() const { return object; }
    // Hands the object to code that gives it back itself, in an order of its own.
    T release() {
        T held = object;
        object = nullptr;
        return held;
    }
    // For a call that hands the object out through a pointer; whatever was held is released first.
    T* receive() {
        reset();
        return &object;
    }
    void reset(T fresh = nullptr) {
        if (object)
            Release()(object);
        object = fresh;
    }

private:
    T object = nullptr;
};

struct DestroyWindowCall {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using Window = SystemObject<HWND, DestroyWindowCall>;

struct DestroyMenuCall {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using Menu = SystemObject<HMENU, DestroyMenuCall>;

struct FreeLibraryCall {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = SystemObject<HMODULE, FreeLibraryCall>;

struct FreeBlock {
    void operator()(void* block) const { free(block); }
};
template <class T> using HeapBlock = SystemObject<T*, FreeBlock>;

// A registered window class, unregistered by its atom, which outlives any copy of its name.
class WindowClass {
public:
    WindowClass() = default;
    ~WindowClass() { unregister(); }
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

    // False when the system refused the class; a class already held is unregistered first.
    bool registerClass(const WNDCLASSA& wanted) {
        unregister();
        atom = RegisterClassA(&wanted);
        instance = wanted.hInstance;
        return atom != 0;
    }
    bool registered() const { return atom != 0; }
    // True when the system unregistered the class; false too when none was held.
    bool unregister() {
        if (!atom)
            return false;
        const bool unregistered = UnregisterClassA(MAKEINTATOM(atom), instance) != FALSE;
        atom = 0;
        return unregistered;
    }
    // Hands the class to code that unregisters it itself.
    void release() { atom = 0; }

private:
    ATOM atom = 0;
    HINSTANCE instance = nullptr;
};

// A timer of a window, or of the thread when the window is null (the system then picks the id).
class Timer {
public:
    Timer() = default;
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // False when the system made no timer; a timer already held is stopped first.
    bool start(HWND owner, UINT_PTR wantedId, UINT milliseconds, TIMERPROC callback = nullptr) {
        stop();
        window = owner;
        id = SetTimer(owner, wantedId, milliseconds, callback);
        return id != 0;
    }
    void stop() {
        if (id)
            KillTimer(window, id);
        id = 0;
    }
    bool running() const { return id != 0; }
    // The id WM_TIMER and the callback are given; 0 while stopped.
    UINT_PTR timerId() const { return id; }

private:
    HWND window = nullptr;
    UINT_PTR id = 0;
};

// A thread that its starter may stop waiting for and leave running, in a library that may be
// unloaded meanwhile: the thread holds a reference of its own on the library that holds its
// entry, taken before the thread exists and given back by the thread itself as its last act
// (FreeLibraryAndExitThread), so the code it runs stays mapped until it is done. The handle only
// watches the thread: letting it go leaves the thread running.
class LeavableThread {
public:
    LeavableThread() = default;
    LeavableThread(const LeavableThread&) = delete;
    LeavableThread& operator=(const LeavableThread&) = delete;

    // False when no thread could be made; the entry's result is the thread's exit code.
    bool start(LPTHREAD_START_ROUTINE entry, void* argument) {
        leave();
        Start* begun = new (std::nothrow) Start{entry, argument, nullptr};
        if (!begun)
            return false;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&LeavableThread::run)),
                                &begun->library)) {
            delete begun;
            return false;
        }
        thread.reset(CreateThread(nullptr, 0, &LeavableThread::run, begun, 0, nullptr));
        if (!thread.get()) {
            FreeLibrary(begun->library);
            delete begun;
            return false;
        }
        return true;
    }
    bool started() const { return thread.get() != nullptr; }
    // True once the thread has ended; waits at most milliseconds.
    bool endedWithin(DWORD milliseconds) const {
        return thread.get() && WaitForSingleObject(thread.get(), milliseconds) == WAIT_OBJECT_0;
    }
    // Stops watching; the thread runs on until its entry returns.
    void leave() { thread.reset(); }

    // Where each of these threads of the library starts: the system reports it for every
    // thread, which tells them apart from others.
    static DWORD WINAPI run(void* begun) {
        const Start start = *static_cast<Start*>(begun);
        delete static_cast<Start*>(begun);
        FreeLibraryAndExitThread(start.library, start.entry(start.argument));
    }

private:
    struct Start {
        LPTHREAD_START_ROUTINE entry;
        void* argument;
        HMODULE library;
    };

    Handle thread;
};

// One thread's hold on a record it shares with other threads: the record lives until the last
// hold lets go, so a thread that was left running still has the record it writes to.
template <class Record> class SharedRecord {
public:
    SharedRecord() = default;
    ~SharedRecord() { reset(); }
    SharedRecord(const SharedRecord&) = delete;
    SharedRecord& operator=(const SharedRecord&) = delete;

    // A fresh record, value-initialised, with this one hold; false when memory ran out.
    bool create() {
        reset();
        shared = new (std::nothrow) Block();
        return shared != nullptr;
    }
    // A further hold on the record, for another thread to take over with adopt (or to give back
    // with adopt and reset when that thread could not be made).
    void* share() const {
        shared->holders.fetch_add(1, std::memory_order_relaxed);
        return shared;
    }
    void adopt(void* hold) {
        reset();
        shared = static_cast<Block*>(hold);
    }
    Record* get() const { return shared ? &shared->record : nullptr; }
    Record* operator->() const { return &shared->record; }
    // Lets go of this hold; the last one frees the record.
    void reset() {
        if (shared && shared->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete shared;
        shared = nullptr;
    }

private:
    struct Block {
        std::atomic<long> holders{1};
        Record record{};
    };
    Block* shared = nullptr;
};

// A font, brush, pen or bitmap. It must no longer be selected anywhere when it is released.
template <class T> class GdiObject {
public:
    explicit GdiObject(T h = nullptr) : handle(h) {
        if (h)
            gdiAuditObjectTaken(h);
    }
    ~GdiObject() {
        if (handle)
            deleteGdiObject(handle);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    T get() const { return handle; }
    void reset(T fresh = nullptr) {
        if (handle)
            deleteGdiObject(handle);
        handle = fresh;
        if (fresh)
            gdiAuditObjectTaken(fresh);
    }
    void swap(GdiObject& other) {
        T mine = handle;
        handle = other.handle;
        other.handle = mine;
    }

private:
    T handle;
};

class MemoryDC {
public:
    explicit MemoryDC(HDC compatible) : dc(CreateCompatibleDC(compatible)) { gdiAuditDCTaken(dc); }
    ~MemoryDC() {
        if (!dc)
            return;
        gdiAuditDCReleasing(dc);
        DeleteDC(dc);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC get() const { return dc; }

private:
    HDC dc;
};

enum class WindowArea { Client, Whole };

// A window's device context, of its client area or of all of it with its frame; the screen's
// when the window is null.
class WindowDC {
public:
    explicit WindowDC(HWND painted = nullptr, WindowArea area = WindowArea::Client)
        : window(painted), dc(area == WindowArea::Whole ? GetWindowDC(painted) : GetDC(painted)) {
        gdiAuditDCTaken(dc);
    }
    ~WindowDC() {
        if (!dc)
            return;
        gdiAuditDCReleasing(dc);
        ReleaseDC(window, dc);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc; }

private:
    HWND window;
    HDC dc;
};

class PaintSession {
public:
    explicit PaintSession(HWND painted) : window(painted), dc(BeginPaint(painted, &paint)) { gdiAuditDCTaken(dc); }
    ~PaintSession() {
        gdiAuditDCReleasing(dc);
        EndPaint(window, &paint);
    }
    PaintSession(const PaintSession&) = delete;
    PaintSession& operator=(const PaintSession&) = delete;
    HDC get() const { return dc; }
    const RECT& area() const { return paint.rcPaint; }

private:
    HWND window;
    PAINTSTRUCT paint;
    HDC dc;
};

// Selects an object for one scope and puts the previous one back; a null object selects nothing.
class Selection {
public:
    Selection(HDC target, HGDIOBJ object) : dc(target), previous(object ? SelectObject(target, object) : nullptr) {}
    ~Selection() {
        if (previous)
            SelectObject(dc, previous);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc;
    HGDIOBJ previous;
};
