// The GIF reader: any input is refused with a reason or decoded within the
// pixel cap, never a crash, hang, leak or unbounded allocation.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzimage::run(data, size,
                          [](const QByteArray &b) { return b.startsWith("GIF87a") || b.startsWith("GIF89a"); });
}
