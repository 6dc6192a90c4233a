// identity.h — the plugin's identity texts and the command texts composed from them at start.
#pragma once

// Identity ids as the host asks for them through pluginInfo.
enum IdentityId : int {
    ID_NAME = 1,
    ID_VERSION = 2,
    ID_AUTHOR = 3,
    ID_RELEASE_DATE = 4,
    ID_WEB_PAGE = 5,
    ID_EMAIL = 6,
    ID_CLASS_NAME = 10,
    ID_FULL_NAME = 11,
};

// The frame's own version, shown in the About box.
extern const char* const coreVersion;

// The fixed text of an id; null for any other id.
const char* identityString(int id);

// The identity pointers as the start copied them; all null before the first start.
struct IdentityNames {
    const char* name;
    const char* className;
    const char* version;
    const char* author;
    const char* releaseDate;
    const char* webPage;
    const char* email;
    const char* fullName;
};

enum { COMMAND_TEXT_SIZE = 100 };

// The core commands, each "@<name>." followed by its word; filled at start, then unchanged.
struct CommandTexts {
    char prefix[COMMAND_TEXT_SIZE];
    char settingsRead[COMMAND_TEXT_SIZE];
    char settingsWrite[COMMAND_TEXT_SIZE];
    char settingsEdit[COMMAND_TEXT_SIZE];
    char about[COMMAND_TEXT_SIZE];
    char show[COMMAND_TEXT_SIZE];
    char hide[COMMAND_TEXT_SIZE];
    char toggle[COMMAND_TEXT_SIZE];
};

// Fills the identity pointers, then the prefix and the command texts.
void composeNames();

const IdentityNames& identityNames();
const CommandTexts& commandTexts();

// The prefix of every command addressed to the plugin, "@Skimlet." once started.
const char* commandPrefix();
