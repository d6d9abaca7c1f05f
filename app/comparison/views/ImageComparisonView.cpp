// Building, updating and acting on the comparison view.
#include "comparison/views/ImageComparisonView.h"

#include "appearance/TintedIcon.h"
#include "catalog/CatalogDocumentSessionHolder.h"
#include "comparison/ImageComparisonDetails.h"
#include "comparison/views/ImageComparisonImagePane.h"
#include "comparison/views/ImageComparisonKeyboardCapture.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFields.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace pondlark {

namespace {

using Kind = ImageComparisonKeyAction::Kind;

QFrame *divider(QWidget *parent, bool vertical = false)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QFont captionFont(const QWidget *widget, bool bold = false)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(bold);
    return font;
}

QLabel *caption(const QString &text, QWidget *parent, bool bold = false, bool secondary = false)
{
    auto *label = new QLabel(text, parent);
    label->setFont(captionFont(label, bold));
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Controls take the focus by Tab only: a clicked button holding it would switch the keys off.
template <class Control> Control *tabFocused(Control *control)
{
    control->setFocusPolicy(Qt::TabFocus);
    return control;
}

// The fallback text is also the accessible name, so a button that shows an icon alone can still be
// announced by a screen reader.
QToolButton *symbolButton(const QString &symbol, const QString &fallbackText, const QString &help, QWidget *parent)
{
    auto *button = tabFocused(new QToolButton(parent));
    if (TintedIcon::exists(symbol))
        button->setIcon(TintedIcon::make(symbol, 16, parent->palette().color(QPalette::WindowText),
                                         parent->palette().color(QPalette::PlaceholderText)));
    else
        button->setText(fallbackText);
    button->setToolTip(help);
    button->setAccessibleName(fallbackText);
    return button;
}

// "Undo" with the action name "Rating" gives "Undo Rating"; an empty name gives the verb alone,
// with no trailing space.
QString stepTitle(const QString &verb, const QString &actionName)
{
    return actionName.isEmpty() ? verb : verb + QLatin1Char(' ') + actionName;
}

} // namespace

// The argument has been moved from by the time state_ is set, so state_ reads the member inputs_,
// which must therefore be declared before it. The widgets are built once here; what they show
// comes from refresh.
ImageComparisonView::ImageComparisonView(Inputs inputs, QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)), state_(inputs_.state)
{
    showsMetadata_ = UserDefaults::shared().boolValue(showsMetadataKey, false);
    if (inputs_.sessionHolder && inputs_.sessionHolder->session()) {
        // sessionChanged compares against this id to tell a change within the session from a
        // switch to another one. Without a session at this point, nothing is connected.
        sessionID_ = inputs_.sessionHolder->session()->id();
        connect(inputs_.sessionHolder, &CatalogDocumentSessionHolder::objectWillChange, this, [this] {
            // The holder announces before it changes: look once the change is made.
            if (sessionChangeQueued_)
                return;
            // Several announcements before the event loop runs again lead to one queued call: the
            // first sets the flag, the others return above, and sessionChanged clears it.
            sessionChangeQueued_ = true;
            QMetaObject::invokeMethod(this, [this] { sessionChanged(); }, Qt::QueuedConnection);
        });
    }
    // The starting list of ids, in catalog order. Without it the first session change would look
    // like a change of items even if only a value had been edited.
    if (const auto *items = sessionItems())
        for (const BrowserItem &item : *items)
            sessionItemIDs_.push_back(item.id);
    if (inputs_.undoManager)
        connect(inputs_.undoManager, &UndoManager::changed, this, &ImageComparisonView::refresh);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *header = new QVBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(10);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(10);
    previous_ = symbolButton(QStringLiteral("chevron.left"), QStringLiteral("\u2039"),
                             QStringLiteral("Previous candidate (Left Arrow)"), this);
    connect(previous_, &QToolButton::clicked, this, [this] { change([](ImageComparisonState &s) { s.stepCandidate(-1); }); });
    picker_ = tabFocused(new QComboBox(this));
    picker_->setAccessibleName(QStringLiteral("Candidate"));
    picker_->setMinimumWidth(120);
    picker_->setMaximumWidth(340);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so refresh
    // can move the selection without ending up here. The index counts in the order of
    // candidateIDs, which is the order in which refresh fills the picker.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const std::vector<Uuid> candidates = state_.candidateIDs();
        if (index >= 0 && std::size_t(index) < candidates.size())
            change([&](ImageComparisonState &s) { s.selectCandidate(candidates[std::size_t(index)]); });
    });
    next_ = symbolButton(QStringLiteral("chevron.right"), QStringLiteral("\u203A"),
                         QStringLiteral("Next candidate (Right Arrow)"), this);
    connect(next_, &QToolButton::clicked, this, [this] { change([](ImageComparisonState &s) { s.stepCandidate(1); }); });
    auto *pin = tabFocused(new QPushButton(QStringLiteral("Pin Candidate"), this));
    pin->setToolTip(QStringLiteral("Make this stage the reference; the previous reference becomes the candidate (P)"));
    connect(pin, &QPushButton::clicked, this, [this] { change([](ImageComparisonState &s) { s.pinCandidate(); }); });
    link_ = tabFocused(new QCheckBox(QStringLiteral("Link Zoom / Pan"), this));
    // The clicked signal is not sent by setChecked, so refresh can set the link, blink and
    // metadata buttons from the state without starting another change.
    connect(link_, &QCheckBox::clicked, this, [this](bool checked) { setLinked(checked); });
    auto *fitBoth = tabFocused(new QPushButton(QStringLiteral("Fit Both"), this));
    connect(fitBoth, &QPushButton::clicked, this, [this] { change([](ImageComparisonState &s) { s.fitBoth(); }); });
    blink_ = tabFocused(new QPushButton(QStringLiteral("Blink"), this));
    blink_->setCheckable(true);
    connect(blink_, &QPushButton::clicked, this,
            [this](bool checked) { change([checked](ImageComparisonState &s) { s.isBlinkMode = checked; }); });
    metadataToggle_ = tabFocused(new QPushButton(QStringLiteral("Metadata"), this));
    metadataToggle_->setCheckable(true);
    metadataToggle_->setToolTip(QStringLiteral("Show saved generator and prompt metadata"));
    connect(metadataToggle_, &QPushButton::clicked, this, [this](bool checked) {
        showsMetadata_ = checked;
        // Stored at once under the key the constructor reads, so the next comparison view opens
        // with the strip as it was left.
        UserDefaults::shared().setBool(showsMetadataKey, checked);
        refresh();
    });
    controls->addWidget(previous_);
    controls->addWidget(picker_);
    controls->addWidget(next_);
    controls->addWidget(pin);
    controls->addStretch(1);
    controls->addWidget(link_);
    controls->addWidget(fitBoth);
    controls->addWidget(blink_);
    controls->addWidget(metadataToggle_);
    header->addLayout(controls);

    blinkRow_ = new QWidget(this);
    auto *blinkLayout = new QHBoxLayout(blinkRow_);
    blinkLayout->setContentsMargins(0, 0, 0, 0);
    blinkShowing_ = caption(QString(), blinkRow_, true);
    blinkFlip_ = tabFocused(new QPushButton(blinkRow_));
    connect(blinkFlip_, &QPushButton::clicked, this,
            [this] { change([](ImageComparisonState &s) { s.showsReferenceInBlink = !s.showsReferenceInBlink; }); });
    blinkLayout->addWidget(blinkShowing_);
    blinkLayout->addWidget(blinkFlip_);
    blinkLayout->addWidget(
        caption(QStringLiteral("Hold Space for the reference; release for the candidate."), blinkRow_, false, true));
    blinkLayout->addStretch(1);
    header->addWidget(blinkRow_);
    column->addLayout(header);
    column->addWidget(divider(this));

    // Body: the images, the rating row and the metadata strip, or the missing message.
    body_ = new QStackedWidget(this);
    auto *content = new QWidget(body_);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    auto *images = new QHBoxLayout;
    images->setSpacing(0);
    images->addWidget(makeColumn(Side::reference, reference_), 1);
    divider_ = divider(content, true);
    images->addWidget(divider_);
    images->addWidget(makeColumn(Side::candidate, candidate_), 1);
    contentLayout->addLayout(images, 1);
    contentLayout->addWidget(divider(content));

    auto *ratingRow = new QWidget(content);
    // A plain child widget paints no background of its own unless this is on, and the tint set in
    // the palette below would not show.
    ratingRow->setAutoFillBackground(true);
    QPalette tinted = ratingRow->palette();
    QColor accent = tinted.color(QPalette::Highlight);
    accent.setAlphaF(0.08f);
    tinted.setColor(QPalette::Window, accent);
    ratingRow->setPalette(tinted);
    auto *rating = new QHBoxLayout(ratingRow);
    rating->setContentsMargins(12, 12, 12, 12);
    rating->setSpacing(8);
    auto *rateLabel = new QLabel(QStringLiteral("Rate candidate:"), ratingRow);
    QFont bold = rateLabel->font();
    bold.setBold(true);
    rateLabel->setFont(bold);
    rating->addWidget(rateLabel);
    ratingFileName_ = new QLabel(ratingRow);
    rating->addWidget(ratingFileName_);
    rating->addStretch(1);
    // The buttons are added in order from 0, so the position in ratingButtons_ is the rating
    // itself: index 0 is Clear and index 3 is three stars. refresh and ratingButton rely on this.
    for (int value = 0; value <= 5; ++value) {
        auto *button = tabFocused(new QPushButton(
            value == 0 ? QStringLiteral("Clear") : QStringLiteral("%1 \u2605").arg(value), ratingRow));
        button->setAccessibleName(QStringLiteral("Rate candidate %1 stars").arg(value));
        connect(button, &QPushButton::clicked, this, [this, value] { rate(value); });
        rating->addWidget(button);
        ratingButtons_.push_back(button);
    }
    ratingText_ = caption(QString(), ratingRow);
    // A fixed width keeps the buttons beside it in place when the text changes between "Unrated"
    // and something like "3 / 5".
    ratingText_->setFixedWidth(48);
    rating->addWidget(ratingText_);
    undo_ = symbolButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo"), QStringLiteral("Undo"), ratingRow);
    connect(undo_, &QToolButton::clicked, this, [this] {
        if (inputs_.undoManager)
            inputs_.undoManager->undo();
    });
    redo_ = symbolButton(QStringLiteral("arrow.uturn.forward"), QStringLiteral("Redo"), QStringLiteral("Redo"), ratingRow);
    connect(redo_, &QToolButton::clicked, this, [this] {
        if (inputs_.undoManager)
            inputs_.undoManager->redo();
    });
    rating->addWidget(undo_);
    rating->addWidget(redo_);
    contentLayout->addWidget(ratingRow);

    metadataStrip_ = new QWidget(content);
    auto *stripColumn = new QVBoxLayout(metadataStrip_);
    stripColumn->setContentsMargins(0, 0, 0, 0);
    stripColumn->setSpacing(0);
    stripColumn->addWidget(divider(metadataStrip_));
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(12, 12, 12, 12);
    strip->setSpacing(16);
    // Takes the label member by reference and fills it in, so that one lambda serves both sides.
    // The labels read their text as rich text, which is why refresh escapes the catalog's strings.
    const auto detailsArea = [this](QLabel *&label) {
        auto *area = new QScrollArea(metadataStrip_);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        label = new QLabel(area);
        label->setTextFormat(Qt::RichText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        area->setWidget(label);
        return area;
    };
    strip->addWidget(detailsArea(referenceDetails_), 1);
    strip->addWidget(divider(metadataStrip_, true));
    strip->addWidget(detailsArea(candidateDetails_), 1);
    stripColumn->addLayout(strip);
    contentLayout->addWidget(metadataStrip_);
    body_->addWidget(content);

    auto *missing = new QLabel(QStringLiteral("The compared images are no longer in this catalog."), body_);
    missing->setAlignment(Qt::AlignCenter);
    // The order of these two pages matters: the content is index 0 and the message index 1, and
    // refresh and showsMissingMessage use those numbers.
    body_->addWidget(missing);
    column->addWidget(body_, 1);

    column->addWidget(divider(this));
    auto *hint = caption(QStringLiteral("\u2190 \u2192 candidates   P pin   L link   F fit both   B blink   Hold "
                                        "Space: reference   0\u20135 rate candidate   Esc close"),
                         this, false, true);
    hint->setContentsMargins(8, 8, 8, 8);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);

    // Both calls need all widgets in place. The strip gets its height first, and refresh then
    // fills in texts, choices and visibility from the state.
    metadataStrip_->setFixedHeight(metadataStripHeight(height()));
    refresh();
}

ImageComparisonView::~ImageComparisonView() = default;

// Builds one side from top to bottom: tinted header, image pane, zoom row. The parts that refresh
// updates later are kept in the given Column; the rest is owned by its parent widgets. The
// handlers capture the side by value, so they outlast this call.
QWidget *ImageComparisonView::makeColumn(Side side, Column &column)
{
    const bool isReference = side == Side::reference;
    column.widget = new QWidget(this);
    auto *layout = new QVBoxLayout(column.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(column.widget);
    header->setAutoFillBackground(true);
    QPalette tinted = header->palette();
    QColor tint = isReference ? tinted.color(QPalette::PlaceholderText) : tinted.color(QPalette::Highlight);
    tint.setAlphaF(isReference ? 0.10f : 0.14f);
    tinted.setColor(QPalette::Window, tint);
    header->setPalette(tinted);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 8, 12, 8);
    headerLayout->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(caption(isReference ? QStringLiteral("REFERENCE") : QStringLiteral("CANDIDATE \u00B7 RATING TARGET"),
                                header, true));
    titleRow->addSpacing(8);
    titleRow->addStretch(1);
    column.dimensions = caption(QString(), header, false, true);
    titleRow->addWidget(column.dimensions);
    headerLayout->addLayout(titleRow);
    column.fileName = new QLabel(header);
    headerLayout->addWidget(column.fileName);
    layout->addWidget(header);

    // Loader services given in the inputs take precedence; otherwise the pane gets the standard
    // ones.
    column.pane = new ImageComparisonImagePane(
        inputs_.loaderServices.value_or(ImageComparisonImageLoader::Services::standard()), column.widget);
    layout->addWidget(column.pane, 1);

    auto *zoomRow = new QHBoxLayout;
    zoomRow->setContentsMargins(8, 8, 8, 8);
    auto *zoomOut = tabFocused(new QPushButton(QStringLiteral("\u2212"), column.widget));
    zoomOut->setToolTip(QStringLiteral("Zoom out"));
    // The factors of the two zoom buttons are reciprocal, 0.8 × 1.25 = 1, so a step out and a step
    // in cancel each other unless a zoom limit cuts one short.
    connect(zoomOut, &QPushButton::clicked, this, [this, side] { zoom(side, 0.8); });
    column.zoom = caption(QString(), column.widget);
    column.zoom->setFixedWidth(64);
    column.zoom->setAlignment(Qt::AlignCenter);
    auto *zoomIn = tabFocused(new QPushButton(QStringLiteral("+"), column.widget));
    zoomIn->setToolTip(QStringLiteral("Zoom in"));
    connect(zoomIn, &QPushButton::clicked, this, [this, side] { zoom(side, 1.25); });
    auto *fit = tabFocused(new QPushButton(isReference ? QStringLiteral("Fit Reference") : QStringLiteral("Fit Candidate"),
                                           column.widget));
    fit->setToolTip(QStringLiteral("Fit only this image and unlink zoom / pan"));
    connect(fit, &QPushButton::clicked, this, [this, side] { change([side](ImageComparisonState &s) { s.fitSide(side); }); });
    auto *retry = symbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Retry"),
                               QStringLiteral("Retry image loading"), column.widget);
    // One counter serves both panes: refresh passes it to each, and a pane reloads when it differs
    // from the last one seen. Pressing Retry on either side thus loads both images again.
    connect(retry, &QToolButton::clicked, this, [this] {
        ++retryRevision_;
        refresh();
    });
    zoomRow->addStretch(1);
    zoomRow->addWidget(zoomOut);
    zoomRow->addWidget(column.zoom);
    zoomRow->addWidget(zoomIn);
    zoomRow->addWidget(fit);
    zoomRow->addStretch(1);
    zoomRow->addWidget(retry);
    layout->addLayout(zoomRow);
    return column.widget;
}

// Gives null when there is no document or no open session, which callers must check. The pointer
// leads into the session's own list, so it is fetched anew for each use and not stored.
const std::vector<BrowserItem> *ImageComparisonView::sessionItems() const
{
    if (!inputs_.document || !inputs_.document->sessionHolder().session())
        return nullptr;
    return &inputs_.document->sessionHolder().session()->items();
}

// Null means that the id is not in the catalog now or that there is no session; refresh treats
// both as a missing image. The search is linear, and the pointer is good for no longer than the
// session's list stays unchanged.
const BrowserItem *ImageComparisonView::itemOf(const Uuid &id) const
{
    const std::vector<BrowserItem> *items = sessionItems();
    if (!items)
        return nullptr;
    const auto found = std::find_if(items->begin(), items->end(), [&](const BrowserItem &item) { return item.id == id; });
    return found == items->end() ? nullptr : &*found;
}

int ImageComparisonView::metadataStripHeight(int viewHeight)
{
    // The strip takes what is left above 450 pixels, within limits: a view 500 high gives 60 (50
    // raised), 550 gives 100, and 700 gives 140 (250 cut down).
    return std::clamp(viewHeight - 450, 60, 140);
}

QString ImageComparisonView::zoomText(double zoom)
{
    char digits[32];
    // Two significant digits without trailing zeros, whatever the locale: a zoom of 1 reads "1×
    // fit" and 1.56 reads "1.6× fit". The end of the text comes from written.ptr, as to_chars adds
    // no terminating null.
    const auto written = std::to_chars(digits, digits + sizeof digits, zoom, std::chars_format::general, 2);
    return QString::fromLatin1(digits, written.ptr - digits) + QStringLiteral("\u00D7 fit");
}

ImageComparisonImagePane *ImageComparisonView::pane(Side side) const
{
    return side == Side::reference ? reference_.pane : candidate_.pane;
}

QLabel *ImageComparisonView::zoomLabel(Side side) const
{
    return side == Side::reference ? reference_.zoom : candidate_.zoom;
}

QLabel *ImageComparisonView::fileNameLabel(Side side) const
{
    return side == Side::reference ? reference_.fileName : candidate_.fileName;
}

QPushButton *ImageComparisonView::ratingButton(int value) const
{
    // The bounds are checked: a value above 5 throws, and so does a negative one, which turns into
    // a very large index.
    return ratingButtons_.at(std::size_t(value));
}

bool ImageComparisonView::showsMissingMessage() const
{
    return body_->currentIndex() == 1;
}

void ImageComparisonView::change(const std::function<void(ImageComparisonState &)> &edit)
{
    // The edit works on a copy, so state_ keeps its old value if the edit throws. Buttons, keys
    // and the canvas callbacks come through here, which ties each of their state changes to a
    // refresh.
    ImageComparisonState next = state_;
    edit(next);
    state_ = std::move(next);
    refresh();
}

void ImageComparisonView::zoom(Side side, double factor)
{
    // Makes this the active side first, so that refresh, through visibleSide, and later zoom keys
    // go by the side last used.
    activeSide_ = side;
    change([&](ImageComparisonState &s) { s.setViewport(side, s.viewport(side).zoomed(factor)); });
}

void ImageComparisonView::setLinked(bool linked)
{
    // Worked out before the edit, from the state as it is on screen. While blinking, the visible
    // side need not be the one last clicked.
    const Side visible = state_.visibleSide(activeSide_);
    change([&](ImageComparisonState &s) { s.setLinked(linked, visible); });
}

// The rating goes to the current candidate, whichever side is active. refresh then reads the
// rating back from the catalog, so the highlighted button shows what is stored and not merely what
// was pressed.
void ImageComparisonView::rate(int value)
{
    if (inputs_.edit)
        inputs_.edit->fields().rateComparisonCandidate(value, state_.candidateID);
    refresh();
}

// Called when Space is let go and when the window loses activation, even if the reference is not
// being shown; the test spares a refresh then. Blink mode itself stays on, so after a held Space
// the view goes on showing the candidate alone.
void ImageComparisonView::release()
{
    if (state_.showsReferenceInBlink)
        change([](ImageComparisonState &s) { s.showsReferenceInBlink = false; });
}

void ImageComparisonView::perform(const ImageComparisonKeyAction &action)
{
    switch (action.kind) {
    case Kind::rate:
        rate(action.rating);
        break;
    case Kind::previous:
        change([](ImageComparisonState &s) { s.stepCandidate(-1); });
        break;
    case Kind::next:
        change([](ImageComparisonState &s) { s.stepCandidate(1); });
        break;
    case Kind::pin:
        change([](ImageComparisonState &s) { s.pinCandidate(); });
        break;
    case Kind::fitBoth:
        change([](ImageComparisonState &s) { s.fitBoth(); });
        break;
    case Kind::toggleLink:
        setLinked(!state_.linked);
        break;
    case Kind::toggleBlink:
        // The reference flag is cleared in both directions, so blinking switched on by key starts
        // with the candidate.
        change([](ImageComparisonState &s) {
            s.isBlinkMode = !s.isBlinkMode;
            s.showsReferenceInBlink = false;
        });
        break;
    case Kind::holdReference:
        // Sets both flags instead of flipping them, so a repeated press leaves the state as it is.
        // The matching end is release, which clears the second flag.
        change([](ImageComparisonState &s) {
            s.isBlinkMode = true;
            s.showsReferenceInBlink = true;
        });
        break;
    case Kind::close:
        // The callback is optional, and calling an empty std::function would throw.
        if (inputs_.onClose)
            inputs_.onClose();
        break;
    case Kind::zoomIn:
        // The zoom keys act on the side that can be seen. While blinking that may differ from
        // activeSide_, and zoom then makes it the active one.
        zoom(state_.visibleSide(activeSide_), 1.25);
        break;
    case Kind::zoomOut:
        zoom(state_.visibleSide(activeSide_), 0.8);
        break;
    }
}

void ImageComparisonView::sessionChanged()
{
    // Cleared before anything else, so that a change announced while this runs queues another look
    // instead of being dropped.
    sessionChangeQueued_ = false;
    if (closed_)
        return;
    // Setting closed_ before the callback makes a session change during or after the closing
    // return early, so this path asks to close once.
    const auto end = [this] {
        closed_ = true;
        if (inputs_.onClose)
            inputs_.onClose();
    };
    const auto &session = inputs_.sessionHolder ? inputs_.sessionHolder->session() : nullptr;
    // A closed session or another catalog ends the comparison, as the ids in the state belong to
    // the session the view was opened with.
    if (!session || session->id() != sessionID_) {
        end();
        return;
    }
    std::vector<Uuid> ids;
    if (const auto *items = sessionItems())
        for (const BrowserItem &item : *items)
            ids.push_back(item.id);
    // The lists are compared in order, so sorting the catalog differently counts as a change as
    // well as adding or removing items. An edit to an item's values, such as its rating, leaves
    // the ids equal and goes straight to refresh.
    if (ids != sessionItemIDs_) {
        sessionItemIDs_ = ids;
        ImageComparisonState next = state_;
        // Lets the state adjust to the ids that are left; a false result means the comparison
        // cannot go on, and the view asks to be closed. The set drops the order, which matters for
        // the comparison above but not here.
        const bool goesOn = next.reconcileItems(std::unordered_set<Uuid>(ids.begin(), ids.end()));
        state_ = std::move(next);
        if (!goesOn) {
            end();
            return;
        }
    }
    refresh();
}

bool ImageComparisonView::event(QEvent *event)
{
    // The keys follow the window the view is in.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // Looked at on both events, because the view can be put into a window before or after it
        // is first shown. If the window is the same as before, the capture stays, so repeated
        // shows do not add more filters.
        QWidget *host = window();
        if (host != capturedWindow_) {
            // The old capture is a child of the previous window and would go on turning that
            // window's keys into actions here, so it is deleted before a new one is made.
            delete capture_.data();
            capturedWindow_ = host;
            if (host) {
                capture_ = new ImageComparisonKeyboardCapture(host);
                capture_->onAction = [this](const ImageComparisonKeyAction &action) { perform(action); };
                capture_->onRelease = [this] { release(); };
                // The capture belongs to the window and can outlast the view, while its callbacks
                // refer to the view, so the end of the view schedules its deletion.
                connect(this, &QObject::destroyed, capture_, &QObject::deleteLater);
            }
        }
    }
    return QWidget::event(event);
}

void ImageComparisonView::resizeEvent(QResizeEvent *event)
{
    metadataStrip_->setFixedHeight(metadataStripHeight(event->size().height()));
    QWidget::resizeEvent(event);
}

// Brings the widgets in line with state_, the catalog and the undo manager without editing any of
// them, so it can be called after any change. When either image is missing it stops halfway,
// leaving the old texts on the page that is no longer shown.
void ImageComparisonView::refresh()
{
    const auto candidates = state_.candidateIDs();
    previous_->setEnabled(state_.canStepCandidates());
    next_->setEnabled(state_.canStepCandidates());
    // Rebuilt only when the candidates change: stepping through many only moves the choice.
    if (candidates != pickerIDs_) {
        pickerIDs_ = candidates;
        picker_->clear();
        for (const Uuid &id : candidates) {
            // A candidate without a known name still gets an entry. Leaving it out would shift the
            // later ones, and the picker's handler would then select the wrong candidate.
            const auto name = inputs_.candidateNames.find(id);
            picker_->addItem(name == inputs_.candidateNames.end() ? QStringLiteral("Removed image") : name->second);
        }
    }
    const auto chosen = std::find(candidates.begin(), candidates.end(), state_.candidateID);
    // An index of -1 leaves the picker with no selection when the current candidate is not in the
    // list.
    picker_->setCurrentIndex(chosen == candidates.end() ? -1 : int(chosen - candidates.begin()));
    link_->setChecked(state_.linked);
    blink_->setChecked(state_.isBlinkMode);
    metadataToggle_->setChecked(showsMetadata_);
    blinkRow_->setVisible(state_.isBlinkMode);
    blinkShowing_->setText(state_.showsReferenceInBlink ? QStringLiteral("Showing REFERENCE")
                                                        : QStringLiteral("Showing CANDIDATE"));
    blinkFlip_->setText(state_.showsReferenceInBlink ? QStringLiteral("Show Candidate") : QStringLiteral("Show Reference"));

    // Looked up by id each time, since the session's list may have changed since the last refresh.
    const BrowserItem *reference = itemOf(state_.referenceID);
    const BrowserItem *candidate = itemOf(state_.candidateID);
    if (!reference || !candidate) {
        body_->setCurrentIndex(1);
        return;
    }
    body_->setCurrentIndex(0);
    // Made once for both sides ahead of the loop, because the rating row and the metadata strip
    // below need them again.
    const ImageComparisonDetails referenceDetails(*reference);
    const ImageComparisonDetails candidateDetails(*candidate);
    for (const Side side : {Side::reference, Side::candidate}) {
        const bool isReference = side == Side::reference;
        Column &column = isReference ? reference_ : candidate_;
        const BrowserItem &item = isReference ? *reference : *candidate;
        const ImageComparisonDetails &details = isReference ? referenceDetails : candidateDetails;
        column.dimensions->setText(details.dimensions);
        column.fileName->setText(details.filename);
        column.fileName->setToolTip(details.filename);
        column.zoom->setText(zoomText(state_.viewport(side).zoom()));
        // Safe to repeat on each refresh in terms of loading, as the pane starts a load only for a
        // new request or retry count. A zoom or pan in the canvas comes back through change, and
        // the next round gives both panes their viewports from the state. Activating a pane just
        // records the side, with no refresh.
        column.pane->present(
            item, state_.viewport(side), retryRevision_, inputs_.undoManager,
            [this, side](const ImageComparisonViewport &viewport) {
                change([&](ImageComparisonState &s) { s.setViewport(side, viewport); });
            },
            [this, side] { activeSide_ = side; });
    }
    // Blinking shows one column in the place of both.
    const Side shown = state_.visibleSide(activeSide_);
    // Without blinking both flags are true; while blinking exactly one is. With the candidate
    // visible, for example, showsReference is false and showsCandidate true, so the reference
    // column is the one to hide.
    const bool showsReference = !state_.isBlinkMode || shown == Side::reference;
    const bool showsCandidate = !state_.isBlinkMode || shown == Side::candidate;
    // The focus leaves a column before it hides for the one shown, or Qt would hand it to the
    // next control, and the keys would stop working.
    if (showsReference)
        reference_.widget->setVisible(true);
    if (showsCandidate)
        candidate_.widget->setVisible(true);
    QWidget *focus = QApplication::focusWidget();
    // With both columns shown this names the candidate although nothing hides; the test on the two
    // flags in the next condition keeps it from being used.
    const Column &hiding = showsReference ? candidate_ : reference_;
    if (focus && (!showsReference || !showsCandidate) && hiding.widget->isAncestorOf(focus))
        (showsReference ? reference_ : candidate_).pane->canvas()->setFocus(Qt::OtherFocusReason);
    reference_.widget->setVisible(showsReference);
    candidate_.widget->setVisible(showsCandidate);
    divider_->setVisible(!state_.isBlinkMode);

    ratingFileName_->setText(candidateDetails.filename);
    const auto stars = candidate->rating;
    for (int value = 0; value <= 5; ++value) {
        QPushButton *button = ratingButtons_[std::size_t(value)];
        // An unrated candidate has 0 stars, which selects the Clear button; a rating of 3 selects
        // "3 ★".
        const bool selected = stars == value;
        // Starts from the button's own palette and replaces the text colour alone. The highlight
        // and placeholder colours it picks from stay untouched, so the next refresh can choose
        // between them again.
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, selected ? palette.color(QPalette::Highlight)
                                                        : palette.color(QPalette::PlaceholderText));
        button->setPalette(palette);
        // Colour alone would not tell a screen reader which rating is set.
        button->setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    }
    ratingText_->setText(stars != 0 ? QStringLiteral("%1 / 5").arg(stars) : QStringLiteral("Unrated"));
    UndoManager *undo = inputs_.undoManager;
    // Without an undo manager both buttons are disabled and keep their plain tooltips.
    undo_->setEnabled(undo && undo->canUndo());
    redo_->setEnabled(undo && undo->canRedo());
    undo_->setToolTip(undo && undo->canUndo() ? stepTitle(QStringLiteral("Undo"), undo->undoActionName())
                                              : QStringLiteral("Undo"));
    redo_->setToolTip(undo && undo->canRedo() ? stepTitle(QStringLiteral("Redo"), undo->redoActionName())
                                              : QStringLiteral("Redo"));

    metadataStrip_->setVisible(showsMetadata_);
    metadataStrip_->setFixedHeight(metadataStripHeight(height()));
    // The details are composed only while the strip is visible. Switching it on calls refresh, so
    // the texts are up to date when it appears.
    if (showsMetadata_) {
        // The catalog's strings are escaped, so a prompt containing "<b>" shows those characters
        // instead of turning bold. Passing all values in one arg call replaces the places in a
        // single pass, so a "%1" inside a file name is left as it is.
        const auto describe = [](const QString &side, const ImageComparisonDetails &details) {
            QString text = QStringLiteral("<b>%1: %2</b><br>%3<br><b>%4</b><br>%5")
                               .arg(side, details.filename.toHtmlEscaped(), details.dimensions.toHtmlEscaped(),
                                    details.generator.toHtmlEscaped(), details.prompt.toHtmlEscaped());
            if (details.source)
                text += QStringLiteral("<br>Metadata source: ") + details.source->toHtmlEscaped();
            return text;
        };
        referenceDetails_->setText(describe(QStringLiteral("Reference"), referenceDetails));
        candidateDetails_->setText(describe(QStringLiteral("Candidate"), candidateDetails));
    }
}

} // namespace pondlark
