// Reveal, Open, Open With and the helper applications over the workspace.
#include "editing/OriginalFileCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/EditContext.h"
#include "originals/OriginalLocations.h"
#include "platform/ApplicationChooser.h"
#include "platform/ContentTypes.h"
#include "platform/MainThread.h"
#include "platform/Workspace.h"

#include <QFileInfo>
#include <QPointer>

#include <unordered_map>
#include <unordered_set>

namespace pondlark::OriginalFileCommands {

namespace {

// Turns catalog items into files found on disk, hands those to the workspace and puts the outcome
// in the window's status line. Item commands take identifiers, an item list and, for reveal and
// open, a resolver that decides which file stands for an item; the selection commands ask the
// browser and go through existingOriginalURL. With no file to hand over, a command stops at a
// message before anything is launched. Reveal and open-with report later through callbacks holding
// guarded pointers, while plain open reports at once. Only resolveOriginalPaths passes missing
// originals on to the scans; the other commands just tell the user.
QString plural(qsizetype count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

QString fileName(const QUrl &url)
{
    return url.fileName();
}

// Tests the recorded state, not the disk: an item can be online here and still have no file.
// missingOriginalMessage and resolveOriginalPaths depend on that difference to tell a vanished
// original from one already known to be offline.
bool isOnline(const BrowserItem &item)
{
    return item.fileURL && item.originalStatus == BrowserItemOriginalStatus::available;
}

// None covers both an empty selection and a selected item whose file is not found, so the callers
// have one message for the two cases.
std::optional<QUrl> selectedExistingOriginal(EditContext &edit)
{
    const std::optional<BrowserItem> item = edit.browser().selection().resolveSelectedItem();
    return item ? existingOriginalURL(*item) : std::nullopt;
}

QString mimeTypeOf(const QUrl &url)
{
    // Only the part after the last dot counts, so "scan.tar.gz" is looked up as "gz". A name
    // without a suffix, or one with an unknown suffix, ends up as generic data.
    const QString suffix = QFileInfo(url.toLocalFile()).suffix();
    const std::optional<ContentType> type =
        suffix.isEmpty() ? std::nullopt : ContentTypes::forExtension(suffix, ContentTypes::Conformance::data);
    return type ? type->identifier : ContentTypes::genericData().identifier;
}

// The file manager answers later: the status says what happened once it has, as Open does at
// once, and says nothing in a window that has gone meanwhile.
Workspace::RevealDone reportReveal(EditContext &edit, QString shown, QString failedPrefix)
{
    // The callback may outlive the window, so it captures this guarded pointer and its own texts
    // and never the reference to the context.
    QPointer<WindowStatusModel> status(&edit.status());
    return [status, shown = std::move(shown), failedPrefix = std::move(failedPrefix)](std::optional<QString> failure) {
        if (status)
            status->setStatusText(failure ? failedPrefix + *failure : shown);
    };
}

} // namespace

std::optional<QUrl> existingOriginalURL(const BrowserItem &item)
{
    if (!isOnline(item))
        return std::nullopt;
    // By path, so that the check costs one conversion to a URL, of the file found.
    const std::optional<QString> path = OriginalLocations::existingFilePath(item.fileURL.toLocalFile());
    if (!path)
        return std::nullopt;
    // Built from the path that was found, not from the recorded URL: an original recorded as A.JPG
    // but present as A.jpg is handed on under the name it has on disk.
    return QUrl::fromLocalFile(*path);
}

QList<QUrl> resolvedOriginalURLs(const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items,
                                 const Resolver &resolver)
{
    // The set makes the lookup cheap and absorbs repeated identifiers. The result's order
    // therefore comes from the item list and not from itemIDs.
    const std::unordered_set<Uuid> wanted(itemIDs.begin(), itemIDs.end());
    QList<QUrl> urls;
    for (const BrowserItem &item : items) {
        if (!wanted.contains(item.id))
            continue;
        if (std::optional<QUrl> url = resolver(item))
            urls.append(*url);
    }
    return urls;
}

QList<QUrl> existingOriginalURLs(const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items)
{
    return resolvedOriginalURLs(itemIDs, items, existingOriginalURL);
}

void resolveOriginalPaths(EditContext &edit, const QList<Uuid> &itemIDs)
{
    if (!edit.session())
        return;
    const std::unordered_set<Uuid> wanted(itemIDs.begin(), itemIDs.end());
    // Collected first and recorded in one call after the loop, so that whatever the recording does
    // to the session's items cannot disturb the iteration over them.
    std::unordered_set<Uuid> missing;
    for (const BrowserItem &item : edit.session()->items()) {
        if (wanted.contains(item.id) && isOnline(item) &&
            !OriginalLocations::existingFilePath(item.fileURL.toLocalFile()))
            missing.insert(item.id);
    }
    if (!missing.empty())
        edit.browser().scans().recordMissingOriginals(missing);
}

void revealItems(EditContext &edit, const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items,
                 const Resolver &resolver)
{
    // Points into the caller's list, so it is good only while that list stays unchanged. Should an
    // identifier occur twice among the items, the first one stands for it.
    std::unordered_map<Uuid, const BrowserItem *> firstOfID;
    for (const BrowserItem &item : items)
        firstOfID.try_emplace(item.id, &item);
    std::vector<BrowserItem> named;
    QList<QUrl> urls;
    // Walks the identifiers as given, unlike openItems, so the file manager receives the URLs in
    // the caller's order.
    for (const Uuid &id : itemIDs) {
        const auto found = firstOfID.find(id);
        if (found == firstOfID.end())
            continue;
        // Kept whether or not a file is found, because the message for an empty result needs the
        // items that failed to resolve.
        named.push_back(*found->second);
        if (std::optional<QUrl> url = resolver(*found->second))
            urls.append(*url);
    }
    // Only a complete miss is reported as missing. With three items named and two files found, the
    // two are revealed and the status speaks of "2 originals".
    if (urls.isEmpty()) {
        edit.status().setStatusText(missingOriginalMessage(named, QStringLiteral("reveal in File Manager")));
        return;
    }
    const QString what =
        urls.size() == 1 ? fileName(urls.front()) : QStringLiteral("%1 originals").arg(urls.size());
    Workspace::revealFiles(urls, reportReveal(edit, QStringLiteral("Revealed %1 in File Manager").arg(what),
                                              QStringLiteral("Could not reveal %1 in File Manager: ").arg(what)));
}

void openItems(EditContext &edit, const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items,
               const Resolver &resolver)
{
    const std::unordered_set<Uuid> wanted(itemIDs.begin(), itemIDs.end());
    std::vector<BrowserItem> named;
    QList<QUrl> urls;
    for (const BrowserItem &item : items) {
        if (!wanted.contains(item.id))
            continue;
        // Recorded before resolving, so that missingOriginalMessage can name what was asked for
        // when no URL comes out.
        named.push_back(item);
        if (std::optional<QUrl> url = resolver(item))
            urls.append(*url);
    }
    if (urls.isEmpty()) {
        edit.status().setStatusText(missingOriginalMessage(named, QStringLiteral("open")));
        return;
    }
    qsizetype opened = 0;
    // The single file opened need not be the first in the list, since others may have been refused
    // or have failed; its URL is kept for the message.
    QUrl lastOpened;
    std::optional<QString> refusal;
    for (const QUrl &url : urls) {
        // A program or launcher among the originals is never run, only refused.
        if (std::optional<QString> refused = Workspace::originalFileOpenRefusal(url.toLocalFile())) {
            refusal = std::move(refused);
        } else if (Workspace::openURL(url)) {
            ++opened;
            lastOpened = url;
        }
    }
    // Any success decides the message: of three files with one refused, the status says "Opened 2
    // items". A refusal is shown only when nothing opened, and it is then the last one met.
    if (opened == 1)
        edit.status().setStatusText(QStringLiteral("Opened %1").arg(fileName(lastOpened)));
    else if (opened > 1)
        edit.status().setStatusText(QStringLiteral("Opened %1 items").arg(opened));
    else if (refusal)
        edit.status().setStatusText(*refusal);
    else
        edit.status().setStatusText(
            QStringLiteral("Could not open selected original%1").arg(plural(urls.size())));
}

void revealSelected(EditContext &edit)
{
    const std::optional<QUrl> url = selectedExistingOriginal(edit);
    if (!url) {
        edit.status().setStatusText(
            QStringLiteral("Select an online original before showing it in File Manager"));
        return;
    }
    Workspace::revealFiles({*url},
                           reportReveal(edit, QStringLiteral("Showing %1 in File Manager").arg(fileName(*url)),
                                        QStringLiteral("Could not show %1 in File Manager: ").arg(fileName(*url))));
}

void openSelected(EditContext &edit)
{
    const std::optional<QUrl> url = selectedExistingOriginal(edit);
    if (!url) {
        edit.status().setStatusText(QStringLiteral("Select an online original before opening it"));
        return;
    }
    // Asked before openURL, and the return keeps a refused file from ever reaching it.
    if (const std::optional<QString> refusal = Workspace::originalFileOpenRefusal(url->toLocalFile())) {
        edit.status().setStatusText(*refusal);
        return;
    }
    edit.status().setStatusText(Workspace::openURL(*url)
                                    ? QStringLiteral("Opened %1").arg(fileName(*url))
                                    : QStringLiteral("Could not open %1").arg(fileName(*url)));
}

void openSelectedWithApplication(EditContext &edit)
{
    const std::unordered_set<Uuid> selected = edit.browser().selection().effectiveSelectedItemIDs();
    // A selection with a session goes through the item list, which gives the files catalog order
    // although the set has none. If none of them exists on disk, chooseApplicationAndOpen says so;
    // the single-item path below is not tried.
    if (!selected.empty() && edit.session()) {
        chooseApplicationAndOpen(edit, existingOriginalURLs(QList<Uuid>(selected.begin(), selected.end()),
                                                            edit.session()->items()));
        return;
    }
    const std::optional<QUrl> url = selectedExistingOriginal(edit);
    if (!url) {
        edit.status().setStatusText(QStringLiteral("Select an online original before opening it"));
        return;
    }
    chooseApplicationAndOpen(edit, {*url});
}

// Expects URLs already resolved to existing files, as both callers here pass them; it does not
// look at the disk itself.
void chooseApplicationAndOpen(EditContext &edit, const QList<QUrl> &urls)
{
    if (urls.isEmpty()) {
        edit.status().setStatusText(QStringLiteral("No online originals to open"));
        return;
    }
    const QString message = urls.size() == 1
                                ? QStringLiteral("Choose an application to open %1.").arg(fileName(urls.front()))
                                : QStringLiteral("Choose an application to open %1 selected items.").arg(urls.size());
    QPointer<EditContext> alive(&edit);
    // The chooser is given the type of the first file only, even when the selection mixes several
    // types.
    const std::optional<Workspace::Application> chosen =
        ApplicationChooser::choose({message, mimeTypeOf(urls.front())});
    // The dialog ran the event loop: the window may have closed meanwhile.
    if (!chosen || !alive)
        return;
    openURLsWithApplication(edit, urls, chosen->path, chosen->name);
}

void openWithHelperApplication(EditContext &edit, const QList<Uuid> &itemIDs, const QString &helperName,
                               const QString &helperPath, const std::vector<BrowserItem> &items)
{
    // The files are looked up before the helper, so with neither present the user reads about the
    // originals.
    const QList<QUrl> urls = resolvedOriginalURLs(itemIDs, items, existingOriginalURL);
    if (urls.isEmpty()) {
        edit.status().setStatusText(QStringLiteral("No online originals to open"));
        return;
    }
    QString name = helperName.trimmed();
    // A blank name falls back to the program's file name without its last suffix:
    // "/opt/viewer.AppImage" is shown as "viewer".
    if (name.isEmpty())
        name = QFileInfo(QUrl::fromLocalFile(helperPath).toLocalFile()).completeBaseName();
    if (!Workspace::applicationAt(helperPath)) {
        edit.status().setStatusText(QStringLiteral("%1 is no longer available").arg(name));
        return;
    }
    openURLsWithApplication(edit, urls, helperPath, name);
}

void openURLsWithApplication(EditContext &edit, const QList<QUrl> &urls, const QString &applicationPath,
                             const QString &applicationName)
{
    const std::optional<QString> error = Workspace::openWithApplication(applicationPath, urls);
    // Everything the report needs is copied into the queued call, because the caller's list and
    // strings may be gone by the time it runs. The context travels as a guarded pointer for the
    // same reason.
    postToMainThread(QPointer<EditContext>(&edit), [error, applicationName, urls](EditContext &controller) {
        reportOpenWithResult(controller, error, applicationName, urls);
    });
}

void reportOpenWithResult(EditContext &edit, const std::optional<QString> &error,
                          const QString &applicationName, const QList<QUrl> &urls)
{
    // An error stands for the whole launch, as the files were handed over in one call; there is no
    // count of files that opened.
    if (error)
        edit.status().setStatusText(
            QStringLiteral("Could not open with %1: %2").arg(applicationName, *error));
    else if (urls.size() == 1)
        edit.status().setStatusText(
            QStringLiteral("Opened %1 with %2").arg(fileName(urls.front()), applicationName));
    else
        edit.status().setStatusText(
            QStringLiteral("Opened %1 items with %2").arg(urls.size()).arg(applicationName));
}

QString missingOriginalMessage(const std::vector<BrowserItem> &items, const QString &action)
{
    std::vector<const BrowserItem *> missing;
    for (const BrowserItem &item : items) {
        // The callers come here when no item gave a URL, so an online item is one whose file was
        // not found. Offline items are left out of the count: one online and two offline items
        // give the message that names a single file.
        if (isOnline(item))
            missing.push_back(&item);
    }
    // Both texts go into one arg call, so a file name that itself contains "%2" is not filled in
    // with the action.
    if (missing.size() == 1)
        return QStringLiteral("Original missing from disk: %1 \u2014 cannot %2")
            .arg(fileName(*missing.front()->fileURL), action);
    if (missing.size() > 1)
        return QStringLiteral("%1 originals missing from disk \u2014 cannot %2").arg(missing.size()).arg(action);
    // Reached for an empty list as well as for items that are all offline.
    return QStringLiteral("No original to %1").arg(action);
}

} // namespace pondlark::OriginalFileCommands
