// terminate_handler.cpp — how the released plugin ends when the C++ library's terminate is
// reached. Linked into Skimlet.dll only: test programs keep the library's handler and its message.
//
// Every entry from the shell or the system is barred against exceptions, so terminate is reached
// only through a broken noexcept promise, from which the process cannot go on either way. The
// library's default handler prints the exception's demangled type to a standard error stream the
// shell does not have, then aborts; its demangler alone weighs a sixth of the plugin. This
// definition takes the place of that default handler in the link and only aborts.
#include <cstdlib>
#include <exception>

void __gnu_cxx::__verbose_terminate_handler() {
    std::abort();
}
