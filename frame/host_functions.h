// host_functions.h — the host's functions as the plugin calls them, looked up by name in the
// program that loaded the plugin, so one unchanged library runs in any host.
#pragma once

#include "host_interface.h"

struct HostFunctions {
    GetBBWndFn GetBBWnd;
    ReadIntFn ReadInt;
    ReadBoolFn ReadBool;
    ReadColorFn ReadColor;
    ReadStringFn ReadString;
    WriteIntFn WriteInt;
    WriteBoolFn WriteBool;
    WriteStringFn WriteString;
    GetSettingPtrFn GetSettingPtr;
    CreateStyleFontFn CreateStyleFont;
    MakeStyleGradientFn MakeStyleGradient;
    MakeNamedMenuFn MakeNamedMenu;
    MakeMenuItemFn MakeMenuItem;
    MakeMenuItemIntFn MakeMenuItemInt;
    MakeMenuItemStringFn MakeMenuItemString;
    MakeMenuNOPFn MakeMenuNOP;
    MakeSubmenuFn MakeSubmenu;
    ShowMenuFn ShowMenu;
    MakeStickyFn MakeSticky;
    GetBlackboxEditorFn GetBlackboxEditor;
    BBExecuteFn BBExecute;
};

// Looks every function up in the loading program. Answers false and names the first missing
// one in missingName when any is absent; the table is then left as it was.
bool resolveHostFunctions(const char** missingName);

// The table of the last successful resolve; all null before it.
const HostFunctions& host();
