/*
 * Turns an image's recorded provenance into styled lines of text and shows them above the import
 * controls and the importer's progress. familyReviewProvenanceLines decides the wording without
 * touching a widget, and redraw passes its result to showLines, which makes the labels. The
 * evidence and the progress are each remembered as last shown, and labels are made again only when
 * these differ. forgetShownLabels drops both memories, after which a redraw is needed to renew the
 * labels. The controls act through the view, and redraw sets their state from the view and its
 * importer.
 */
#include "comparison/views/FamilyReviewProvenanceSection.h"

#include "comparison/views/FamilyReviewDetailPane.h"
#include "comparison/views/ImageFamilyReviewView.h"
#include "metadata/AIProvenanceImportRules.h"
#include "metadata/views/MetadataPanelParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pondlark {

using namespace MetadataPanelParts;

namespace {

// The filename hint leaves the switch for the final return, so a value outside the listed ones
// also gets this weakest wording and is not presented as a validated claim.
QString basisText(AIProvenanceImport::Basis basis)
{
    switch (basis) {
    case AIProvenanceImport::Basis::embedded:
        return QStringLiteral("Observed embedded field");
    case AIProvenanceImport::Basis::validatedClaim:
        return QStringLiteral("Cryptographically validated claim");
    case AIProvenanceImport::Basis::unverifiedClaim:
        return QStringLiteral("Unverified provenance claim");
    case AIProvenanceImport::Basis::filenameHint:
        break;
    }
    return QStringLiteral("Filename hint only");
}

QString scopeText(AIProvenanceImport::Scope scope)
{
    // Only currentImage is named as such; each other scope reads as unresolved.
    return scope == AIProvenanceImport::Scope::currentImage ? QStringLiteral("Current image")
                                                            : QStringLiteral("Image scope unresolved");
}

QString fieldText(AIProvenanceImport::Field field)
{
    return QString::fromUtf8(storedText(field));
}

} // namespace

// The order of the vector is the order on screen. The headline and the generator line are there
// for each item, while the prompt, the observations, the conflicts and the validation depend on
// what was recorded.
std::vector<FamilyReviewProvenanceLine> familyReviewProvenanceLines(const BrowserItem &item)
{
    using Style = FamilyReviewProvenanceLine::Style;
    std::vector<FamilyReviewProvenanceLine> lines;
    lines.push_back({QStringLiteral("Provenance evidence"), Style::headline});
    // Guards the dereference in the next statement. A missing generator does not tell whether none
    // was found or several disagreed, so the fallback text names both.
    const bool hasGenerator = item.metadata && item.metadata->aiGenerator.has_value();
    lines.push_back({QStringLiteral("Generator: ") +
                         (hasGenerator ? *item.metadata->aiGenerator : QStringLiteral("Not recorded or conflicting")),
                     Style::body});
    if (item.metadata && item.metadata->aiPrompt.has_value())
        lines.push_back({*item.metadata->aiPrompt, Style::body});
    if (item.metadata && item.metadata->provenanceImport) {
        const AIProvenanceImport &import = *item.metadata->provenanceImport;
        const QString dot = QStringLiteral(" \u00b7 ");
        for (const AIProvenanceImport::Observation &observation : import.observations) {
            // An embedded observation of the current image with source S, field F and value V
            // reads "Observed embedded field · Current image · S · F: V".
            lines.push_back({basisText(observation.basis) + dot + scopeText(observation.scope) + dot +
                                 QString::fromStdString(observation.source) + dot + fieldText(observation.field) +
                                 QStringLiteral(": ") + QString::fromStdString(observation.value),
                             Style::selectableCaption});
        }
        const std::vector<AIProvenanceConflict> conflicting = conflicts(import);
        if (!conflicting.empty()) {
            QStringList fields;
            for (const AIProvenanceConflict &conflict : conflicting)
                fields.append(fieldText(conflict.field));
            lines.push_back({QStringLiteral("Conflicting fields: ") + fields.join(QStringLiteral(", ")), Style::orange});
        }
        // Signer trust is shown only as part of this line, so it appears only together with a
        // verification state. If the state is there but the trust is not, the trust reads
        // "Unknown".
        if (import.verificationState) {
            lines.push_back({QStringLiteral("Credential validation: ") + QString::fromStdString(*import.verificationState) +
                                 QStringLiteral(". Signer trust: ") +
                                 (import.signerTrust ? QString::fromStdString(*import.signerTrust) : QStringLiteral("Unknown")) +
                                 QStringLiteral(". Claims are not factual proof."),
                             Style::secondary});
        }
        for (const std::string &diagnostic : import.diagnostics)
            lines.push_back({QString::fromStdString(diagnostic), Style::secondary});
    } else {
        // Reached only when there is no import record at all. An import that found no observations
        // takes the branch above and does not get this advice.
        lines.push_back({QStringLiteral("Import the original's embedded evidence to inspect its sources and conflicts."),
                         Style::secondary});
    }
    return lines;
}

QString familyReviewScopeImportTitle(std::size_t count)
{
    return QStringLiteral("Import Review Scope (%1)").arg(count);
}

FamilyReviewProvenanceSection::FamilyReviewProvenanceSection(ImageFamilyReviewView &view, QWidget *parent)
    : QWidget(parent), view_(view)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // This layout and progress_ start empty and are filled by redraw, so they can be cleared
    // without touching the controls between them.
    evidence_ = new QVBoxLayout;
    evidence_->setSpacing(8);
    column->addLayout(evidence_);
    verify_ = new QCheckBox(QStringLiteral("Also verify local C2PA credentials"), this);
    // toggled also fires when code changes the box, so a correction made in redraw comes back to
    // the view with the value the view already has.
    connect(verify_, &QCheckBox::toggled, &view_, &ImageFamilyReviewView::setVerifyC2PA);
    column->addWidget(verify_);
    auto *buttons = new QHBoxLayout;
    importChild_ = new QPushButton(QStringLiteral("Import This Image"), this);
    // The number in the title is the size of the scope at construction; redraw does not set the
    // title again.
    importScope_ = new QPushButton(familyReviewScopeImportTitle(view_.scopeIDs().size()), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel Import"), this);
    for (QPushButton *button : {importChild_, importScope_, cancel_}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    connect(importChild_, &QPushButton::clicked, &view_, &ImageFamilyReviewView::importChild);
    connect(importScope_, &QPushButton::clicked, &view_, &ImageFamilyReviewView::importScope);
    connect(cancel_, &QPushButton::clicked, &view_, &ImageFamilyReviewView::cancelImport);
    column->addLayout(buttons);
    QLabel *note = caption(QStringLiteral("Local reads only. Imports preserve your review decisions and are undoable in "
                                          "batches of 16."),
                           11, QFont::Normal, ColorRole::secondary, this);
    note->setWordWrap(true);
    column->addWidget(note);
    progress_ = new QVBoxLayout;
    progress_->setSpacing(4);
    column->addLayout(progress_);
}

// The layout item does not own its widget, so each is disposed of on its own. The loop ends when
// takeAt finds the layout empty and returns null.
void FamilyReviewProvenanceSection::clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Hidden at once: a deferred delete would leave the old rows painted under the new ones.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void FamilyReviewProvenanceSection::redraw(const BrowserItem &child)
{
    showLines(familyReviewProvenanceLines(child));
    const ImageProvenanceRefreshModel &importer = view_.importer();
    const bool running = importer.isRunning();
    if (verify_->isChecked() != view_.verifyC2PA())
        verify_->setChecked(view_.verifyC2PA());
    // While an import runs, both import buttons are disabled and only then is Cancel visible.
    // Importing the single image also needs a file location for it.
    importChild_->setEnabled(!running && child.fileURL.has_value());
    importScope_->setEnabled(!running);
    cancel_->setVisible(running);
    // Likewise the progress line and the issues below it.
    QStringList progress = importer.issues();
    // Puts the progress text in front of the issues, so that one list stands for all the labels
    // below and a change in either part makes them again.
    if (!importer.progress().isEmpty())
        progress.prepend(importer.progress());
    // An empty list that was already shown matches here, while an unset one does not, so the first
    // redraw and the one after forgetShownLabels go on to the rebuild.
    if (shownProgress_ && progress == *shownProgress_)
        return;
    clear(progress_);
    if (!importer.progress().isEmpty())
        progress_->addWidget(caption(importer.progress(), 11, QFont::Normal, ColorRole::primary, this));
    for (const QString &issue : importer.issues()) {
        QLabel *label = caption(issue, 11, QFont::Normal, ColorRole::primary, this);
        QPalette palette = label->palette();
        // The colour is fixed in the label's palette when the label is made, which is why a
        // palette change has to lead to new labels.
        palette.setColor(QPalette::WindowText, familyReviewAlertColor(FamilyReviewAlert::orange, palette));
        label->setPalette(palette);
        label->setWordWrap(true);
        progress_->addWidget(label);
    }
    shownProgress_ = std::move(progress);
}

void FamilyReviewProvenanceSection::forgetShownLabels()
{
    shownLines_.reset();
    shownProgress_.reset();
}

void FamilyReviewProvenanceSection::showLines(std::vector<FamilyReviewProvenanceLine> lines)
{
    // Labels made again for the same lines would be measured again for nothing.
    if (shownLines_ && lines == *shownLines_)
        return;
    using Style = FamilyReviewProvenanceLine::Style;
    clear(evidence_);
    for (const FamilyReviewProvenanceLine &line : lines) {
        QLabel *label = nullptr;
        switch (line.style) {
        case Style::headline:
            label = caption(line.text, 15, QFont::DemiBold, ColorRole::primary, this);
            break;
        case Style::body:
            label = caption(line.text, 13, QFont::Normal, ColorRole::primary, this);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            break;
        case Style::secondary:
            label = caption(line.text, 11, QFont::Normal, ColorRole::secondary, this);
            break;
        // Both caption styles share one look, and both can be selected with the mouse.
        case Style::caption:
        case Style::selectableCaption:
            label = caption(line.text, 11, QFont::Normal, ColorRole::primary, this);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            break;
        case Style::orange: {
            label = caption(line.text, 13, QFont::Normal, ColorRole::primary, this);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, familyReviewAlertColor(FamilyReviewAlert::orange, palette));
            label->setPalette(palette);
            break;
        }
        }
        // Each case above has set label. A style added later needs its own case, or label would
        // still be null here.
        label->setWordWrap(true);
        evidence_->addWidget(label);
    }
    // Stored last, because the loop still reads the lines, and so that it matches the labels now
    // in the layout.
    shownLines_ = std::move(lines);
}

} // namespace pondlark
