// The panels' file dialog and the one-panel-at-a-time rule.
#include "platform/OpenPanel.h"

#include "diagnostics/ApplicationLog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace pondlark {

namespace {

class FileDialogPresenter final : public OpenPanelPresenter {
public:
    void run(OpenPanelKind kind, QWidget *window, std::function<void(QList<QUrl>)> completion) override
    {
        auto *dialog = new QFileDialog(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The platform dialog cannot be told that a folder is a document.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        switch (kind) {
        case OpenPanelKind::catalog:
            dialog->setWindowTitle(QStringLiteral("Open Catalog"));
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(QStringLiteral("Catalogs (*.plk *.json)"));
            break;
        case OpenPanelKind::iViewCatalog:
            dialog->setWindowTitle(QStringLiteral("Open iView Catalog"));
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(QStringLiteral("iView catalogs (*.ivc)"));
            break;
        case OpenPanelKind::mediaImport:
            dialog->setWindowTitle(QStringLiteral("Import"));
            dialog->setFileMode(QFileDialog::ExistingFiles);
            break;
        }
        auto chosen = std::make_shared<QList<QUrl>>();
        if (kind == OpenPanelKind::catalog) {
            // Entering a package means choosing it.
            QObject::connect(dialog, &QFileDialog::directoryEntered, dialog,
                             [dialog, chosen](const QString &path) {
                                 if (!isCatalogPackagePath(path))
                                     return;
                                 *chosen = {QUrl::fromLocalFile(path)};
                                 static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
                             });
        }
        QObject::connect(dialog, &QFileDialog::finished, dialog,
                         [dialog, chosen, completion = std::move(completion)](int result) {
                             if (result != QDialog::Accepted)
                                 chosen->clear();
                             else if (chosen->isEmpty())
                                 *chosen = dialog->selectedUrls();
                             completion(*chosen);
                         });
        dialog->open();
    }
};

std::shared_ptr<OpenPanelPresenter> &installedPresenter()
{
    static std::shared_ptr<OpenPanelPresenter> presenter;
    return presenter;
}

bool panelOpen = false;

QString kindName(OpenPanelKind kind)
{
    switch (kind) {
    case OpenPanelKind::catalog:
        return QStringLiteral("catalog");
    case OpenPanelKind::iViewCatalog:
        return QStringLiteral("iViewCatalog");
    case OpenPanelKind::mediaImport:
        return QStringLiteral("mediaImport");
    }
    return {};
}

} // namespace

OpenPanelPresenter &OpenPanelCoordinator::presenter()
{
    static FileDialogPresenter fileDialog;
    if (const auto &installed = installedPresenter())
        return *installed;
    return fileDialog;
}

void OpenPanelCoordinator::setPresenter(std::shared_ptr<OpenPanelPresenter> presenter)
{
    installedPresenter() = std::move(presenter);
    panelOpen = false;
}

bool OpenPanelCoordinator::begin(OpenPanelKind kind, QWidget *window,
                                 std::function<void(QList<QUrl>)> completion)
{
    if (panelOpen) {
        appendIndexingLog(QStringLiteral("OPEN-PANEL DUPLICATE kind=") + kindName(kind));
        return false;
    }
    panelOpen = true;
    presenter().run(kind, window, [completion = std::move(completion)](QList<QUrl> urls) {
        panelOpen = false;
        completion(std::move(urls));
    });
    return true;
}

bool OpenPanelCoordinator::isPanelOpen()
{
    return panelOpen;
}

bool isCatalogPackagePath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("plk"), Qt::CaseInsensitive) == 0;
}

} // namespace pondlark
