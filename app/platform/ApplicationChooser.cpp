// The application chooser as a modal dialog over the active window.
#include "platform/ApplicationChooser.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pondlark::ApplicationChooser {

namespace {

// A function-local static is built on first use, so it is ready whenever setChooser or choose
// first runs. It starts empty, and the reference lets setChooser replace the stored function in
// place.
Chooser &installedChooser()
{
    static Chooser chooser;
    return chooser;
}

// Blocks in the dialog's own event loop; the handlers below pass the result out through chosen,
// which they fill before accepting.
std::optional<Workspace::Application> runDialog(const Request &request)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Open With"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(request.message, &dialog));
    auto *list = new QListWidget(&dialog);
    for (const DesktopEntry &entry : DesktopEntries::applicationsFor(request.mimeType)) {
        // Giving the list as parent appends the row. An entry without a name shows its path, which
        // then also serves as the name in the returned Application.
        auto *row = new QListWidgetItem(entry.name.isEmpty() ? entry.filePath : entry.name, list);
        row->setData(Qt::UserRole, entry.filePath);
        row->setToolTip(entry.filePath);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QPushButton *open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    QPushButton *other = buttons->addButton(QStringLiteral("Other..."), QDialogButtonBox::ActionRole);
    // The first row was selected before the signal below is connected, so the initial state is set
    // by hand. With no applications listed, Open stays disabled and only "Other..." can give a
    // result.
    open->setEnabled(list->currentItem() != nullptr);
    layout->addWidget(buttons);

    std::optional<Workspace::Application> chosen;
    QObject::connect(list, &QListWidget::currentItemChanged, open,
                     [open](QListWidgetItem *current) { open->setEnabled(current != nullptr); });
    auto acceptRow = [&] {
        if (QListWidgetItem *row = list->currentItem()) {
            chosen = Workspace::Application{row->text(), row->data(Qt::UserRole).toString()};
            dialog.accept();
        }
    };
    QObject::connect(list, &QListWidget::itemActivated, &dialog, acceptRow);
    QObject::connect(open, &QPushButton::clicked, &dialog, acceptRow);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancelling the file dialog leaves this one open, since an ActionRole button does not close
    // it. The name drops the last suffix: "/opt/viewer.sh" becomes "viewer".
    QObject::connect(other, &QPushButton::clicked, &dialog, [&] {
        const QString path = QFileDialog::getOpenFileName(&dialog, QStringLiteral("Choose an Application"),
                                                          QStringLiteral("/usr/bin"));
        if (path.isEmpty())
            return;
        chosen = Workspace::Application{QFileInfo(path).completeBaseName(), path};
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return chosen;
}

} // namespace

std::optional<Workspace::Application> choose(const Request &request)
{
    // An empty std::function tests false, which leads to the dialog.
    if (const Chooser &chooser = installedChooser())
        return chooser(request);
    return runDialog(request);
}

void setChooser(Chooser chooser)
{
    installedChooser() = std::move(chooser);
}

} // namespace pondlark::ApplicationChooser
