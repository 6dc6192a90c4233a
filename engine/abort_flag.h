// abort_flag.h — a stop asked for from another thread. The loops of an update step whose length
// a feed chooses (reading items, indexing and searching links, announcing) look at it between
// units of work, so that a stop ends them as promptly as it ends a download.
#pragma once

#include <atomic>

class AbortFlag {
public:
    void raise() { flag.store(true, std::memory_order_release); }
    void lower() { flag.store(false, std::memory_order_release); }
    bool raised() const { return flag.load(std::memory_order_acquire); }

    // A flag that nobody raises, for callers whose steps are never stopped.
    static const AbortFlag& never() {
        static const AbortFlag none;
        return none;
    }

private:
    std::atomic<bool> flag{false};
};
