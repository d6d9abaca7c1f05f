// The panel that asks where to save a catalog, over Qt's own QFileDialog: a "plk" package is a
// folder, so entering an existing one chooses it instead of stepping inside.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;

namespace pondlark {

// What a save panel shows; one panel serves catalogs, decks and documents.
struct SavePanelContent {
    QString title;
    // The confirm button.
    QString prompt = QStringLiteral("Save");
    // A line above the file list; none when empty.
    QString message;
    // Such as "PowerPoint decks (*.pptx)"; the extension without the dot goes in defaultSuffix.
    QString nameFilter;
    QString defaultSuffix;
    QString proposedName;
    // The starting folder; the panel's remembered one when empty.
    QString directory;
    // Options under the file list, owned by the panel from then on.
    QWidget *accessory = nullptr;
};

// The configured panel, not shown: Qt's own dialog, so that the message and the options can sit
// in its layout.
QFileDialog *makeSavePanel(const SavePanelContent &content, QWidget *parent = nullptr);

// The configured panel, not shown.
QFileDialog *makeCatalogSavePanel(const QString &proposedName, QWidget *parent = nullptr);

// A sheet over the window (free-standing without one). done is called exactly once, on the main
// thread: the chosen location, or none when the panel was cancelled or went away with its window.
void presentCatalogSavePanel(QWidget *window, const QString &proposedName,
                             std::function<void(std::optional<QUrl>)> done);

} // namespace pondlark
