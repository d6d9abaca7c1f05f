// The file-name extensions the program takes into a catalog, and those of Photoshop documents.
// Callers lower-case a file's extension (without the dot) and test membership.
#pragma once

#include <QSet>
#include <QString>

namespace pondlark {

// Built once, safely from any thread; read-only afterwards.
const QSet<QString> &importableFileExtensions();
const QSet<QString> &photoshopFileExtensions();

} // namespace pondlark
