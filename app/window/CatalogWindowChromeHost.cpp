// The frame of a catalog window, filled from its document controller and current session.
#include "window/CatalogWindowChromeHost.h"

#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "shell/WindowCloseDecision.h"

namespace pondlark {

namespace {

// Where Qt puts the edited mark; a literal "[*]" in a catalog name is written twice, as Qt reads it.
const QString editedMarkPlaceholder = QStringLiteral("[*]");

} // namespace

// The document must have a session, as it is dereferenced unchecked. Title, file and edited flag
// are copies of the moment, which is why the host evaluates again on changes. The busy check
// instead asks the document when it is called, through a reference, so the document must outlive
// the configuration.
CatalogWindowChromeHost::Configurator CatalogWindowChromeHost::configuratorFor(CatalogDocumentController &document)
{
    Configurator configurator;
    const CatalogDocumentSession &session = *document.session();
    configurator.title = document.catalogDisplayName();
    configurator.representedURL = session.savedCatalogURL();
    configurator.isDocumentEdited = session.hasUnsavedChanges();
    configurator.coordination.sessionID = session.id();
    configurator.coordination.hasBusyWorkForQuit = [&document] { return windowHasBusyWorkForQuit(document); };
    configurator.coordination.onCloseRequest = windowCloseDecision(document);
    configurator.coordination.onRepeatedCloseRequest = repeatedWindowCloseRequest(document);
    return configurator;
}

CatalogWindowChromeHost::CatalogWindowChromeHost(QWidget &window, CatalogDocumentController &document,
                                                 CatalogWindowCoordinator &coordinator)
    : WindowRegion(QStringLiteral("chrome"), &window), window_(window), document_(document), coordinator_(coordinator)
{
    setFixedSize(0, 0);
    hide();
    observe(&document, &CatalogDocumentController::objectWillChange);
    // A newly installed session brings another file, id and edited state, so it triggers an
    // evaluation of its own.
    observe(&document, &CatalogDocumentController::sessionInstalled);
    evaluateNow();
}

void CatalogWindowChromeHost::evaluate()
{
    Configurator configurator = configuratorFor(document_);
    QString title = configurator.title;
    // Literal marks are doubled before the real placeholder is appended; the other way round, the
    // placeholder would be doubled too and read as text. A catalog "a[*]b" becomes "a[*][*]b[*]".
    title.replace(editedMarkPlaceholder, QStringLiteral("[*][*]"));
    title += editedMarkPlaceholder;
    if (window_.windowTitle() != title)
        window_.setWindowTitle(title);
    // Comes after the title, because Qt shows the modified state through the placeholder in it.
    window_.setWindowModified(configurator.isDocumentEdited);
    const std::optional<QUrl> &represented = configurator.representedURL;
    // A catalog that is unsaved or not a local file clears the path, so none stays behind from an
    // earlier session.
    window_.setWindowFilePath(represented && represented->isLocalFile() ? represented->toLocalFile() : QString());
    coordinator_.configure(std::move(configurator.coordination));
}

QString displayedWindowTitle(const QWidget &window)
{
    QString title = window.windowTitle();
    const QString mark = window.isWindowModified() ? QStringLiteral("*") : QString();
    QString shown;
    // The doubled form is tested before the single one, or a literal would be read as two marks.
    // For a modified window "a[*][*][*]" gives "a[*]*": six characters become the literal, the
    // last three the mark. Unmodified, it gives "a[*]".
    for (qsizetype index = 0; index < title.size();) {
        if (title.mid(index, 6) == QStringLiteral("[*][*]")) {
            shown += editedMarkPlaceholder;
            index += 6;
        } else if (title.mid(index, 3) == editedMarkPlaceholder) {
            shown += mark;
            index += 3;
        } else {
            shown += title[index++];
        }
    }
    return shown;
}

} // namespace pondlark
