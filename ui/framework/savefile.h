#pragma once

// Writing a file the user asked for, all or nothing, and saying in the user's
// words why it could not be written.

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmo::ui
{

// Writes `data` to `path` through a temporary file that replaces it only when
// complete: a failed write leaves neither a partial file nor the temporary one.
// Returns nothing on success, otherwise the cause in Japanese.
std::optional<QString> saveFile(const QString &path, const QByteArray &data);

// The cause of a failed write from its errno, in Japanese; empty when the
// number names no cause a user can act on.
QString writeProblem(int error);

// A file name made of the parts as they are read, without the characters file
// systems or desktops refuse: "/\:*?"<>|", control characters, a leading dot.
QString safeFileName(const QStringList &parts, const QString &suffix);

} // namespace velmo::ui
