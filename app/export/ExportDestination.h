// What every export asks of the folder it writes into: whether it can be written at all, asked
// before the check says Ready, and a new file written whole or not at all, failing with the
// system's reason ("No space left on device", "Read-only file system").
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pondlark {

// Creates a small probe file in the folder, writes a byte to it and removes it again; none when
// that worked, else the text to show: "Cannot write to <folder name>: <reason>".
std::optional<QString> destinationWriteProblem(const QString &folder);

// Writes the bytes to a new file at path (which must not exist) and closes it, each step
// checked. On any failure the partial file is removed and CollectionExportFailure carries the
// system's reason.
void writeNewExportFile(const QString &path, const QByteArray &bytes);

} // namespace pondlark
