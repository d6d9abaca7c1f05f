// The helper applications: their stored list, their menu entries and the availability cache.
#include "settings/HelperApplication.h"

#include "items/BrowserText.h"
#include "platform/ContentTypes.h"
#include "platform/DesktopEntry.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <unordered_set>

namespace pondlark {

namespace {

// Trimmed like a stored name, so a list normalised once is normalised already.
QString baseNameOf(const QString &path)
{
    // Only the last suffix goes: "org.gimp.GIMP.desktop" gives "org.gimp.GIMP".
    return QFileInfo(path).completeBaseName().trimmed();
}

// The desktop's image editors and viewers, the viewer last: entries in the system's application
// folder, under the names their packages give them.
const std::vector<QString> &defaultCandidatePaths()
{
    // Some applications appear under two file names. If both files exist both are kept, since
    // normalizedList tells applications apart by path.
    static const std::vector<QString> paths{
        QStringLiteral("/usr/share/applications/org.gimp.GIMP.desktop"),
        QStringLiteral("/usr/share/applications/gimp.desktop"),
        QStringLiteral("/usr/share/applications/org.kde.krita.desktop"),
        QStringLiteral("/usr/share/applications/org.inkscape.Inkscape.desktop"),
        QStringLiteral("/usr/share/applications/inkscape.desktop"),
        QStringLiteral("/usr/share/applications/org.darktable.darktable.desktop"),
        QStringLiteral("/usr/share/applications/darktable.desktop"),
        QStringLiteral("/usr/share/applications/org.kde.gwenview.desktop"),
        QStringLiteral("/usr/share/applications/org.gnome.eog.desktop"),
    };
    return paths;
}

// Compares the names as shown, so an application with a blank name sorts by its file name.
bool byDisplayName(const HelperApplication &a, const HelperApplication &b)
{
    return naturalLess(a.displayName(), b.displayName());
}

} // namespace

QString HelperApplication::displayName() const
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? baseNameOf(path) : trimmed;
}

// The other list functions and makeEntries pass through here, so they agree on order and
// duplicates. Normalising a normalised list changes nothing.
std::vector<HelperApplication> HelperApplication::normalizedList(const std::vector<HelperApplication> &apps)
{
    std::vector<HelperApplication> kept;
    std::unordered_set<QString> seen;
    for (const HelperApplication &app : apps) {
        const QString path = app.path.trimmed();
        // The first entry for a path wins, along with its name. Paths are compared as trimmed
        // text, without resolving links or cleaning separators.
        if (path.isEmpty() || !seen.insert(path).second)
            continue;
        const QString name = app.name.trimmed();
        // The fallback name is written into the entry, so encodeList stores it like a name the
        // user typed.
        kept.push_back({name.isEmpty() ? baseNameOf(path) : name, path});
    }
    std::stable_sort(kept.begin(), kept.end(), byDisplayName);
    return kept;
}

std::vector<HelperApplication> HelperApplication::decodeList(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    std::vector<HelperApplication> apps;
    for (const QJsonValue &element : document.array()) {
        // toObject gives an empty object for any other kind of element, and a missing key reads as
        // undefined, so these lookups are harmless before the check that follows.
        const QJsonObject object = element.toObject();
        const QJsonValue name = object.value(QLatin1String("name"));
        const QJsonValue path = object.value(QLatin1String("path"));
        // One bad element spoils the whole list: the stored text is not what this program wrote.
        if (!element.isObject() || !name.isString() || !path.isString())
            return {};
        apps.push_back({name.toString(), path.toString()});
    }
    return normalizedList(apps);
}

QString HelperApplication::encodeList(const std::vector<HelperApplication> &apps)
{
    QJsonArray array;
    for (const HelperApplication &app : normalizedList(apps))
        array.append(QJsonObject{{QStringLiteral("name"), app.name}, {QStringLiteral("path"), app.path}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Does not check that the path exists. A desktop entry that cannot be read, or whose name is
// blank, falls back to the file name.
HelperApplication HelperApplication::fromApplicationPath(const QString &path)
{
    QString name;
    if (path.endsWith(QLatin1String(".desktop"))) {
        if (const std::optional<DesktopEntry> entry = DesktopEntries::read(path))
            name = entry->name.trimmed();
    }
    return {name.isEmpty() ? baseNameOf(path) : name, path};
}

std::vector<HelperApplication> HelperApplication::defaultsAmong(const std::vector<QString> &candidatePaths)
{
    std::vector<HelperApplication> found;
    for (const QString &path : candidatePaths) {
        // A symbolic link whose target is gone counts as missing.
        if (QFileInfo::exists(path))
            found.push_back(fromApplicationPath(path));
    }
    return normalizedList(found);
}

const std::vector<HelperApplication> &HelperApplication::detectedDefaults()
{
    // An application installed while the program runs is not found until the next start.
    static const std::vector<HelperApplication> found = defaultsAmong(defaultCandidatePaths());
    return found;
}

std::vector<HelperApplication> HelperApplication::effectiveList(const QString &storedText)
{
    // A stored empty array and unreadable text both decode to an empty list, so both give the
    // defaults.
    std::vector<HelperApplication> stored = decodeList(storedText);
    return stored.empty() ? detectedDefaults() : stored;
}

// Counts, for each application, the files whose list contains its path. With lists {A, B}, {A} and
// {} for three files, A gets 2 of 3 and B gets 1 of 3, so A comes first.
std::vector<HelperApplicationMenuEntry>
HelperApplicationMenuEntry::makeEntries(const std::vector<HelperApplication> &apps,
                                        const std::vector<std::vector<QString>> &supportLists)
{
    std::vector<HelperApplicationMenuEntry> entries;
    for (const HelperApplication &app : HelperApplication::normalizedList(apps)) {
        // Linux file systems tell paths apart by case: the same file is the same text, in one
        // composition.
        const QString standardized = QDir::cleanPath(app.path).normalized(QString::NormalizationForm_C);
        qsizetype supported = 0;
        for (const std::vector<QString> &paths : supportLists) {
            // any_of adds 0 or 1 per file, so a path listed twice for one file still counts once
            // and the count cannot exceed the number of files.
            supported += std::any_of(paths.begin(), paths.end(), [&](const QString &path) {
                return QDir::cleanPath(path).normalized(QString::NormalizationForm_C) == standardized;
            });
        }
        // With no support lists both counts are 0, which title shows as the plain name.
        entries.push_back({app, supported, qsizetype(supportLists.size())});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        if (a.supportedItemCount != b.supportedItemCount)
            return a.supportedItemCount > b.supportedItemCount;
        return byDisplayName(a.app, b.app);
    });
    return entries;
}

// The plain name stands both for "opens all the files" and for "not known yet", so a menu built
// during a lookup makes no claim about support.
QString HelperApplicationMenuEntry::title() const
{
    const QString name = app.displayName();
    if (totalItemCount <= 0 || supportedItemCount == totalItemCount)
        return name;
    // A count above the total makes no sense for a set of files and is shown like no support at
    // all.
    if (supportedItemCount <= 0 || supportedItemCount > totalItemCount)
        return name + QStringLiteral(" (not registered)");
    return QStringLiteral("%1 (supports %2 of %3)").arg(name).arg(supportedItemCount).arg(totalItemCount);
}

HelperAppAvailabilityCache::HelperAppAvailabilityCache(Lookup lookup, QObject *parent)
    : QObject(parent), lookup_(std::move(lookup))
{
}

HelperAppAvailabilityCache &HelperAppAvailabilityCache::shared()
{
    static auto *cache = new HelperAppAvailabilityCache;
    return *cache;
}

HelperAppAvailabilityCache::Lookup HelperAppAvailabilityCache::desktopLookup()
{
    // Captures nothing, so it can run on a pool thread without touching a cache object.
    return [](const QString &extension) {
        std::vector<QString> paths;
        if (extension.isEmpty())
            return paths;
        const std::optional<ContentType> type = ContentTypes::forExtension(extension, ContentTypes::Conformance::data);
        if (!type)
            return paths;
        for (const DesktopEntry &entry : DesktopEntries::applicationsFor(type->identifier))
            paths.push_back(QDir::cleanPath(entry.filePath));
        return paths;
    };
}

// Works on a snapshot of the cache: it either has a list for every extension or starts a lookup
// and answers without counts. It is meant to be called again after willChange.
std::vector<HelperApplicationMenuEntry> HelperAppAvailabilityCache::menuEntries(const std::vector<HelperApplication> &apps,
                                                                                const QList<QUrl> &fileURLs)
{
    std::vector<QString> extensions;
    extensions.reserve(fileURLs.size());
    for (const QUrl &url : fileURLs)
        extensions.push_back(QFileInfo(url.path()).suffix().toLower());
    std::map<QString, std::vector<QString>> known;
    {
        // The map is copied so that the lock is held only briefly and the rest of the method needs
        // none.
        const std::lock_guard guard(state_->lock);
        known = state_->supportedAppPathsByExtension;
    }
    std::set<QString> missing;
    // An extension that no application handles is still known, with an empty list, so it is not
    // looked up again.
    for (const QString &extension : extensions) {
        if (!known.contains(extension))
            missing.insert(extension);
    }
    if (!missing.empty()) {
        // One unknown extension withholds the counts of all files, since a partial total would
        // mislead.
        startLookup(missing);
        return HelperApplicationMenuEntry::makeEntries(apps, {});
    }
    std::vector<std::vector<QString>> supportLists;
    supportLists.reserve(extensions.size());
    for (const QString &extension : extensions)
        supportLists.push_back(known[extension]);
    return HelperApplicationMenuEntry::makeEntries(apps, supportLists);
}

// Claims each extension under the lock before any work starts. If two menus ask for "png" in quick
// succession, the second finds it claimed and starts nothing.
void HelperAppAvailabilityCache::startLookup(const std::set<QString> &extensions)
{
    std::vector<QString> batch;
    {
        const std::lock_guard guard(state_->lock);
        for (const QString &extension : extensions) {
            // Checked again because the caller let go of the lock after its snapshot, and a lookup
            // may have finished in between.
            if (!state_->supportedAppPathsByExtension.contains(extension) &&
                state_->extensionsBeingResolved.insert(extension).second)
                batch.push_back(extension);
        }
    }
    if (batch.empty())
        return;
    // The task holds its own copy of the lookup and only weak references to the cache and its
    // state, so it neither keeps a destroyed cache's state alive nor reads its members.
    startOnPool(*QThreadPool::globalInstance(), [weakState = std::weak_ptr<State>(state_), lookup = lookup_,
                                                 owner = QPointer<HelperAppAvailabilityCache>(this), batch] {
        std::map<QString, std::vector<QString>> results;
        // Runs without the lock, so a slow lookup does not hold up menuEntries.
        for (const QString &extension : batch)
            results[extension] = lookup(extension);
        const std::shared_ptr<State> state = weakState.lock();
        // The cache is gone, so there is nowhere to put the results.
        if (!state)
            return;
        {
            // Storing a result and dropping its claim happen under one lock. Otherwise another
            // thread could see the extension as neither known nor claimed and look it up again.
            const std::lock_guard guard(state->lock);
            for (auto &[extension, paths] : results) {
                state->supportedAppPathsByExtension[extension] = std::move(paths);
                state->extensionsBeingResolved.erase(extension);
            }
        }
        // Sent after the results are stored and the lock is released, so a slot that rebuilds its
        // menu finds the new entries and can take the lock itself.
        postToMainThread(owner, [](HelperAppAvailabilityCache &cache) { Q_EMIT cache.willChange(); });
    });
}

} // namespace pondlark
