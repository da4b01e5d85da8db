#pragma once

// Window-sized pictures (the main view's, the backing store's) are made
// anew on every resize. By default the C library hands blocks that large
// straight back to the system and maps fresh, zeroed pages for the next
// one, so a live resize of a large window spends much of its time in page
// faults. This keeps such blocks in the heap for reuse. Process-wide; the
// first call applies it, later calls do nothing.
namespace ui {

void reuseLargeImageMemory();

} // namespace ui
