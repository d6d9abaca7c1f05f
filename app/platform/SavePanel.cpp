/*
 * Builds Qt save dialogs and hands the user's choice to a callback, once. A general panel is set
 * up from a content description, the catalog panel adds its filter and suffix to that, and
 * presenting it wires up the answer. An existing catalog is a folder, so entering one counts as
 * choosing it: its URL is kept in a dynamic property of the panel, which the finished handler
 * reads before it looks at the selected files.
 */
#include "platform/SavePanel.h"

#include "platform/ContentTypes.h"
#include "platform/OpenPanel.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include <memory>
#include <utility>

namespace pondlark {

QFileDialog *makeSavePanel(const SavePanelContent &content, QWidget *parent)
{
    auto *panel = new QFileDialog(parent);
    // The platform dialog cannot be told that a folder is a document, nor take our options.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setWindowTitle(content.title);
    panel->setLabelText(QFileDialog::Accept, content.prompt);
    if (!content.nameFilter.isEmpty())
        panel->setNameFilter(content.nameFilter);
    if (!content.defaultSuffix.isEmpty())
        panel->setDefaultSuffix(content.defaultSuffix);
    keepFileDialogState(*panel);
    // Applied after keepFileDialogState, so a directory named by the caller has the last word.
    if (!content.directory.isEmpty())
        panel->setDirectory(content.directory);
    panel->selectFile(content.proposedName);
    // Qt's own dialog lays itself out on a grid: the message goes above, the options below.
    if (auto *grid = qobject_cast<QGridLayout *>(panel->layout())) {
        if (!content.message.isEmpty()) {
            auto *message = new QLabel(content.message, panel);
            message->setObjectName(QStringLiteral("savePanelMessage"));
            message->setWordWrap(true);
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
        if (content.accessory) {
            content.accessory->setParent(panel);
            // rowCount() has grown if a message was added, so the options get a row of their own
            // beneath it.
            grid->addWidget(content.accessory, grid->rowCount(), 0, 1, grid->columnCount());
        }
    } else if (content.accessory) {
        // The panel owns the accessory with or without a grid, and deletes it with itself.
        content.accessory->setParent(panel);
    }
    return panel;
}

QFileDialog *makeCatalogSavePanel(const QString &proposedName, QWidget *parent)
{
    QStringList patterns;
    for (const QString &extension : ContentTypes::catalogDocument().extensions)
        patterns << QStringLiteral("*.") + extension;
    SavePanelContent content;
    content.title = QStringLiteral("Save the current Pondlark catalog view.");
    // Qt reads the patterns between the parentheses, split at spaces: extensions "a" and "b" would
    // give "(*.a *.b)".
    content.nameFilter = QStringLiteral("Pondlark catalogs (") + patterns.join(u' ') + u')';
    content.defaultSuffix = QStringLiteral("plk");
    content.proposedName = proposedName;
    QFileDialog *panel = makeSavePanel(content, parent);
    QObject::connect(panel, &QFileDialog::directoryEntered, panel, [panel](const QString &path) {
        if (!isCatalogPackagePath(path))
            return;
        // Must be set before done(), which emits finished while it runs.
        panel->setProperty("pondlarkChosenPackage", QUrl::fromLocalFile(path));
        // done() is protected in QFileDialog but public in QDialog, hence the cast; being virtual,
        // it still runs the dialog's own version.
        static_cast<QDialog *>(panel)->done(QDialog::Accepted);
    });
    return panel;
}

void presentCatalogSavePanel(QWidget *window, const QString &proposedName,
                             std::function<void(std::optional<QUrl>)> done)
{
    QFileDialog *panel = makeCatalogSavePanel(proposedName, window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Both handlers below share this one function. Whichever runs first swaps it for an empty one
    // before calling it, so the other finds nothing to call.
    auto answer = std::make_shared<std::function<void(std::optional<QUrl>)>>(std::move(done));
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, answer](int code) {
        const auto callback = std::exchange(*answer, {});
        if (!callback)
            return;
        const QUrl package = panel->property("pondlarkChosenPackage").toUrl();
        const QStringList files = panel->selectedFiles();
        if (code != QDialog::Accepted)
            callback(std::nullopt);
        else if (!package.isEmpty())
            callback(package);
        else if (!files.isEmpty() && !files.front().isEmpty())
            callback(QUrl::fromLocalFile(files.front()));
        else
            callback(std::nullopt);
    });
    // Covers a panel destroyed without finishing, for instance along with its parent window: the
    // caller still gets an answer, none. The handler captures only the answer, as the panel is
    // already being torn down.
    QObject::connect(panel, &QObject::destroyed, [answer] {
        if (const auto callback = std::exchange(*answer, {}))
            callback(std::nullopt);
    });
    if (window) {
        panel->setWindowModality(Qt::WindowModal);
        panel->open();
    } else {
        panel->show();
    }
}

} // namespace pondlark
