// window_placement.h — position, size, z-order and extended style from the base settings.
#pragma once

// Runs after every settings read: places the window, makes it layered or not, and redraws.
void applyPlacement();
