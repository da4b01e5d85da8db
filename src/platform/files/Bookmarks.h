#pragma once

#include <QByteArray>
#include <QUrl>
#include <optional>

// Bookmark data: a lasting reference to a file that the user chose, kept as
// bytes in settings and turned back into a file URL later. There is no
// sandbox here; the security-scope options are recorded in the data and
// asked for again when it is resolved.
namespace files {

enum BookmarkCreationOption : unsigned { WithSecurityScope = 1u << 11 };
enum BookmarkResolutionOption : unsigned { ResolveWithSecurityScope = 1u << 10 };

// The bookmark of an existing local file or folder; none for any other URL.
std::optional<QByteArray> bookmarkData(const QUrl &url, unsigned creationOptions);
// The file URL that bookmark data names; none when the data is damaged or its
// item is gone. `stale` tells that the item
// at the path is not the one bookmarked (it was replaced).
std::optional<QUrl> resolveBookmark(const QByteArray &data, unsigned resolutionOptions, bool *stale = nullptr);

} // namespace files
