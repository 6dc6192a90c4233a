// identity.cpp — owns the identity table, the identity pointers and the composed command texts.
#include "identity.h"

#include "plugin_identity.h"

#include "kit/bounded_format.h"

const char* const coreVersion = "1";

namespace {
IdentityNames names;   // null until the first start; stays filled after a stop
CommandTexts commands; // empty until the first start

void compose(char (&buffer)[COMMAND_TEXT_SIZE], const char* format, const char* text) {
    // The texts are fixed and short; an overlong one would be a cut command, so none at all.
    formatInto(buffer, sizeof buffer, format, text);
}
}

const char* identityString(int id) {
    switch (id) {
    case ID_NAME:         return SKIMLET_NAME;
    case ID_VERSION:      return SKIMLET_VERSION;
    case ID_AUTHOR:       return SKIMLET_AUTHOR;
    case ID_RELEASE_DATE: return SKIMLET_RELEASE_DATE;
    case ID_WEB_PAGE:     return SKIMLET_WEB_PAGE;
    case ID_EMAIL:        return SKIMLET_EMAIL;
    case ID_CLASS_NAME:   return SKIMLET_CLASS_NAME;
    case ID_FULL_NAME:    return SKIMLET_FULL_NAME;
    }
    return nullptr;
}

void composeNames() {
    names.name = identityString(ID_NAME);
    names.className = identityString(ID_CLASS_NAME);
    names.version = identityString(ID_VERSION);
    names.author = identityString(ID_AUTHOR);
    names.releaseDate = identityString(ID_RELEASE_DATE);
    names.webPage = identityString(ID_WEB_PAGE);
    names.email = identityString(ID_EMAIL);
    names.fullName = identityString(ID_FULL_NAME);

    compose(commands.prefix, "@%s.", names.name);
    compose(commands.settingsRead, "%ssettings.read", commands.prefix);
    compose(commands.settingsWrite, "%ssettings.write", commands.prefix);
    compose(commands.settingsEdit, "%ssettings.edit", commands.prefix);
    compose(commands.about, "%sabout", commands.prefix);
    compose(commands.show, "%sshow", commands.prefix);
    compose(commands.hide, "%shide", commands.prefix);
    compose(commands.toggle, "%stoggle", commands.prefix);
}

const IdentityNames& identityNames() {
    return names;
}

const CommandTexts& commandTexts() {
    return commands;
}

const char* commandPrefix() {
    return commands.prefix;
}
