// The content of a Compare Images window: one reference and one candidate out of a fixed list of
// catalog items, side by side or blinking in place, with linked or independent zoom and pan,
// candidate stepping and pinning, and the candidate's rating with the catalog window's undo. The
// comparison is one state value owned here; the only catalog edit is the rating, through the edit
// controller. The comparison ends itself when the catalog window shows another catalog or the
// reference (or every candidate) leaves the catalog.
#pragma once

#include "comparison/ImageComparisonKeyAction.h"
#include "comparison/ImageComparisonImageLoader.h"
#include "families/ImageComparisonState.h"
#include "items/BrowserItem.h"
#include "platform/UndoManager.h"
#include "records/Uuid.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace pondlark {

class CatalogDocumentController;
class CatalogDocumentSessionHolder;
class CatalogEditController;
class ImageComparisonImagePane;
class ImageComparisonKeyboardCapture;

class ImageComparisonView : public QWidget {
    Q_OBJECT

public:
    using Side = ImageComparisonState::Side;

    struct Inputs {
        ImageComparisonState state;
        CatalogDocumentSessionHolder *sessionHolder = nullptr;
        CatalogDocumentController *document = nullptr;
        CatalogEditController *edit = nullptr;
        UndoManager *undoManager = nullptr;
        std::function<void()> onClose;
        // Every catalog item at opening, by identifier, named by its details' file name.
        std::unordered_map<Uuid, QString> candidateNames;
        // Tests give the panes a source of their own.
        std::optional<ImageComparisonImageLoader::Services> loaderServices;
    };

    static inline const QString showsMetadataKey = QStringLiteral("comparisonShowsMetadata");

    explicit ImageComparisonView(Inputs inputs, QWidget *parent = nullptr);
    ~ImageComparisonView() override;

    const ImageComparisonState &state() const { return state_; }
    Side activeSide() const { return activeSide_; }
    int retryRevision() const { return retryRevision_; }
    bool showsMetadata() const { return showsMetadata_; }
    void perform(const ImageComparisonKeyAction &action);
    // The held key let go, or the window no longer active.
    void release();
    void zoom(Side side, double factor);
    void setLinked(bool linked);
    void rate(int value);

    // The full height less 450, within 60...140.
    static int metadataStripHeight(int viewHeight);
    // "%.2g× fit", the same in every locale.
    static QString zoomText(double zoom);

    // The parts tests look at.
    ImageComparisonImagePane *pane(Side side) const;
    QLabel *zoomLabel(Side side) const;
    QLabel *ratingLabel() const { return ratingText_; }
    QToolButton *undoButton() const { return undo_; }
    QToolButton *redoButton() const { return redo_; }
    QPushButton *ratingButton(int value) const;
    QCheckBox *linkBox() const { return link_; }
    QWidget *metadataStrip() const { return metadataStrip_; }
    QLabel *fileNameLabel(Side side) const;
    QToolButton *previousButton() const { return previous_; }
    QToolButton *nextButton() const { return next_; }
    bool showsMissingMessage() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Column;
    const std::vector<BrowserItem> *sessionItems() const;
    const BrowserItem *itemOf(const Uuid &id) const;
    void change(const std::function<void(ImageComparisonState &)> &edit);
    void sessionChanged();
    void refresh();
    QWidget *makeColumn(Side side, Column &column);

    Inputs inputs_;
    ImageComparisonState state_;
    Side activeSide_ = Side::candidate;
    int retryRevision_ = 0;
    bool showsMetadata_ = false;
    Uuid sessionID_;
    std::vector<Uuid> sessionItemIDs_;
    bool sessionChangeQueued_ = false;
    bool closed_ = false;
    QPointer<QWidget> capturedWindow_;
    QPointer<ImageComparisonKeyboardCapture> capture_;

    QToolButton *previous_ = nullptr;
    QComboBox *picker_ = nullptr;
    std::vector<Uuid> pickerIDs_;
    QToolButton *next_ = nullptr;
    QCheckBox *link_ = nullptr;
    QPushButton *blink_ = nullptr;
    QPushButton *metadataToggle_ = nullptr;
    QWidget *blinkRow_ = nullptr;
    QLabel *blinkShowing_ = nullptr;
    QPushButton *blinkFlip_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *divider_ = nullptr;
    struct Column {
        QWidget *widget = nullptr;
        QLabel *dimensions = nullptr;
        QLabel *fileName = nullptr;
        ImageComparisonImagePane *pane = nullptr;
        QLabel *zoom = nullptr;
    };
    Column reference_;
    Column candidate_;
    QLabel *ratingFileName_ = nullptr;
    std::vector<QPushButton *> ratingButtons_;
    QLabel *ratingText_ = nullptr;
    QToolButton *undo_ = nullptr;
    QToolButton *redo_ = nullptr;
    QWidget *metadataStrip_ = nullptr;
    QLabel *referenceDetails_ = nullptr;
    QLabel *candidateDetails_ = nullptr;
};

} // namespace pondlark
