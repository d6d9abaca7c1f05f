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

// The configured panel, not shown.
QFileDialog *makeCatalogSavePanel(const QString &proposedName, QWidget *parent = nullptr);

// A sheet over the window (free-standing without one). done is called exactly once, on the main
// thread: the chosen location, or none when the panel was cancelled or went away with its window.
void presentCatalogSavePanel(QWidget *window, const QString &proposedName,
                             std::function<void(std::optional<QUrl>)> done);

} // namespace pondlark
