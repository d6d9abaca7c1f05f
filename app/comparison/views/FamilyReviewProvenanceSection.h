// The provenance evidence stored in the selected child's metadata, and the buttons that import
// it again from the originals, for the child alone or for the review's scope.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "items/BrowserItem.h"

#include <optional>
#include <vector>
#endif

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pondlark {

class ImageFamilyReviewView;

struct FamilyReviewProvenanceLine {
    enum class Style { headline, body, secondary, caption, selectableCaption, orange };
    QString text;
    Style style = Style::body;
    friend bool operator==(const FamilyReviewProvenanceLine &, const FamilyReviewProvenanceLine &) = default;
};

// What the section shows of the item's metadata, above its toggle and buttons.
std::vector<FamilyReviewProvenanceLine> familyReviewProvenanceLines(const BrowserItem &item);
// "Import Review Scope (3)".
QString familyReviewScopeImportTitle(std::size_t count);

class FamilyReviewProvenanceSection : public QWidget {
    Q_OBJECT

public:
    FamilyReviewProvenanceSection(ImageFamilyReviewView &view, QWidget *parent = nullptr);

    void redraw(const BrowserItem &child);
    // The next redraw makes every label again.
    void forgetShownLabels();

    QPushButton *importChildButton() const { return importChild_; }
    QPushButton *importScopeButton() const { return importScope_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    void clear(QVBoxLayout *layout);
    void showLines(std::vector<FamilyReviewProvenanceLine> lines);

    ImageFamilyReviewView &view_;
    QVBoxLayout *evidence_ = nullptr;
    QCheckBox *verify_ = nullptr;
    QPushButton *importChild_ = nullptr;
    QPushButton *importScope_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QVBoxLayout *progress_ = nullptr;
    // What the evidence and progress labels show now; none when they are to be made again.
    std::optional<std::vector<FamilyReviewProvenanceLine>> shownLines_;
    std::optional<QStringList> shownProgress_;
};

} // namespace pondlark
