// The product's title with its version.
#include "settings/ProductVersionName.h"

#include "platform/BundleResources.h"

namespace pondlark {

QString productVersionDisplayName(const QString &version, const QString &label)
{
    QString title = QStringLiteral("Pondlark ") + version;
    // The space belongs to the label, so a version without one gets no trailing space.
    if (!label.isEmpty())
        title += u' ' + label;
    return title;
}

QString applicationVersion(const BundleInfo &info)
{
    return info.stringValue(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("1.0"));
}

QString applicationBuild(const BundleInfo &info)
{
    return info.stringValue(QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("unknown"));
}

QString applicationReleaseLabel(const BundleInfo &info)
{
    // Empty rather than a placeholder, because productVersionDisplayName leaves an empty label out
    // of the title while any other text would be shown to the user.
    return info.stringValue(QStringLiteral("PondlarkReleaseLabel")).value_or(QString());
}

} // namespace pondlark
