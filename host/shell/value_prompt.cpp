// value_prompt.cpp — an edit box with OK and Cancel, from a dialog template built in memory.
#include "host/shell/value_prompt.h"

#include "kit/code_pages.h"

#include <cstring>
#include <vector>

namespace devhost {
namespace {

// Asks for one line of text in a modal dialog that needs no resource file. DialogTemplate lays out
// the dialog's binary description as a run of 16-bit words, header first and then the controls.
// promptForValue hands it to Windows together with a pointer to the caller's string; promptProc
// fills the edit box from that string and writes back to it only on OK.
enum : WORD { EDIT_ID = 100 };
const WORD EDIT_CLASS = 0x0081, BUTTON_CLASS = 0x0080;

class DialogTemplate {
public:
    // itemCount must equal the number of addItem calls that follow, since Windows reads that many
    // controls from the template.
    DialogTemplate(const std::string& caption, WORD itemCount) {
        DWORD style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        addDword(style);
        addDword(0);
        words.push_back(itemCount);
        addBox(0, 0, 200, 46);
        words.push_back(0); // no menu
        words.push_back(0); // the default dialog class
        addText(caption);
        // DS_SETFONT makes Windows expect a point size and a font name here; style and fields must
        // change together.
        words.push_back(8);
        addText("MS Shell Dlg");
    }

    void addItem(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const char* text) {
        // Two words make a DWORD, so an even count is aligned. With the caption "Width" the header
        // takes 31 words; one zero is added and the item starts at word 32.
        while (words.size() % 2)
            words.push_back(0); // items start on a DWORD boundary
        addDword(style | WS_CHILD | WS_VISIBLE);
        addDword(0);
        addBox(x, y, cx, cy);
        words.push_back(id);
        // 0xFFFF announces that the class is given as a predefined atom instead of a name.
        words.push_back(0xFFFF);
        words.push_back(atom);
        addText(text);
        words.push_back(0); // no creation data
    }

    // The pointer is valid only until the next addItem or the end of this object, as the words may
    // move.
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words.data()); }

private:
    void addDword(DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    }
    void addBox(short x, short y, short cx, short cy) {
        for (short v : {x, y, cx, cy})
            words.push_back(static_cast<WORD>(v));
    }
    // Up to the text's first zero, and terminated; a text the code page cannot read is empty.
    void addText(const std::string& text) {
        std::wstring wide;
        if (wideFromCodePage(CP_ACP, text.c_str(), std::strlen(text.c_str()), wide) != CODE_PAGE_CONVERTED)
            wide.clear();
        for (wchar_t c : wide)
            words.push_back(static_cast<WORD>(c));
        words.push_back(0);
    }

    std::vector<WORD> words;
};

// The value to edit rides along in the dialog's user data.
void onInitDialog(HWND dialog, std::string* value) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(value));
    SetDlgItemTextA(dialog, EDIT_ID, value->c_str());
    SendDlgItemMessageA(dialog, EDIT_ID, EM_SETSEL, 0, -1);
}

void onOk(HWND dialog) {
    auto* value = reinterpret_cast<std::string*>(GetWindowLongPtrA(dialog, DWLP_USER));
    HWND edit = GetDlgItem(dialog, EDIT_ID);
    int length = GetWindowTextLengthA(edit);
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(edit, text.data(), length + 1);
    value->assign(text.data());
    EndDialog(dialog, IDOK);
}

// False for a command that is not one of the two buttons.
bool onCommand(HWND dialog, WORD id) {
    switch (id) {
    case IDOK:     onOk(dialog); return true;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return true;
    }
    return false;
}

INT_PTR CALLBACK promptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: onInitDialog(dialog, reinterpret_cast<std::string*>(lParam)); return TRUE;
    case WM_COMMAND:    return onCommand(dialog, LOWORD(wParam)) ? TRUE : FALSE;
    }
    return FALSE;
}

} // namespace

bool promptForValue(HWND owner, const std::string& title, std::string& value) {
    DialogTemplate dialog(title, 3);
    dialog.addItem(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 6, 188, 12, EDIT_ID, EDIT_CLASS, "");
    dialog.addItem(BS_DEFPUSHBUTTON | WS_TABSTOP, 90, 26, 50, 14, IDOK, BUTTON_CLASS, "OK");
    dialog.addItem(BS_PUSHBUTTON | WS_TABSTOP, 144, 26, 50, 14, IDCANCEL, BUTTON_CLASS, "Cancel");
    // A dialog that cannot be created returns 0 or -1, so failure looks like Cancel to the caller.
    return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), dialog.get(), owner, promptProc,
                                   reinterpret_cast<LPARAM>(&value)) == IDOK;
}

} // namespace devhost
