// The review's right-hand detail for the selected child: its facts, the ranked parent candidates,
// the search for another parent, the decision editor and its four buttons, then the provenance
// section; or, with nothing selected, the empty-selection text.
#pragma once

#include <QColor>
#include <QHash>
#include <QPalette>
#include <QScrollArea>
#include <QString>

#ifndef Q_MOC_RUN
#include "items/BrowserItem.h"
#include "records/ImageFamilyReviewDecision.h"
#include "records/ImageFamilySuggestion.h"
#include "records/Uuid.h"

#include <optional>
#include <vector>
#endif

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pondlark {

class FamilyReviewProvenanceSection;
class ImageFamilyReviewView;

enum class FamilyReviewAlert { orange, red };
// The alert colour, lighter over a dark window so that it stays legible.
QColor familyReviewAlertColor(FamilyReviewAlert alert, const QPalette &palette);

namespace FamilyReviewDetailTexts {
// "1024 × 768 pixels", or "Dimensions not recorded" when either value is missing.
QString dimensions(const BrowserItem &item);
// "Your decision: Accepted · parent.png", the parent part absent when the decision has none.
QString decision(const ImageFamilyReviewDecision &decision, const QHash<Uuid, QString> &names);
// "Rank weight 42 · " and the candidate's explanation.
QString candidateCaption(const ImageFamilyCandidate &candidate);
QString candidateName(const ImageFamilyCandidate &candidate, const QHash<Uuid, QString> &names);
// The status's raw name with its first letter in capitals.
QString statusTitle(ImageFamilyReviewDecision::Status status);
QString emptyHeadline(bool ranking);
inline constexpr int searchLimit = 20;
} // namespace FamilyReviewDetailTexts

class FamilyReviewDetailPane : public QScrollArea {
    Q_OBJECT

public:
    FamilyReviewDetailPane(ImageFamilyReviewView &view, QWidget *parent = nullptr);

    // Shows the view's state; the editor's text fields keep what is typed in them.
    void redraw();
    // The editor's text fields take the view's operation, note and search again.
    void loadEditorFields();

    // For the tests and the end-to-end run: the buttons as the user sees them.
    QPushButton *decisionButton(ImageFamilyReviewDecision::Status status) const;
    QPushButton *compareButton() const { return compareButton_; }
    QLineEdit *searchField() const { return searchField_; }
    FamilyReviewProvenanceSection *provenance() const { return provenance_; }
    // The texts of the labels shown above the candidates, in order.
    QStringList factTexts() const;
    QList<QPushButton *> searchResultButtons() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    // A line above the candidates: its text and the style it is shown in.
    struct Fact {
        enum class Kind { name, detail, alert, diagnostics };
        Kind kind;
        QString text;
        friend bool operator==(const Fact &, const Fact &) = default;
    };
    struct Candidate {
        Uuid parent;
        QString name;
        QString caption;
        friend bool operator==(const Candidate &, const Candidate &) = default;
    };
    void clearLayout(QVBoxLayout *layout);
    void showFacts(std::vector<Fact> facts);
    void showCandidates(std::vector<Candidate> candidates);

    ImageFamilyReviewView &view_;
    QWidget *reviewContent_ = nullptr;
    QWidget *emptyContent_ = nullptr;
    QLabel *emptyHeadline_ = nullptr;
    QVBoxLayout *facts_ = nullptr;
    QVBoxLayout *candidates_ = nullptr;
    QVBoxLayout *searchResults_ = nullptr;
    QLineEdit *searchField_ = nullptr;
    QLabel *searchNote_ = nullptr;
    QWidget *parentRow_ = nullptr;
    QLabel *parentLabel_ = nullptr;
    QPushButton *compareButton_ = nullptr;
    QLineEdit *operationField_ = nullptr;
    QLineEdit *noteField_ = nullptr;
    QPushButton *acceptButton_ = nullptr;
    QPushButton *rejectButton_ = nullptr;
    QPushButton *deferButton_ = nullptr;
    QPushButton *unrelatedButton_ = nullptr;
    FamilyReviewProvenanceSection *provenance_ = nullptr;
    // What the facts and candidate rows show now; none when they are to be made again.
    std::optional<std::vector<Fact>> shownFacts_;
    std::optional<std::vector<Candidate>> shownCandidates_;
    std::vector<QAbstractButton *> candidateButtons_;
};

} // namespace pondlark
