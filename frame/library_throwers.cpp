// library_throwers.cpp — the C++ library's throwers for its strings and containers, as the
// released plugin has them. Linked into Skimlet.dll only: test programs keep the library's own.
//
// The library's throwers all live in one object, which constructs its logic errors from a
// copy-on-write string: taking it in pulls the whole second string implementation, about 50 KB,
// a sixth of the plugin. These definitions take its place in the link. Out of memory stays
// std::bad_alloc, which the reader and the worker handle; every other failure stays an exception
// that no handler below the entry barriers catches, as the library's logic errors were.
// Plugin code that comes to need another of the library's throwers (std::function's, the
// threads', a number conversion's) fails the link with a multiple definition of these: define
// that one here as well, throwing what the library throws unless that pulls the old string in.
#include <exception>
#include <new>

namespace {

class LibraryMisuse : public std::exception {
public:
    explicit LibraryMisuse(const char* text) noexcept : message(text) {}
    const char* what() const noexcept override { return message; }

private:
    const char* message;
};

} // namespace

namespace std {

void __throw_bad_alloc() {
    throw bad_alloc();
}

// A count of elements whose size in bytes would not fit in a size_t.
void __throw_bad_array_new_length() {
    throw bad_alloc();
}

void __throw_length_error(const char* message) {
    throw LibraryMisuse(message);
}

void __throw_logic_error(const char* message) {
    throw LibraryMisuse(message);
}

void __throw_out_of_range(const char* message) {
    throw LibraryMisuse(message);
}

// The message keeps its placeholders: nobody reads it but a debugger.
void __throw_out_of_range_fmt(const char* format, ...) {
    throw LibraryMisuse(format);
}

} // namespace std
