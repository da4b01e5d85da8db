// The keyed-archive reader as the planet list and the light colours use it:
// any input must be refused or decoded, never crash, hang or leak, and what
// decodes must survive a round trip through the writer unchanged.
#include "platform/plist/KeyedArchive.h"
#include "project/format/ProjectFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto object = plist::keyed::unarchive(bytes)) {
        const auto again = plist::keyed::unarchive(plist::keyed::archive(*object));
        if (!again || !(*again == *object))
            std::abort();
    }
    if (const auto planets = project::decodePlanetList(bytes)) {
        const auto again = project::decodePlanetList(project::encodePlanetList(*planets));
        if (!again || *again != *planets)
            std::abort();
    }
    (void)project::decodeLightColorList(bytes);
    return 0;
}
