// The stored text is outside input (the settings file can be edited by hand): anything that is not
// exactly the expected shape reads as no watched folders.
#include "import/FolderWatchConfiguration.h"

#include "items/FolderPaths.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace pondlark {

// Turns a catalog's watch settings into compact JSON under a key of that catalog, and back. save
// encodes the configuration and writes the text; load reads the text and hands it to decoded, and
// falls back to a disabled configuration with no folders when nothing is stored or decoded rejects
// it. Both build their key through settingsKey, so a change there must keep them in step or stored
// entries are no longer found.
QString FolderWatchConfiguration::key(const QUrl &catalogURL)
{
    return QStringLiteral("folderWatch.") + standardizedPath(catalogURL);
}

QString FolderWatchConfiguration::settingsKey(const QUrl &catalogURL)
{
    QString text = key(catalogURL);
    // "%" must go first: done second, it would escape the "%" of a fresh "%5C" again. As ordered,
    // "a\b" becomes "a%5Cb", while a path that really contains "a%5Cb" becomes "a%255Cb", so the
    // two stay apart.
    text.replace(u'%', QStringLiteral("%25"));
    text.replace(u'\\', QStringLiteral("%5C"));
    return text;
}

QByteArray FolderWatchConfiguration::encoded() const
{
    QJsonObject object;
    object.insert(QStringLiteral("folderPaths"), QJsonArray::fromStringList(folderPaths));
    object.insert(QStringLiteral("enabled"), enabled);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FolderWatchConfiguration> FolderWatchConfiguration::decoded(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue paths = object.value(QStringLiteral("folderPaths"));
    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    // A missing member reads as an undefined value, which is neither array nor bool, so it fails
    // here too.
    if (!paths.isArray() || !enabled.isBool())
        return std::nullopt;
    FolderWatchConfiguration configuration;
    for (const QJsonValue &path : paths.toArray()) {
        // One entry that is not a string rejects the whole configuration; the rest of the list is
        // not kept.
        if (!path.isString())
            return std::nullopt;
        configuration.folderPaths.append(path.toString());
    }
    configuration.enabled = enabled.toBool();
    return configuration;
}

FolderWatchConfiguration FolderWatchConfiguration::load(const QUrl &catalogURL, const UserDefaults &defaults)
{
    const std::optional<QString> stored = defaults.stringValue(settingsKey(catalogURL));
    if (!stored)
        return {};
    return decoded(stored->toUtf8()).value_or(FolderWatchConfiguration{});
}

void FolderWatchConfiguration::save(const QUrl &catalogURL, UserDefaults &defaults, const QStringList &folderPaths,
                                    bool enabled)
{
    const FolderWatchConfiguration configuration{folderPaths, enabled};
    defaults.setString(settingsKey(catalogURL), QString::fromUtf8(configuration.encoded()));
}

} // namespace pondlark
