// The program that links the host exports every host function under its plain name, which is
// how a plugin library finds them.
#include "host/shell/host_exports.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportedNames, EveryHostFunctionIsFoundByNameOnTheProgramModule) {
    const struct {
        const char* name;
        void* function;
    } exports[] = {
#define EXPORT_ENTRY(name, result, parameters) {#name, reinterpret_cast<void*>(&name)},
        HOST_FUNCTION_LIST(EXPORT_ENTRY)
#undef EXPORT_ENTRY
    };
    HMODULE program = GetModuleHandleA(nullptr);
    for (const auto& e : exports)
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(program, e.name)), e.function) << e.name;
    EXPECT_EQ(GetProcAddress(program, "_ReadInt"), nullptr) << "no decorated names";
}

} // namespace
