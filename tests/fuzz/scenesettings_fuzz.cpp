// The data2 reader: XML (libplist) or binary property lists, then the
// judging of the settings. Whatever reads must write and read back to the
// same bytes.
#include "platform/plist/PropertyList.h"
#include "project/format/ProjectFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto settings = project::decodeSceneSettings(bytes)) {
        project::DecodedPackage d;
        project::judgeSceneSettings(*settings, &d);
        // A binary data2 may hold texts XML cannot; the writer replaces those.
        const bool xmlSafe = std::all_of(settings->begin(), settings->end(), plist::xmlCanHold);
        const auto again = project::decodeSceneSettings(project::encodeSceneSettings(*settings));
        if (!again || (xmlSafe && *again != *settings))
            std::abort();
    }
    if (const auto value = plist::read(bytes)) {
        const auto written = plist::write(*value, plist::Format::Binary);
        if (!written)
            std::abort();
        const auto back = plist::read(*written);
        if (!back || plist::write(*back, plist::Format::Binary) != written)
            std::abort();
    }
    return 0;
}
