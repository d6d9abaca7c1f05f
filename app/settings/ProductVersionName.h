// The product's title with its version, as the About panel and the update check show it, and the
// running program's version and build as the bundle's information names them.
#pragma once

#include <QString>

namespace pondlark {

class BundleInfo;

// "Pondlark 2.1" or "Pondlark 2.1 Beta 1".
QString productVersionDisplayName(const QString &version, const QString &label);

// "CFBundleShortVersionString", or "1.0" when the bundle has none that is text.
QString applicationVersion(const BundleInfo &info);
// "CFBundleVersion", or "unknown" when the bundle has none that is text.
QString applicationBuild(const BundleInfo &info);
// "PondlarkReleaseLabel", empty when absent.
QString applicationReleaseLabel(const BundleInfo &info);

} // namespace pondlark
