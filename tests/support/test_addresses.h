// test_addresses.h — the loopback addresses of the tests' own servers. The tests use ports 80
// and 443 only, so each test program that serves or refuses connections owns a range of 127.0.0.x
// addresses, and programs running side by side never meet. test_addresses.py reads the same
// list for the Python tests; both check that no two ranges overlap.
#pragma once

#include <string>

// X(program, first, last): 127.0.0.first to 127.0.0.last belong to program. Past 255 a number
// goes on into the next block: 512 + n is 127.0.2.n.
#define TEST_ADDRESS_RANGES(X)                                                                                 \
    X(http_fetcher_test, 10, 47)                                                                               \
    X(update_worker_test_2, 50, 53) /* second ranges: kept items, huge steps, colliding links */               \
    X(content_test_2, 54, 55)                                                                                  \
    X(bench_2, 56, 56)                                                                                         \
    X(random_drive_test_2, 57, 59)                                                                             \
    X(name_lookup_test, 60, 61)   /* 60 the silent name server, 61 the one-byte drip */                       \
    X(hanging_lookup_test, 62, 62) /* the silent name server */                                                \
    X(random_drive_lookup, 63, 64) /* the random drive's silent name server and one-byte drip */               \
    X(http_sequence_test, 70, 79)                                                                              \
    X(tls_servers, 80, 99) /* 80-84 nginx's TLS cases (scripts/nginx-tls.conf), 85-99 the TLS tests' own */    \
    X(update_worker_test, 100, 119)                                                                            \
    X(content_test, 120, 149)   /* the plugin's update worker and feed menu cases */                           \
    X(e2e_widget, 150, 159)     /* the widget's end-to-end module: 150 its nginx */                            \
    X(e2e, 160, 179)   /* 160 holds downloads open, 161 on one module each, 179 refuses */                    \
    X(bench, 180, 189) /* 180-182 and 185 fetches, 183 the update's feeds, 184 holds a download */             \
    X(random_drive_test, 190, 209)                                                                             \
    X(lifecycle_soak_test, 210, 229)                                                                           \
    X(feedcheck_test, 231, 250)                                                                                \
    X(update_worker_test_3, 513, 539) /* 127.0.2.1-27: downloads side by side */                              \
    X(random_drive_test_3, 540, 547)                                                                           \
    X(lifecycle_soak_test_2, 548, 555)                                                                         \
    X(bench_3, 556, 600) /* 556-570 answering late, 571-585 large bodies, 586 silent, 587-590 stops */      \
    X(document_cost_test, 601, 604)

enum class TestProgram {
#define TEST_ADDRESS_PROGRAM(program, first, last) program,
    TEST_ADDRESS_RANGES(TEST_ADDRESS_PROGRAM)
#undef TEST_ADDRESS_PROGRAM
};

struct TestAddressRange {
    int first, last;
};

constexpr TestAddressRange TEST_ADDRESS_RANGE_TABLE[] = {
#define TEST_ADDRESS_ENTRY(program, first, last) {first, last},
    TEST_ADDRESS_RANGES(TEST_ADDRESS_ENTRY)
#undef TEST_ADDRESS_ENTRY
};

constexpr bool testAddressRangesAreDisjoint() {
    constexpr int count = sizeof TEST_ADDRESS_RANGE_TABLE / sizeof TEST_ADDRESS_RANGE_TABLE[0];
    for (int i = 0; i < count; ++i) {
        const TestAddressRange& a = TEST_ADDRESS_RANGE_TABLE[i];
        // 127.0.0.1 is the project's nginx; 0 and 255 are no host's in any block.
        if (a.first < 2 || a.first > a.last || a.first % 256 == 0 || a.last % 256 == 255 ||
            a.first / 256 != a.last / 256)
            return false;
        for (int j = i + 1; j < count; ++j) {
            const TestAddressRange& b = TEST_ADDRESS_RANGE_TABLE[j];
            if (a.first <= b.last && b.first <= a.last)
                return false;
        }
    }
    return true;
}
static_assert(testAddressRangesAreDisjoint(), "two test programs share a loopback address");

// The program's n-th address, counted from 0; empty (no address at all) outside its range.
inline std::string testAddress(TestProgram program, int n) {
    const TestAddressRange& range = TEST_ADDRESS_RANGE_TABLE[static_cast<int>(program)];
    if (n < 0 || n > range.last - range.first)
        return std::string();
    const int number = range.first + n;
    return "127.0." + std::to_string(number / 256) + "." + std::to_string(number % 256);
}

// "http://" and the program's n-th address, then path; empty outside its range.
inline std::string testUrl(TestProgram program, int n, const std::string& path) {
    const std::string address = testAddress(program, n);
    return address.empty() ? address : "http://" + address + path;
}
