// The availability controls and the progress cover, and the one refresh per turn they follow the
// browser model with.
#include "sidebar/SmartResultsProgress.h"

#include "appearance/AppPalette.h"
#include "browser/CatalogBrowserModel.h"
#include "sidebar/SidebarWidgets.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>

namespace pondlark {

namespace {

// The translucent card behind the cover's content, with round corners.
class CoverCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colours are resolved from the widget's palette at each paint and none is stored, so
    // after a palette change an update of the card is enough. One path serves both the fill and
    // the one-pixel outline, which keeps their corners together.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppPalette::panel().resolve(palette());
        fill.setAlphaF(0.92f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, fill);
        painter.setPen(QPen(AppPalette::hairline().resolve(palette()), 1.0));
        painter.drawPath(path);
    }
};

} // namespace

CoalescedRefresh::CoalescedRefresh(QObject *parent, std::function<void()> refresh)
    : QObject(parent), refresh_(std::move(refresh))
{
}

// The first call of a burst queues one refresh and the later ones return at once. Three
// announcements in a row give one queued call, so one refresh.
void CoalescedRefresh::schedule()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    // The queued connection runs the lambda from the event loop even when the caller is on the
    // same thread, so the announcing code has returned by then. With this object as the context,
    // the call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the refresh runs, so that an announcement made during it queues
            // another pass. Cleared afterwards, that announcement would be swallowed and the view
            // would stay behind.
            scheduled_ = false;
            // The function may be empty: an owner can create this object first and hand over the
            // refresh through setRefresh.
            if (refresh_)
                refresh_();
        },
        Qt::QueuedConnection);
}

void CoalescedRefresh::follow(CatalogBrowserModel &browser)
{
    connect(&browser, &CatalogBrowserModel::objectWillChange, this, &CoalescedRefresh::schedule);
}

SmartResultsProgressState SmartResultsProgressState::read(const CatalogBrowserModel &browser)
{
    SmartResultsProgressState state;
    state.evaluationPending = browser.smartEvaluationPending();
    state.activeFacet = browser.filters().activeSidebarFacet();
    state.availabilityProgress = browser.scans().availabilityProgressText();
    // The controls pass this flag back as includingFileSizes when they start a check, so file
    // sizes are asked for only while the browser sorts by them.
    state.sortedByFileSize = browser.displayed().sortKey() == BrowserSortKey::fileSize;
    return state;
}

// An evaluation counts on any facet, a check only on offlineMedia. A check that runs while another
// facet is active leaves the cover hidden.
bool SmartResultsProgressState::coverShown() const
{
    return evaluationPending ||
           (activeFacet == SidebarFacet::of(SidebarFacet::Kind::offlineMedia) && availabilityProgress.has_value());
}

SmartAvailabilityActions SmartAvailabilityActions::of(CatalogBrowserModel &browser)
{
    // The actions may be kept longer than the model lives. Each holds a weak pointer and does
    // nothing once the model is gone, though the function itself still counts as set.
    QPointer<CatalogBrowserModel> model(&browser);
    SmartAvailabilityActions actions;
    actions.refreshOriginalAvailability = [model](bool includingFileSizes) {
        if (model)
            model->scans().refreshOriginalAvailability(includingFileSizes);
    };
    actions.stopAvailabilityRefresh = [model] {
        if (model)
            model->scans().stopAvailabilityRefresh();
    };
    return actions;
}

SmartAvailabilityControls::SmartAvailabilityControls(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("smartAvailabilityControls"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    progress_ = makeSidebarCaption(QString(), this);
    stack->addWidget(progress_);
    stop_ = new QPushButton(QStringLiteral("Stop Refreshing"), this);
    stop_->setFlat(true);
    stack->addWidget(stop_, 0, Qt::AlignLeft);
    refresh_ = new QPushButton(QStringLiteral("Refresh Availability"), this);
    refresh_->setFlat(true);
    stack->addWidget(refresh_, 0, Qt::AlignLeft);
    // The click handlers read actions_ and state_ when the click comes, so they are connected once
    // and show only has to replace the two members.
    connect(stop_, &QPushButton::clicked, this, [this] { callIfSet(actions_.stopAvailabilityRefresh); });
    connect(refresh_, &QPushButton::clicked, this, [this] {
        callIfSet(actions_.refreshOriginalAvailability, state_.sortedByFileSize);
    });
    // Brings the widgets in line with the default state before anyone else calls show: no progress
    // text, so the refresh button is the one that is visible.
    show(state_, actions_);
}

// The presence of the progress text decides what is visible, not its content: an empty but present
// text still counts as a running check. Stop and Refresh are never visible together.
void SmartAvailabilityControls::show(const SmartResultsProgressState &state, const SmartAvailabilityActions &actions)
{
    state_ = state;
    actions_ = actions;
    const bool running = state.availabilityProgress.has_value();
    progress_->setVisible(running);
    progress_->setText(state.availabilityProgress.value_or(QString()));
    stop_->setVisible(running);
    stop_->setEnabled(static_cast<bool>(actions.stopAvailabilityRefresh));
    refresh_->setVisible(!running);
    refresh_->setEnabled(static_cast<bool>(actions.refreshOriginalAvailability));
}

SmartResultsProgressCover::SmartResultsProgressCover(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("smartResultsProgressCover"));
    setAttribute(Qt::WA_TranslucentBackground);
    card_ = new CoverCard(this);
    card_->setObjectName(QStringLiteral("smartResultsProgressCard"));
    auto *stack = new QVBoxLayout(card_);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(12);
    spinner_ = new QProgressBar(card_);
    // No range: the bar runs without an end, as a spinner does.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedWidth(160);
    stack->addWidget(spinner_, 0, Qt::AlignHCenter);
    text_ = new QLabel(card_);
    text_->setTextFormat(Qt::PlainText);
    QFont textFont = text_->font();
    textFont.setPixelSize(13);
    text_->setFont(textFont);
    text_->setAlignment(Qt::AlignHCenter);
    stack->addWidget(text_, 0, Qt::AlignHCenter);
    stop_ = new QPushButton(QStringLiteral("Stop Refreshing"), card_);
    stack->addWidget(stop_, 0, Qt::AlignHCenter);
    connect(stop_, &QPushButton::clicked, this, [this] { callIfSet(actions_.stopAvailabilityRefresh); });
    caption_ = makeSidebarCaption(QStringLiteral("Previous observations are retained until this pass completes."), card_);
    caption_->setAlignment(Qt::AlignHCenter);
    caption_->setFixedWidth(260);
    stack->addWidget(caption_, 0, Qt::AlignHCenter);
    // Needs both text_ and caption_, so it comes after they are created.
    applyColors();
    setVisible(false);
}

SmartResultsProgressCover *SmartResultsProgressCover::following(CatalogBrowserModel &browser, QWidget *parent)
{
    auto *cover = new SmartResultsProgressCover(parent);
    QPointer<CatalogBrowserModel> model(&browser);
    // The refresher is a child of the cover and is destroyed with it, which is why the lambda can
    // hold the cover as a plain pointer. The model is owned elsewhere and is held weakly.
    auto *refresh = new CoalescedRefresh(cover, [cover, model] {
        if (model)
            cover->show(SmartResultsProgressState::read(*model), SmartAvailabilityActions::of(*model));
    });
    refresh->follow(browser);
    // Shown once directly, since the refresher only acts after the next announcement.
    cover->show(SmartResultsProgressState::read(browser), SmartAvailabilityActions::of(browser));
    return cover;
}

// When an evaluation and a check run together, the evaluation's text wins, while Stop stays
// visible for the check.
void SmartResultsProgressCover::show(const SmartResultsProgressState &state, const SmartAvailabilityActions &actions)
{
    actions_ = actions;
    const bool running = state.availabilityProgress.has_value();
    text_->setText(state.evaluationPending ? QStringLiteral("Evaluating Smart Set\u2026")
                                           : state.availabilityProgress.value_or(QString()));
    stop_->setVisible(running);
    stop_->setEnabled(static_cast<bool>(actions.stopAvailabilityRefresh));
    const bool shown = state.coverShown();
    if (shown) {
        // Placed only after the text and the Stop button are settled, because both change the size
        // the card asks for.
        placeCard();
        raise();
    }
    setVisible(shown);
}

void SmartResultsProgressCover::placeCard()
{
    card_->adjustSize();
    // The card never grows beyond the cover. In a cover of 800 by 600, a card of 300 by 160 lands
    // at (250, 220).
    const QSize size = card_->sizeHint().boundedTo(this->size());
    card_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    // Clicks outside the card reach the browser underneath.
    setMask(QRegion(card_->geometry()));
}

void SmartResultsProgressCover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The centre and the mask are both in the cover's coordinates, so each new size needs them
    // computed again.
    placeCard();
}

void SmartResultsProgressCover::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // applyColors sets the palettes of the labels and not the cover's own, so it does not bring
    // this event back.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void SmartResultsProgressCover::applyColors()
{
    const QPalette current = palette();
    for (QLabel *label : {text_, caption_}) {
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, label == caption_ ? AppPalette::secondaryText().resolve(current)
                                                                : AppPalette::primaryText().resolve(current));
        label->setPalette(colors);
    }
    // The card resolves its own colours when it paints and only needs to be told to do so.
    card_->update();
}

} // namespace pondlark
