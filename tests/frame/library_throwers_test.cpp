// The plugin's own throwers for the C++ library's strings and containers: every failure of the
// library still unwinds to the entry barriers, and only a size the memory cannot hold reaches the
// handlers of out-of-memory. A program without GoogleTest, which needs more of the library's
// throwers and so cannot link beside these; it prints each case that fails and exits 1.
#include "kit/exception_barrier.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

enum class Caught { outOfMemory, otherFailure, nothing };

template <class Body>
Caught failureOf(Body body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        return Caught::outOfMemory;
    } catch (const std::exception& failure) {
        return *failure.what() ? Caught::otherFailure : Caught::nothing;
    }
    return Caught::nothing;
}

// Kept from the optimizer, which would otherwise see the null or the length at compile time.
const char* volatile nullText = nullptr;
volatile size_t beyond = 3;

} // namespace

int main() {
    const struct {
        const char* name;
        void (*body)();
        Caught expected;
    } cases[] = {
        {"string from a null pointer", [] { std::string text(nullText); }, Caught::otherFailure},
        {"substring past the end", [] { (void)std::string("ab").substr(beyond); }, Caught::otherFailure},
        {"element past the end", [] { (void)std::string("ab").at(beyond); }, Caught::otherFailure},
        {"string longer than its limit",
         [] { std::string text; text.reserve(text.max_size() + beyond); }, Caught::otherFailure},
        {"vector longer than its limit",
         [] { std::vector<int> list; list.reserve(list.max_size() + beyond); }, Caught::otherFailure},
        {"count of elements beyond the address space",
         [] { (void)std::allocator<int>().allocate(size_t(-1) / 2 + beyond); }, Caught::outOfMemory},
        {"allocation the memory cannot hold",
         [] { (void)std::allocator<char>().allocate(size_t(-1) / 2 + beyond); }, Caught::outOfMemory},
    };
    int failed = 0;
    for (const auto& c : cases) {
        if (failureOf(c.body) != c.expected || runBarred(c.body)) {
            std::printf("FAILED: %s\n", c.name);
            ++failed;
        }
    }
    std::printf("%d of %d cases passed\n", int(std::size(cases)) - failed, int(std::size(cases)));
    return failed ? 1 : 0;
}
