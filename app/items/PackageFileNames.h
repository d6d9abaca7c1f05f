// The names files take inside a catalog package: what the save writes and what others may rely on
// a name to tell.
#pragma once

#include <QString>
#include <QStringView>

namespace pondlark::PackageFileNames {

// 8-4-4-4-12 hexadecimal digits, either letter case; checked in place, as it runs once per file
// of a large package.
bool isUuidText(QStringView text);
// The name before its last "." (a leading "." starts no extension).
QStringView withoutExtension(QStringView name);
// "<save token>-<UUID>" and an extension: the name a save installs a package file under. A save
// moves a file to such a name only when nothing is there and gives any other content a new name,
// so one such name stands for one content for as long as the file is there.
bool isSaveInstalledName(QStringView name);

} // namespace pondlark::PackageFileNames
