// The covers shown while a catalog opens in a window: over the browser area a nearly opaque layer
// with a card (spinner, "Opening <name>", the phase, the items read so far), over the sidebar a
// plain cover with a spinner. Both follow the document controller's opening state and show
// nothing while no open runs. The browser cover also logs when it is shown and hidden.
#pragma once

#ifndef Q_MOC_RUN
#include "catalog/CatalogOpeningTracker.h"
#endif
#include "window/WindowRegion.h"

#include <QString>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;

namespace pondlark {

class ActivitySpinner;
class CatalogDocumentController;

// An invisible child of the browser cover that exists exactly while the cover shows. It writes the
// "shown" line the first time it is in a visible window and the "hidden" line when it leaves the
// window or is destroyed; between two "hidden" lines there is at most one "shown". It takes no
// clicks and has no size.
class CatalogOpeningPanelPresenceView : public QWidget {
    Q_OBJECT

public:
    explicit CatalogOpeningPanelPresenceView(QWidget *parent = nullptr);
    ~CatalogOpeningPanelPresenceView() override;

    void setState(std::optional<CatalogOpeningState> state) { state_ = std::move(state); }
    const std::optional<CatalogOpeningState> &state() const { return state_; }
    const std::optional<QString> &shownInWindowTitle() const { return shownInWindowTitle_; }
    void reportHidden();

    // The window's title, or "untitled" without one, then "#" and its native window number.
    static QString windowLabel(const QWidget &window);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    QSize sizeHint() const override { return {0, 0}; }

private:
    void log(bool isHidden, const QString &label) const;

    std::optional<CatalogOpeningState> state_;
    std::optional<QString> shownInWindowTitle_;
};

class CatalogOpeningPanel : public WindowRegion {
    Q_OBJECT

public:
    static constexpr double layerOpacity = 0.96;
    static constexpr int cardPadding = 28;
    static constexpr int cardMaximumWidth = 420;
    static constexpr int cardCornerRadius = 16;
    static constexpr int cardSpacing = 16;

    // document: observed; without one the panel follows only setOpeningState.
    explicit CatalogOpeningPanel(CatalogDocumentController *document, QWidget *parent = nullptr);

    // The state the panel shows now; none hides it.
    void setOpeningState(std::optional<CatalogOpeningState> state);
    const std::optional<CatalogOpeningState> &openingState() const { return state_; }
    CatalogOpeningPanelPresenceView *presenceView() const { return presence_; }
    QFrame *card() const { return card_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *phaseLabel() const { return phase_; }
    QLabel *itemsLabel() const { return items_; }

    // "12,345 items read", the count grouped in the user's locale.
    static QString itemsReadText(std::int64_t count);

protected:
    void evaluate() override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    CatalogDocumentController *document_ = nullptr;
    std::optional<CatalogOpeningState> state_;
    CatalogOpeningPanelPresenceView *presence_ = nullptr;
    QFrame *card_ = nullptr;
    ActivitySpinner *spinner_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *phase_ = nullptr;
    QLabel *items_ = nullptr;
};

class CatalogOpeningSidebarCover : public WindowRegion {
    Q_OBJECT

public:
    static constexpr int spacing = 10;

    explicit CatalogOpeningSidebarCover(CatalogDocumentController *document, QWidget *parent = nullptr);

    void setOpening(bool opening);
    QLabel *textLabel() const { return text_; }

protected:
    void evaluate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    CatalogDocumentController *document_ = nullptr;
    QLabel *text_ = nullptr;
};

} // namespace pondlark
