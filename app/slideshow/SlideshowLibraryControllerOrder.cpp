// The slide order handed to someone else: what to list (a presentation in its deck order, the
// selection, or the visible items), copied as text or saved as a tab-separated order list.
#include "slideshow/SlideshowLibraryController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "presentations/PresentationExportOrder.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

namespace pondlark {

// Gives the rows in deck order with the count of missing references, or nothing when the id is no
// longer in the list.
std::optional<PresentationOrderSource> SlideshowLibraryController::presentationOrderSource(const Uuid &id) const
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(id);
    if (!index)
        return std::nullopt;
    // A reference into the session's list, valid only as long as the list is not changed; nothing
    // in this method changes it.
    const SavedSlideshow &stored = session->savedSlideshows()[*index];
    BrowserPresentationSelection::PresentationRows rows = browser.presentationSelection().presentationBrowserItems(stored);
    // The rows are moved out for the slide sources, while the missing count is a separate member
    // and can still be read after that.
    return PresentationOrderSource{
        stored.qualifiedTitle(),
        PresentationOrderExporter::rowsForEntries(makePresentationSlideSources(std::move(rows.rows), stored.layout)),
        rows.missingCount};
}

// Prefers the selection. When something is selected but none of it comes back as a displayed item,
// the list falls back to all visible items rather than being empty. The missing count is 0, as
// displayed items carry no missing references.
PresentationOrderSource SlideshowLibraryController::selectionOrderSource()
{
    if (browser.selection().hasSelection()) {
        const std::vector<BrowserItem> selected = displayedItems(true);
        if (!selected.empty())
            return {QStringLiteral("Selection"), PresentationOrderExporter::rowsForItems(selected), 0};
    }
    return {QStringLiteral("Visible Items"), PresentationOrderExporter::rowsForItems(displayedItems(false)), 0};
}

PresentationOrderSource SlideshowLibraryController::currentOrderSource()
{
    // The open presentation goes before any selection. The result can be dereferenced unchecked
    // because the id was just read from an existing entry, so the lookup must find it.
    if (const std::optional<std::size_t> index = activeSavedSlideshowIndex())
        return *presentationOrderSource(session->savedSlideshows()[*index].id);
    return selectionOrderSource();
}

// An open presentation is enough, even when no items are displayed; without one, at least one
// displayed item is needed.
bool SlideshowLibraryController::canCopyPresentationOrder() const
{
    return browser.filters().activeSavedSlideshowID().has_value() || !browser.displayed().displayedSnapshot().items.empty();
}

void SlideshowLibraryController::copyPresentationOrder(const PresentationOrderSource &source)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(PresentationOrderExporter::tabSeparatedText(source.rows));
    status.setStatusText(QStringLiteral("Copied ") + source.name + QStringLiteral(" order: ") +
                         presentationOrderSummary(source.rows, source.missingCount));
}

void SlideshowLibraryController::exportPresentationOrderList(const PresentationOrderSource &source)
{
    const QString message = QStringLiteral("Export the ") + source.name +
                            QStringLiteral(" order as a tab-separated list (") +
                            presentationOrderSummary(source.rows, source.missingCount) + QStringLiteral(").");
    const std::optional<QString> chosen =
        chooseOrderListFile(PresentationOrderExporter::suggestedFileName(source.name), message);
    // No path or an empty one ends the export quietly, leaving the status text alone.
    if (!chosen || chosen->isEmpty())
        return;
    // Written aside and renamed into place on commit, so a failure leaves no partial list behind.
    QSaveFile file(*chosen);
    const QByteArray data = PresentationOrderExporter::tabSeparatedData(source.rows);
    // The chain stops at the first failure, so the commit is reached only after every byte was
    // accepted; a short write counts as a failure.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    if (!written) {
        // The reason is read before the cancel, because cancelling an open QSaveFile sets an error
        // of its own and would replace the text.
        const QString reason = file.errorString();
        file.cancelWriting();
        status.setStatusText(QStringLiteral("Could not export order list: ") + reason);
        return;
    }
    status.setStatusText(QStringLiteral("Exported ") + source.name + QStringLiteral(" order to ") +
                         QFileInfo(*chosen).fileName());
}

// Runs a modal save dialog and returns the chosen path, or nothing when it was dismissed. The
// message serves as the window title.
std::optional<QString> SlideshowLibraryController::askForOrderListFile(const QString &fileName, const QString &message)
{
    QFileDialog panel;
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setWindowTitle(message);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    panel.setNameFilter(QStringLiteral("Tab-separated text (*.tsv)"));
    // Added to a name typed without a suffix: "birds" is returned as "birds.tsv".
    panel.setDefaultSuffix(QStringLiteral("tsv"));
    panel.selectFile(fileName);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().front();
}

} // namespace pondlark
