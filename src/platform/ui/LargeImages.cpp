#include "platform/ui/LargeImages.h"

#include <malloc.h>

namespace ui {

void reuseLargeImageMemory()
{
    static const bool applied = [] {
        // Blocks up to 32 MB (a 2560 x 1600 picture is 16 MB) come from the
        // heap, and up to 64 MB of free heap stays mapped.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)applied;
}

} // namespace ui
