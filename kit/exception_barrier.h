// exception_barrier.h — the one way code runs where the shell or the system calls in (the
// exports, the window and timer procedures, the worker's thread entry): no C++ exception gets
// past it, since beyond it lies code that cannot unwind C++ frames and would end the shell's
// process. The body's own failures are still its own business; this only stops what escapes.
#pragma once

#include <type_traits>
#include <utility>

// The body's result, or onEscape when an exception left the body.
template <class Result, class Body>
Result runBarred(Result onEscape, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return onEscape;
    }
}

// For a body without a result; true when it ran to its end.
template <class Body>
bool runBarred(Body&& body) noexcept {
    static_assert(std::is_void_v<decltype(body())>, "a body with a result names its answer on escape");
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        return false;
    }
}
