// The one-panel-at-a-time rule with its log lines, and the file dialogs of the four kinds.
#include "platform/OpenPanel.h"

#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "platform/ContentTypes.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>

#include <algorithm>

#include <memory>

namespace pondlark {

namespace {

// Shows file dialogs one at a time and reports what was chosen. A request passes through begin,
// which claims the single active slot, then a scheduled showPanel, which has the presenter build
// and show the dialog, then finish, which frees the slot and calls the completion. A token made
// for each request ties these steps together, so a late callback cannot act on a newer request.
// Callbacks hold the coordinator weakly and do nothing once it is gone. The dialogs themselves
// come from makePanel, where the settings of each kind, the saved dialog state and the starting
// folder are applied in an order that matters.
QString wholeMilliseconds(double milliseconds)
{
    return QString::number(milliseconds, 'f', 0) + QStringLiteral("ms");
}

// A window can carry the panel as a sheet when it is shown, is no panel or sheet itself and shows
// no other sheet.
bool canCarrySheet(QWidget *window)
{
    if (!window || !window->isVisible())
        return false;
    if (qobject_cast<QDialog *>(window) || window->windowType() == Qt::Tool ||
        window->windowType() == Qt::Sheet || window->windowModality() == Qt::WindowModal)
        return false;
    // Only direct children count, and a dialog that is hidden or not window-modal does not block a
    // new sheet.
    const auto dialogs = window->findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    for (const QDialog *dialog : dialogs)
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal)
            return false;
    return true;
}

// Extensions plk and json become "*.plk *.json", the form a name filter takes between its
// parentheses.
QString patterns(const QStringList &extensions)
{
    QStringList globs;
    for (const QString &extension : extensions)
        globs << QStringLiteral("*.") + extension;
    return globs.join(QLatin1Char(' '));
}

// Qt's dialog enters a folder on Open; the catalog and import panels choose it instead, so that
// folders can be chosen beside files.
class FolderChoosingDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // Set by makePanel for the kinds where a folder is a valid answer; otherwise Open keeps Qt's
    // behaviour.
    bool choosesFolders = false;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        // The test for an empty list is needed because all_of is true for one.
        const bool allExist = !chosen.isEmpty() && std::all_of(chosen.begin(), chosen.end(), [](const QString &path) {
            return QFileInfo::exists(path);
        });
        const bool anyFolder = std::any_of(chosen.begin(), chosen.end(), [](const QString &path) {
            return QFileInfo(path).isDir();
        });
        if (choosesFolders && allExist && anyFolder) {
            // Calls the base of QFileDialog directly, since QFileDialog's own accept would enter
            // the folder. A name that does not exist never gets here and is left to QFileDialog to
            // handle.
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

// These texts appear in the log and are read back by openPanelKindFromRawValue, so they must stay
// distinct.
QString openPanelKindRawValue(OpenPanelKind kind)
{
    switch (kind) {
    case OpenPanelKind::catalog:
        return QStringLiteral("catalog");
    case OpenPanelKind::iViewCatalog:
        return QStringLiteral("iview-catalog");
    case OpenPanelKind::mediaImport:
        return QStringLiteral("media-import");
    case OpenPanelKind::helperApplications:
        return QStringLiteral("helper-applications");
    case OpenPanelKind::originalFolderAccess:
        return QStringLiteral("original-folder-access");
    }
    return {};
}

std::optional<OpenPanelKind> openPanelKindFromRawValue(const QString &text)
{
    // Compares against the texts of the function above, so the two cannot disagree. A new kind
    // must be added to this list as well as to the switch, or its text will not be recognised.
    for (const OpenPanelKind kind : {OpenPanelKind::catalog, OpenPanelKind::iViewCatalog, OpenPanelKind::mediaImport,
                                     OpenPanelKind::helperApplications, OpenPanelKind::originalFolderAccess})
        if (openPanelKindRawValue(kind) == text)
            return kind;
    return std::nullopt;
}

OpenPanelCoordinator::Collaborators OpenPanelCoordinator::Collaborators::standard()
{
    Collaborators collaborators;
    collaborators.presenter = &OpenPanelCoordinator::presentPanel;
    collaborators.schedule = [](std::function<void()> block) {
        postToMainThread(std::move(block));
    };
    // The panel is passed as a plain QObject, so one that is not a widget is left alone.
    collaborators.focus = [](QObject *panel) {
        if (auto *widget = qobject_cast<QWidget *>(panel)) {
            widget->raise();
            widget->activateWindow();
        }
    };
    collaborators.log = [](const QString &line) { appendIndexingLog(line); };
    collaborators.now = [] { return Clock::now(); };
    return collaborators;
}

OpenPanelCoordinator::OpenPanelCoordinator(Collaborators collaborators)
    : collaborators_(std::move(collaborators)), alive_(std::make_shared<OpenPanelCoordinator *>(this))
{
}

// Clearing the pointer covers a callback that has already locked the shared pointer, which would
// otherwise still lead to this object.
OpenPanelCoordinator::~OpenPanelCoordinator()
{
    *alive_ = nullptr;
}

OpenPanelCoordinator &OpenPanelCoordinator::shared()
{
    static OpenPanelCoordinator coordinator(Collaborators::standard());
    return coordinator;
}

// True means the request was accepted and a panel will be scheduled. False means another request
// is pending or on screen; the new completion is then dropped without being called.
bool OpenPanelCoordinator::begin(OpenPanelKind kind, QWidget *owner, std::function<void(QList<QUrl>)> completion,
                                 std::optional<QUrl> startingFolder)
{
    if (active_) {
        collaborators_.log(QStringLiteral("OPEN-PANEL DUPLICATE kind=") + openPanelKindRawValue(kind) +
                           QStringLiteral(" active=") + openPanelKindRawValue(active_->kind) +
                           QStringLiteral(" presented=") +
                           (active_->presented ? QStringLiteral("true") : QStringLiteral("false")));
        // A request whose panel has not been shown yet has nothing to bring forward.
        if (active_->presented && active_->panel)
            collaborators_.focus(active_->panel);
        return false;
    }
    const Uuid token = Uuid::random();
    // The slot is taken before anything is scheduled, so a second request is refused even while
    // the first panel is still waiting to appear.
    active_ = Active{token, kind, collaborators_.now(), {}, false, std::move(startingFolder)};
    std::weak_ptr<OpenPanelCoordinator *> alive = alive_;
    // The owner may be destroyed before the block runs; the pointer is then null and the panel
    // opens without a parent.
    QPointer<QWidget> weakOwner(owner);
    collaborators_.schedule([alive, weakOwner, token, kind, completion = std::move(completion)]() mutable {
        const auto coordinator = alive.lock();
        if (!coordinator || !*coordinator)
            return;
        (*coordinator)->showPanel(token, kind, weakOwner.data(), std::move(completion));
    });
    return true;
}

void OpenPanelCoordinator::showPanel(const Uuid &token, OpenPanelKind kind, QWidget *owner,
                                     std::function<void(QList<QUrl>)> completion)
{
    // The request this block was scheduled for may no longer be the active one.
    if (!active_ || active_->token != token)
        return;
    // Checked now rather than in begin, since the window may have been hidden or have gained a
    // sheet in between.
    QWidget *parent = canCarrySheet(owner) ? owner : nullptr;
    // Splits the time in the log: deferred runs from the request to this point, build from this
    // point until the presenter returns.
    const Clock::time_point start = collaborators_.now();
    collaborators_.log(QStringLiteral("OPEN-PANEL START kind=") + openPanelKindRawValue(kind) +
                       QStringLiteral(" deferred=") +
                       wholeMilliseconds(millisecondsSince(active_->requestedAt, start)) +
                       QStringLiteral(" owner=") + (parent ? QStringLiteral("sheet") : QStringLiteral("none")));
    std::weak_ptr<OpenPanelCoordinator *> alive = alive_;
    QObject *panel = collaborators_.presenter(
        kind, parent, [alive, token, completion = std::move(completion)](std::optional<QList<QUrl>> urls) {
            const auto coordinator = alive.lock();
            if (!coordinator || !*coordinator)
                return;
            (*coordinator)->finish(token, std::move(urls), completion);
        });
    // The presenter may already have reported a result, in which case finish has emptied the slot,
    // and its completion may even have begun another request. Nothing must then be recorded under
    // the old token.
    if (active_ && active_->token == token) {
        // After the panel took the folder it was last left in.
        if (auto *dialog = qobject_cast<QFileDialog *>(panel);
            dialog && active_->startingFolder && active_->startingFolder->isLocalFile())
            dialog->setDirectory(active_->startingFolder->toLocalFile());
        active_->panel = panel;
        // From here on a duplicate request raises this panel instead of only being logged.
        active_->presented = true;
        collaborators_.log(QStringLiteral("OPEN-PANEL BEGUN kind=") + openPanelKindRawValue(kind) +
                           QStringLiteral(" build=") +
                           wholeMilliseconds(millisecondsSince(start, collaborators_.now())));
    }
}

void OpenPanelCoordinator::finish(const Uuid &token, std::optional<QList<QUrl>> urls,
                                  const std::function<void(QList<QUrl>)> &completion)
{
    // A second answer for the same request ends here, because the first one emptied the slot.
    if (!active_ || active_->token != token)
        return;
    const Active finished = *active_;
    // Freed before the completion runs, so that the completion can itself begin another panel. The
    // copy above keeps the kind and the request time for the log line.
    active_.reset();
    // No answer and an empty selection are treated alike, as a cancel.
    const QList<QUrl> chosen = urls.value_or(QList<QUrl>());
    collaborators_.log(QStringLiteral("OPEN-PANEL RESULT kind=") + openPanelKindRawValue(finished.kind) +
                       QStringLiteral(" result=") + (chosen.isEmpty() ? QStringLiteral("cancel") : QStringLiteral("ok")) +
                       QStringLiteral(" count=") + QString::number(chosen.size()) + QStringLiteral(" elapsed=") +
                       wholeMilliseconds(millisecondsSince(finished.requestedAt, collaborators_.now())));
    // A cancel is only logged; the completion is not told of it.
    if (!chosen.isEmpty() && completion)
        completion(chosen);
}

namespace {

const QString importPanelFolderKey = QStringLiteral("mediaImportPanelFolder");

// The import panel opens in the folder the last import was chosen in, else in the user's pictures
// folder, else at home; never in the folder the program happened to start in, which the shared
// panel state would give a first import. It remembers the folder it is confirmed in.
void startImportPanelWhereImportsComeFrom(QFileDialog &dialog)
{
    QStringList candidates;
    if (const std::optional<QString> last = UserDefaults::shared().stringValue(importPanelFolderKey))
        candidates << *last;
    candidates << QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) << QDir::homePath();
    // The first folder that still exists wins, so a remembered folder that was deleted or is on an
    // unmounted disk falls through to the next one.
    for (const QString &folder : candidates) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            dialog.setDirectory(folder);
            break;
        }
    }
    // Accepted is not emitted on a cancel, so browsing elsewhere and cancelling leaves the
    // remembered folder as it was. What is stored is the folder the dialog was showing, not the
    // item chosen in it.
    QObject::connect(&dialog, &QFileDialog::accepted, &dialog, [&dialog] {
        UserDefaults::shared().setString(importPanelFolderKey, dialog.directory().absolutePath());
    });
}

} // namespace

// Builds and configures the dialog without showing it, which is left to presentPanel.
QFileDialog *OpenPanelCoordinator::makePanel(OpenPanelKind kind, QWidget *parent)
{
    auto *dialog = new FolderChoosingDialog(parent);
    dialog->choosesFolders = kind == OpenPanelKind::catalog || kind == OpenPanelKind::mediaImport ||
                             kind == OpenPanelKind::originalFolderAccess;
    // The platform dialog cannot be told that a folder is a document.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    switch (kind) {
    case OpenPanelKind::catalog: {
        dialog->setWindowTitle(QStringLiteral("Choose a Pondlark catalog package or legacy JSON snapshot."));
        // A catalog package is a folder, which this mode alone would not return; choosesFolders
        // and the handler for entered folders below let it through.
        dialog->setFileMode(QFileDialog::ExistingFile);
        QStringList extensions = ContentTypes::catalogDocument().extensions;
        extensions << QStringLiteral("json");
        dialog->setNameFilter(QStringLiteral("Catalogs (") + patterns(extensions) + QStringLiteral(")"));
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
        break;
    }
    case OpenPanelKind::iViewCatalog: {
        dialog->setWindowTitle(QStringLiteral("Choose an iView MediaPro catalog."));
        dialog->setFileMode(QFileDialog::ExistingFile);
        // Without extensions no filter is set, as an empty pattern list would leave nothing
        // sensible to match.
        const ContentType type = ContentTypes::iViewCatalog();
        if (!type.extensions.isEmpty())
            dialog->setNameFilter(QStringLiteral("iView catalogs (") + patterns(type.extensions) +
                                  QStringLiteral(")"));
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
        break;
    }
    case OpenPanelKind::mediaImport:
        // Images, documents, movies and sound cover nearly every file, and artwork or models of a
        // type the system does not know must still be choosable: no filter.
        dialog->setWindowTitle(
            QStringLiteral("Choose media files, vector artwork, 3D models, or folders to add to the current browser."));
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Import"));
        break;
    case OpenPanelKind::helperApplications:
        // An application here is a desktop entry or, for a program the desktop does not list, its
        // executable file.
        dialog->setWindowTitle(QStringLiteral("Choose applications to show in Pondlark context menus."));
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setNameFilters({QStringLiteral("Applications (*.desktop)"), QStringLiteral("All files (*)")});
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
        break;
    case OpenPanelKind::originalFolderAccess:
        dialog->setWindowTitle(
            QStringLiteral("Choose the folder that contains original media files, or one of their parent folders."));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Grant Access"));
        break;
    }
    // Restoring the state also restores the folder last shown, so the folders set for particular
    // kinds must come after it or they would be overwritten.
    keepFileDialogState(*dialog);
    if (kind == OpenPanelKind::mediaImport)
        startImportPanelWhereImportsComeFrom(*dialog);
    // The desktop's own application entries are where a user looks first, whatever folder another
    // panel was left in.
    if (kind == OpenPanelKind::helperApplications && QFileInfo(QStringLiteral("/usr/share/applications")).isDir())
        dialog->setDirectory(QStringLiteral("/usr/share/applications"));
    if (kind == OpenPanelKind::catalog) {
        // Entering a package means choosing it, so it is taken as one item.
        QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [dialog](const QString &path) {
            if (!isCatalogPackagePath(path))
                return;
            // Read back by presentPanel when the dialog finishes, in place of the selection, which
            // need not name the folder just entered.
            dialog->setProperty("pondlarkChosenPackage", QUrl::fromLocalFile(path));
            // Called through QDialog because QFileDialog makes its own done protected; the call is
            // virtual and still reaches it.
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        });
    }
    return dialog;
}

// Returns as soon as the panel is shown; the answer comes later through result, with no value for
// a cancel.
QObject *OpenPanelCoordinator::presentPanel(OpenPanelKind kind, QWidget *parent, ResultCallback result)
{
    QFileDialog *dialog = makePanel(kind, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The panel answers exactly once: when it ends, or when it is destroyed before that, as a sheet
    // is when its window closes.
    auto answer = std::make_shared<ResultCallback>(std::move(result));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int code) {
        // Taking the callback out of the shared holder leaves it empty, so the destroyed handler
        // that follows finds nothing to call.
        const auto callback = std::exchange(*answer, {});
        if (!callback)
            return;
        if (code != QDialog::Accepted) {
            callback(std::nullopt);
            return;
        }
        // Empty unless a package was entered, and then the ordinary selection is used.
        const QUrl package = dialog->property("pondlarkChosenPackage").toUrl();
        callback(package.isEmpty() ? dialog->selectedUrls() : QList<QUrl>{package});
    });
    // This handler uses only the shared holder, never the dialog, which is already being torn down
    // when the signal comes.
    QObject::connect(dialog, &QObject::destroyed, [answer] {
        if (const auto callback = std::exchange(*answer, {}))
            callback(std::nullopt);
    });
    // With a parent the panel blocks only that window; without one it is a window of its own.
    // Neither call waits for the user.
    if (parent) {
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
    } else {
        dialog->show();
    }
    return dialog;
}

// Restores the state saved by the last dialog and arranges for this one's to be saved. One key
// serves every dialog passed here, so they share their folder, history and layout.
void keepFileDialogState(QFileDialog &dialog)
{
    static const QString key = QStringLiteral("fileDialogState");
    // Nothing is stored before the first dialog has finished, and Qt's defaults then apply. The
    // state is binary, so it is kept as Base64 text.
    if (const std::optional<QString> state = UserDefaults::shared().stringValue(key))
        dialog.restoreState(QByteArray::fromBase64(state->toLatin1()));
    // Finished is emitted on a cancel too, so the state is saved however the dialog ends.
    QObject::connect(&dialog, &QFileDialog::finished, &dialog, [&dialog] {
        UserDefaults::shared().setString(key, QString::fromLatin1(dialog.saveState().toBase64()));
    });
}

bool isCatalogPackagePath(const QString &path)
{
    // Looks only at the name, not at the disk, and only at the last extension: Trip.PLK is a
    // package path and Trip.plk.zip is not.
    return QFileInfo(path).suffix().compare(QStringLiteral("plk"), Qt::CaseInsensitive) == 0;
}

} // namespace pondlark
