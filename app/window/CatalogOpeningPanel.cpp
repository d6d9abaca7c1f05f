// The opening covers and the presence view's log lines.
#include "window/CatalogOpeningPanel.h"

#include "appearance/AppPalette.h"
#include "diagnostics/ApplicationLog.h"
#include "document/CatalogDocumentController.h"
#include "window/ActivitySpinner.h"
#include "window/CatalogWindowChromeHost.h"
#include "window/OverlayFill.h"

#include <QDateTime>
#include "window/PlainLabel.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace pondlark {


// MARK: presence view

CatalogOpeningPanelPresenceView::CatalogOpeningPanelPresenceView(QWidget *parent) : QWidget(parent)
{
    // Even at zero size the widget is a real child that gets show and hide events, and those two
    // events are all it is for.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
}

CatalogOpeningPanelPresenceView::~CatalogOpeningPanelPresenceView()
{
    // The hidden line has to be written here, since a hide event sent while the base class is
    // being destroyed no longer reaches this class's override. If the hide was already reported,
    // the call does nothing.
    reportHidden();
}

QString CatalogOpeningPanelPresenceView::windowLabel(const QWidget &window)
{
    const QString title = displayedWindowTitle(window);
    // The handle is tested first because winId() would create a native window just to have a
    // number to print. A window without a handle gets 0: the title "Birds[*]", modified, with
    // window number 77 gives "Birds*#77", and no title and no handle gives "untitled#0".
    const WId number = window.windowHandle() ? window.winId() : 0;
    return (title.isEmpty() ? QStringLiteral("untitled") : title) + QLatin1Char('#') +
           QString::number(static_cast<qulonglong>(number));
}

void CatalogOpeningPanelPresenceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per stay in a window, even if the panel moves to another one meanwhile.
    if (shownInWindowTitle_)
        return;
    // The label is taken once and kept, so the later "hidden" line names the same window as the
    // "shown" line even if the title has changed in between.
    const QString label = windowLabel(*window());
    shownInWindowTitle_ = label;
    log(false, label);
}

void CatalogOpeningPanelPresenceView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    reportHidden();
}

void CatalogOpeningPanelPresenceView::reportHidden()
{
    // An empty label means no "shown" line is open. The exchange below clears it before logging,
    // so a hide event followed by the destructor gives one "hidden" line, not two.
    if (!shownInWindowTitle_)
        return;
    const QString label = *std::exchange(shownInWindowTitle_, std::nullopt);
    log(true, label);
}

void CatalogOpeningPanelPresenceView::log(bool isHidden, const QString &label) const
{
    // The line carries the state stored last. The panel deletes this view without clearing its
    // state first, so the "hidden" line still describes the open that just ended.
    appendIndexingLog(CatalogOpeningState::panelLogLine(isHidden, state_, label, QDateTime::currentDateTime()));
}

// MARK: browser cover

CatalogOpeningPanel::CatalogOpeningPanel(CatalogDocumentController *document, QWidget *parent)
    : WindowRegion(QString(), parent), document_(document)
{
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("catalogOpeningCard"));
    card_->setMaximumWidth(cardMaximumWidth);
    auto *cardStack = new QVBoxLayout(card_);
    cardStack->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    cardStack->setSpacing(cardSpacing);
    spinner_ = new ActivitySpinner(ActivitySpinner::largeSide, card_);
    // Title 2: a little larger than the body, semibold, two lines at most.
    title_ = PlainLabel::make(17, QFont::DemiBold, card_);
    title_->setWordWrap(true);
    // The limit is measured from the label's own font, so a line spacing of 21 pixels gives 42. A
    // longer catalog name wraps and is then cut off after the second line.
    title_->setMaximumHeight(title_->fontMetrics().lineSpacing() * 2);
    phase_ = PlainLabel::make(13, QFont::Normal, card_);
    items_ = PlainLabel::make(12, QFont::Normal, card_);
    cardStack->addWidget(spinner_, 0, Qt::AlignHCenter);
    cardStack->addWidget(title_);
    cardStack->addWidget(phase_);
    cardStack->addWidget(items_);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(card_, 0, Qt::AlignCenter);
    OverlayFill::install(*this);
    applyColors();
    // The panel stays hidden until setOpeningState brings a state.
    setVisible(false);
    // Without a document nothing is observed or scheduled, and the owner must call setOpeningState
    // itself, as the browser content region does.
    if (document_) {
        observe(document_, &CatalogDocumentController::objectWillChange);
        scheduleEvaluation();
    }
}

QString CatalogOpeningPanel::itemsReadText(std::int64_t count)
{
    return QLocale().toString(static_cast<qlonglong>(count)) + QStringLiteral(" items read");
}

void CatalogOpeningPanel::evaluate()
{
    if (document_)
        setOpeningState(document_->opening().openingCatalog());
}

void CatalogOpeningPanel::setOpeningState(std::optional<CatalogOpeningState> state)
{
    state_ = std::move(state);
    // Deleting the presence view while its state is still set is what writes the closing log line.
    // The next open creates a new one.
    if (!state_) {
        // The presence view exists exactly while the panel shows; going away logs "hidden".
        delete std::exchange(presence_, nullptr);
        setVisible(false);
        return;
    }
    title_->setText(QStringLiteral("Opening ") + state_->name);
    phase_->setText(state_->phase);
    items_->setVisible(state_->itemCount.has_value());
    // A count of 0 is still a count and shows "0 items read"; a missing count hides the label, and
    // its old text is then left out of the accessible name as well.
    if (state_->itemCount)
        items_->setText(itemsReadText(*state_->itemCount));
    // One accessibility element that reads its parts in order.
    QStringList parts{title_->text(), phase_->text()};
    if (state_->itemCount)
        parts << items_->text();
    // Built from the labels after they are filled. A catalog "Birds" in phase "Reading" with 40
    // items reads "Opening Birds, Reading, 40 items read".
    setAccessibleName(parts.join(QStringLiteral(", ")));
    // Progress updates reuse the view made for the first state, so a change of phase or count
    // writes no new "shown" line.
    if (!presence_) {
        presence_ = new CatalogOpeningPanelPresenceView(this);
        presence_->lower();
    }
    // The state must be in place before the view becomes visible below, because its show event
    // logs at once with whatever state it holds.
    presence_->setState(state_);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    raise();
    setVisible(true);
    presence_->setVisible(true);
}

void CatalogOpeningPanel::changeEvent(QEvent *event)
{
    WindowRegion::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void CatalogOpeningPanel::applyColors()
{
    // Labels keep resolved colours, not palette roles, so this must run again after a palette
    // change; changeEvent sees to that.
    const QColor secondary = SecondaryTextGray().resolve(palette());
    PlainLabel::setTextColor(*title_, PrimaryTextGray().resolve(palette()));
    PlainLabel::setTextColor(*phase_, secondary);
    PlainLabel::setTextColor(*items_, secondary);
}

void CatalogOpeningPanel::paintEvent(QPaintEvent *)
{
    // The panel paints the card's background itself, from the frame's geometry, and the child
    // labels and spinner are drawn over it afterwards. The layer goes first: at an opacity of 0.96
    // about 4 percent of the browser shows through.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor layer = BrowserBackgroundColor().resolve(palette());
    layer.setAlphaF(static_cast<float>(layerOpacity));
    painter.fillRect(rect(), layer);
    // The card's material: the panel grey in a rounded rectangle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(SidebarBackgroundColor().resolve(palette()));
    painter.drawRoundedRect(QRectF(card_->geometry()), cardCornerRadius, cardCornerRadius);
}

// MARK: sidebar cover

CatalogOpeningSidebarCover::CatalogOpeningSidebarCover(CatalogDocumentController *document, QWidget *parent)
    : WindowRegion(QString(), parent), document_(document)
{
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(spacing);
    // This stretch and the one after the text share the spare height equally and so keep spinner
    // and text in the middle.
    stack->addStretch();
    stack->addWidget(new ActivitySpinner(ActivitySpinner::regularSide, this), 0, Qt::AlignHCenter);
    text_ = PlainLabel::make(12, QFont::Normal, this);
    text_->setText(QStringLiteral("Opening catalog…"));
    stack->addWidget(text_);
    stack->addStretch();
    OverlayFill::install(*this);
    setVisible(false);
    if (document_) {
        observe(document_, &CatalogDocumentController::objectWillChange);
        scheduleEvaluation();
    }
}

void CatalogOpeningSidebarCover::setOpening(bool opening)
{
    // The colour is resolved on each call, whether the cover is about to show or to hide.
    PlainLabel::setTextColor(*text_, SecondaryTextGray().resolve(palette()));
    // Size and stacking matter just while the cover shows, so they are taken from the parent anew
    // each time it opens.
    if (opening && parentWidget())
        setGeometry(parentWidget()->rect());
    if (opening)
        raise();
    setVisible(opening);
}

void CatalogOpeningSidebarCover::evaluate()
{
    // The cover needs no more than the fact that an open runs; name, phase and count are left to
    // the browser cover.
    if (document_)
        setOpening(document_->opening().openingCatalog().has_value());
}

void CatalogOpeningSidebarCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), SidebarBackgroundColor().resolve(palette()));
}

} // namespace pondlark
