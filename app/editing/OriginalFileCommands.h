// Handing originals to the desktop: show them in the file manager, open them with their default
// applications, with an application the user picks, or with a helper application. Each original
// is looked up on disk first; one that is gone is named in the status and, for the item
// commands, recorded as offline. Main thread; an application's launch reports back by a queued
// call.
#pragma once

#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

class EditContext;

namespace OriginalFileCommands {

using Resolver = std::function<std::optional<QUrl>(const BrowserItem &)>;

// An online original's file as it exists on disk, under its recorded name or the other spelling
// of its extension; none when the item is not online or nothing is there.
std::optional<QUrl> existingOriginalURL(const BrowserItem &item);
// In the order of the item list, items without a URL left out.
QList<QUrl> resolvedOriginalURLs(const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items,
                                 const Resolver &resolver);
QList<QUrl> existingOriginalURLs(const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items);

// Records an offline observation for each named online original that is gone; paths stay.
void resolveOriginalPaths(EditContext &edit, const QList<Uuid> &itemIDs);
void revealItems(EditContext &edit, const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items,
                 const Resolver &resolver);
void openItems(EditContext &edit, const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items,
               const Resolver &resolver);

// The selection commands of the Action menu.
void revealSelected(EditContext &edit);
void openSelected(EditContext &edit);
void openSelectedWithApplication(EditContext &edit);

// Asks for an application and opens the files with it; a cancelled choice says nothing.
void chooseApplicationAndOpen(EditContext &edit, const QList<QUrl> &urls);
void openWithHelperApplication(EditContext &edit, const QList<Uuid> &itemIDs, const QString &helperName,
                               const QString &helperPath, const std::vector<BrowserItem> &items);
// Starts the application on the files and reports through a queued call.
void openURLsWithApplication(EditContext &edit, const QList<QUrl> &urls, const QString &applicationPath,
                             const QString &applicationName);
void reportOpenWithResult(EditContext &edit, const std::optional<QString> &error,
                          const QString &applicationName, const QList<QUrl> &urls);

// Names the online originals among the items that were not found, for the action.
QString missingOriginalMessage(const std::vector<BrowserItem> &items, const QString &action);

} // namespace OriginalFileCommands

} // namespace pondlark
