/*
 * Lists each decision of a prepared batch in a window-modal dialog and passes the user's answer to
 * the review view. The constructor turns the batch into list text and stores no reference to it;
 * only the view is kept for later. Accept is connected straight to the view's acceptBatch, while
 * Cancel arrives at reject, which closes the dialog and then has the view drop its batch.
 */
#include "comparison/views/FamilyReviewBatchSheet.h"

#include "comparison/views/ImageFamilyReviewView.h"
#include "metadata/views/MetadataPanelParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pondlark {

using namespace MetadataPanelParts;

QString FamilyReviewBatchSheet::entryTitle(const ImageFamilyReviewDecision &decision, const QHash<Uuid, QString> &names)
{
    // A decision without a parent takes cend as its lookup result, so it shares the fallback of a
    // parent missing from names: a child called a.png gives "a.png ← Unknown".
    const auto child = names.constFind(decision.childID);
    const auto parent = decision.parentID ? names.constFind(*decision.parentID) : names.cend();
    return (child != names.cend() ? *child : QStringLiteral("Image")) + QStringLiteral(" \u2190 ") +
           (parent != names.cend() ? *parent : QStringLiteral("Unknown"));
}

QString FamilyReviewBatchSheet::entryDetail(const ImageFamilyReviewDecision &decision)
{
    // Absent evidence and an empty evidence list both join to an empty string, which leaves the
    // entry's second line blank.
    QStringList details;
    if (decision.suggestionEvidence) {
        for (const ImageFamilyEvidence &evidence : *decision.suggestionEvidence)
            details.append(QString::fromStdString(evidence.detail));
    }
    return details.join(QStringLiteral(" \u00b7 "));
}

FamilyReviewBatchSheet::FamilyReviewBatchSheet(ImageFamilyReviewView &view, const FamilyReviewBatch &batch,
                                               QWidget *parent)
    : QDialog(parent), view_(view)
{
    setWindowModality(Qt::WindowModal);
    resize(780, 550);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(caption(QStringLiteral("Review %1 proposed relationships").arg(batch.decisions.size()), 15,
                              QFont::DemiBold, ColorRole::primary, this));
    QLabel *intro = caption(QStringLiteral("These are inferred suggestions. Accepting records each as your decision, "
                                           "with one undo action. Existing reviewed items are excluded."),
                            13, QFont::Normal, ColorRole::primary, this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto *list = new QListWidget(this);
    for (const ImageFamilyReviewDecision &decision : batch.decisions)
        list->addItem(entryTitle(decision, view_.names()) + QLatin1Char('\n') + entryDetail(decision));
    column->addWidget(list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *accept = new QPushButton(QStringLiteral("Accept These as My Decisions"), this);
    // Without autoDefault, Cancel does not take over the Return key when focused, so Return
    // accepts from either button.
    cancel->setAutoDefault(false);
    accept->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(accept);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &FamilyReviewBatchSheet::reject);
    connect(accept, &QPushButton::clicked, &view_, &ImageFamilyReviewView::acceptBatch);
}

void FamilyReviewBatchSheet::reject()
{
    QDialog::reject();
    // The view is told only while it still holds a batch, so a reject that comes after the batch
    // is gone merely closes the dialog.
    if (view_.batch())
        view_.cancelBatch();
}

} // namespace pondlark
