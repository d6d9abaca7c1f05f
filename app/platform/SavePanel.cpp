#include "platform/SavePanel.h"

#include "platform/ContentTypes.h"
#include "platform/OpenPanel.h"

#include <QFileDialog>

#include <memory>
#include <utility>

namespace pondlark {

QFileDialog *makeCatalogSavePanel(const QString &proposedName, QWidget *parent)
{
    auto *panel = new QFileDialog(parent);
    // The platform dialog cannot be told that a folder is a document.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setWindowTitle(QStringLiteral("Save the current Pondlark catalog view."));
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    QStringList patterns;
    for (const QString &extension : ContentTypes::catalogDocument().extensions)
        patterns << QStringLiteral("*.") + extension;
    panel->setNameFilter(QStringLiteral("Pondlark catalogs (") + patterns.join(u' ') + u')');
    panel->setDefaultSuffix(QStringLiteral("plk"));
    keepFileDialogState(*panel);
    panel->selectFile(proposedName);
    QObject::connect(panel, &QFileDialog::directoryEntered, panel, [panel](const QString &path) {
        if (!isCatalogPackagePath(path))
            return;
        panel->setProperty("pondlarkChosenPackage", QUrl::fromLocalFile(path));
        static_cast<QDialog *>(panel)->done(QDialog::Accepted);
    });
    return panel;
}

void presentCatalogSavePanel(QWidget *window, const QString &proposedName,
                             std::function<void(std::optional<QUrl>)> done)
{
    QFileDialog *panel = makeCatalogSavePanel(proposedName, window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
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
