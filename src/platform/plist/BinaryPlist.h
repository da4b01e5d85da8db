#pragma once

#include "platform/plist/PropertyList.h"

// The "bplist00" codec behind plist::read and plist::write. libplist 2.2
// keeps every object of a binary list in one hash table of 4096 buckets
// while writing and reading, which makes a 10 000-planet archive take
// seconds; this codec is linear and checks untrusted input fully before it
// builds anything.
namespace plist::binary {

std::optional<Value> read(const QByteArray &bytes, qint64 maxNodes, QString *error);
// `uniqueTexts` false writes each string value where it stands (dictionary
// keys are still shared): for a keyed archive, whose strings the archiver
// has made unique already.
std::optional<QByteArray> write(const Value &root, QString *error, bool uniqueTexts = true);

} // namespace plist::binary
