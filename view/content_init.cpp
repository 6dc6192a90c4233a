// content_init.cpp — the content's start hook. The content reads the frame's records through
// frameState() whenever it needs them, so there is nothing to prepare.
#include "frame/content_hooks.h"

bool contentInit() {
    return true;
}
