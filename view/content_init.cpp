// content_init.cpp — the content's start hook. The content reads the frame's records through
// frameView() whenever it needs them; only the worker's shutdown of a previous start is undone.
#include "engine/update_worker.h"
#include "frame/content_hooks.h"

bool contentInit() {
    resetUpdateWorker();
    return true;
}
