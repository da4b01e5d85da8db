#pragma once

#include <QFile>
#include <QString>

#include <ostream>
#include <sys/stat.h>

namespace filemodes {

// A file mode that assertions print in octal (0755, not 493), as modes are
// read.
struct Mode {
    mode_t bits;
    bool operator==(const Mode &other) const { return bits == other.bits; }
};

inline void PrintTo(const Mode &mode, std::ostream *os)
{
    *os << '0' << std::oct << mode.bits << std::dec;
}

// An item's permission, set-id and sticky bits, a link's own; all ones
// when it cannot be read.
inline Mode modeOf(const QString &path)
{
    struct stat st;
    return {::lstat(QFile::encodeName(path).constData(), &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(-1)};
}

} // namespace filemodes
