// The program that links the host exports every host function under its plain name, which is
// how a plugin library finds them.
#include "host/host_exports.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportedNames, EveryHostFunctionIsFoundByNameOnTheProgramModule) {
    const struct {
        const char* name;
        void* function;
    } exports[] = {
        {"GetBBWnd", reinterpret_cast<void*>(&GetBBWnd)},
        {"ReadInt", reinterpret_cast<void*>(&ReadInt)},
        {"ReadBool", reinterpret_cast<void*>(&ReadBool)},
        {"ReadColor", reinterpret_cast<void*>(&ReadColor)},
        {"ReadString", reinterpret_cast<void*>(&ReadString)},
        {"WriteInt", reinterpret_cast<void*>(&WriteInt)},
        {"WriteBool", reinterpret_cast<void*>(&WriteBool)},
        {"WriteString", reinterpret_cast<void*>(&WriteString)},
        {"GetSettingPtr", reinterpret_cast<void*>(&GetSettingPtr)},
        {"CreateStyleFont", reinterpret_cast<void*>(&CreateStyleFont)},
        {"MakeStyleGradient", reinterpret_cast<void*>(&MakeStyleGradient)},
        {"MakeNamedMenu", reinterpret_cast<void*>(&MakeNamedMenu)},
        {"MakeMenuItem", reinterpret_cast<void*>(&MakeMenuItem)},
        {"MakeMenuItemInt", reinterpret_cast<void*>(&MakeMenuItemInt)},
        {"MakeMenuItemString", reinterpret_cast<void*>(&MakeMenuItemString)},
        {"MakeMenuNOP", reinterpret_cast<void*>(&MakeMenuNOP)},
        {"MakeSubmenu", reinterpret_cast<void*>(&MakeSubmenu)},
        {"ShowMenu", reinterpret_cast<void*>(&ShowMenu)},
        {"MakeSticky", reinterpret_cast<void*>(&MakeSticky)},
        {"GetBlackboxEditor", reinterpret_cast<void*>(&GetBlackboxEditor)},
        {"BBExecute", reinterpret_cast<void*>(&BBExecute)},
    };
    HMODULE program = GetModuleHandleA(nullptr);
    for (const auto& e : exports)
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(program, e.name)), e.function) << e.name;
    EXPECT_EQ(GetProcAddress(program, "_ReadInt"), nullptr) << "no decorated names";
}

} // namespace
