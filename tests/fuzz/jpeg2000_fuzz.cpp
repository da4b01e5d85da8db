// The JPEG 2000 reader, JP2 files and bare code streams: any input is refused
// with a reason or decoded within the pixel cap and the memory bound.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzimage::run(data, size, [](const QByteArray &b) {
        return b.startsWith(QByteArray("\x00\x00\x00\x0cjP  \r\n\x87\n", 12)) ||
               b.startsWith(QByteArray("\xff\x4f\xff\x51", 4));
    });
}
