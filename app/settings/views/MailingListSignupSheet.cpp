// The sign-up window's content and its phases.
#include "settings/views/MailingListSignupSheet.h"

#include "settings/views/SupportWindow.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace pondlark {

namespace {

// Builds the sign-up form and takes it through its phases inside one window. The constructor lays
// out three stacked pages and connects the buttons; startSending checks the address, hands it to
// submit_ and waits for the answer, which leads to thanks or failed. setPhase alone turns a phase
// into the visible page, the enabled fields and the default button, so each change of phase has to
// go through it. Nothing leads back from thanks or failed to editing, so another try needs a new
// window.
QHBoxLayout *buttonRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

QWidget *symbolLabel(QStyle::StandardPixmap symbol, const QString &text, bool semibold, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = buttonRow();
    box->setLayout(row);
    auto *icon = new QLabel(box);
    icon->setPixmap(box->style()->standardIcon(symbol).pixmap(16, 16));
    auto *label = supportText(text, false, 1, box);
    if (semibold) {
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    row->addWidget(icon);
    // The label takes all the spare width, which keeps the icon at its own size on the left.
    row->addWidget(label, 1);
    return box;
}

} // namespace

MailingListSignupSheet::MailingListSignupSheet(bool showsOnlyTimeSentence, Submit submit,
                                               std::function<void()> dismiss,
                                               std::function<void()> showPrivacyPolicy, QWidget *parent)
    : QWidget(parent), submit_(std::move(submit))
{
    QVBoxLayout *layout =
        supportSheetLayout(*this, 440, QStringLiteral("Would you like to hear about the future of Pondlark?"));
    QString text = QStringLiteral("Pondlark is a small independent project. If you join the list, only the email "
                                  "address you type here is sent \u2014 nothing else, no usage data, ever.");
    if (showsOnlyTimeSentence)
        text += QStringLiteral(" This is the only time the app will ask.");
    explanation_ = supportText(text, true, 1, this);
    layout->addWidget(explanation_);

    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);

    auto *editing = new QWidget(pages_);
    auto *editingLayout = new QVBoxLayout(editing);
    editingLayout->setContentsMargins(0, 0, 0, 0);
    email_ = new QLineEdit(editing);
    email_->setPlaceholderText(QStringLiteral("you@example.com"));
    editingLayout->addWidget(email_);
    auto *row = buttonRow();
    sending_ = new QWidget(editing);
    auto *sendingRow = buttonRow();
    sending_->setLayout(sendingRow);
    auto *spinner = new QProgressBar(sending_);
    // A range from 0 to 0 makes the bar a moving busy sign, as the request reports no progress
    // that could be measured.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(48);
    spinner->setTextVisible(false);
    sendingRow->addWidget(spinner);
    sendingRow->addWidget(supportText(QStringLiteral("Sending\u2026"), true, 1, sending_));
    sending_->hide();
    row->addWidget(sending_);
    row->addStretch(1);
    noThanks_ = new QPushButton(QStringLiteral("No Thanks"), editing);
    signUp_ = new QPushButton(QStringLiteral("Sign Up"), editing);
    signUp_->setDefault(true);
    row->addWidget(noThanks_);
    row->addWidget(signUp_);
    editingLayout->addLayout(row);
    // setPhase picks pages by number, so the order of adding matters: editing is 0, thanks becomes
    // 1 and failed 2.
    pages_->addWidget(editing);

    // The two closing pages: what came of the request above one button that closes the window.
    const auto closingPage = [this](QStyle::StandardPixmap symbol, const QString &text, bool semibold,
                                    const QString &button, QPushButton *&made) {
        auto *page = new QWidget(pages_);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->setSpacing(6);
        pageLayout->addWidget(symbolLabel(symbol, text, semibold, page));
        auto *row = buttonRow();
        row->addStretch(1);
        // This writes through the reference into done_ or close_, so both are set before the
        // connections further down use them.
        made = new QPushButton(button, page);
        row->addWidget(made);
        pageLayout->addLayout(row);
        pages_->addWidget(page);
        return pageLayout;
    };
    closingPage(QStyle::SP_DialogApplyButton, QStringLiteral("Thanks \u2014 you're on the list."), false,
                QStringLiteral("Done"), done_);
    QVBoxLayout *failed =
        closingPage(QStyle::SP_MessageBoxWarning, QStringLiteral("Could not sign up."), true, QStringLiteral("Close"), close_);
    failureMessage_ = supportText(QString(), true, 1, close_->parentWidget());
    // The page has the symbol row at 0 and the button row at 1. Inserting at 1 and then at 2 puts
    // the message and the advice between them and leaves the button last.
    failed->insertWidget(1, failureMessage_);
    failed->insertWidget(2, supportText(QStringLiteral("Nothing was sent. To try again later, choose Help \u25b8 Join the "
                                                       "Mailing List\u2026"),
                                        true, 1, close_->parentWidget()));

    auto *privacy = new QPushButton(QStringLiteral("Privacy Policy"), this);
    privacy->setFlat(true);
    privacy->setCursor(Qt::PointingHandCursor);
    privacy->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"));
    QFont small = privacy->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    privacy->setFont(small);
    layout->addWidget(privacy, 0, Qt::AlignLeft);

    // Run at each change of the text, so Sign Up follows the address as it is typed. The phase is
    // part of the test because a change of text alone must not enable the button outside editing.
    const auto refresh = [this] {
        signUp_->setEnabled(phase_ == Phase::editing && MailingListSignupClient::isPlausibleEmail(email_->text()));
    };
    connect(email_, &QLineEdit::textChanged, this, refresh);
    connect(email_, &QLineEdit::returnPressed, this, [this] { startSending(); });
    connect(signUp_, &QPushButton::clicked, this, [this] { startSending(); });
    // Three buttons need the callback, so each connection holds a copy; the privacy callback has a
    // single user and is moved.
    for (QPushButton *button : {noThanks_, done_, close_})
        connect(button, &QPushButton::clicked, this, [dismiss] {
            if (dismiss)
                dismiss();
        });
    connect(privacy, &QPushButton::clicked, this, [showPrivacyPolicy = std::move(showPrivacyPolicy)] {
        if (showPrivacyPolicy)
            showPrivacyPolicy();
    });
    // This comes last because setPhase touches widgets of all three pages, and they must exist by
    // then.
    setPhase(Phase::editing);
}

void MailingListSignupSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window can be shown again in a later phase, and then the focus stays where setPhase put
    // it.
    if (phase_ == Phase::editing)
        email_->setFocus(Qt::OtherFocusReason);
}

void MailingListSignupSheet::startSending()
{
    // Return in the field gets here even while Sign Up is disabled, so the button's tests are
    // repeated. The phase test also stops a second request while the first is under way.
    if (phase_ != Phase::editing || !MailingListSignupClient::isPlausibleEmail(email_->text()))
        return;
    // The phase changes before the request starts: an answer given at once would otherwise be
    // overwritten by sending, and the form would stay locked.
    setPhase(Phase::sending);
    // The answer may come after the window has been closed and the sheet deleted; it is then
    // dropped.
    const QPointer<MailingListSignupSheet> alive(this);
    submit_(email_->text().trimmed(), [alive](const MailingListSignupOutcome &outcome) {
        if (!alive)
            return;
        if (outcome.succeeded()) {
            alive->setPhase(Phase::thanks);
        } else {
            // A failed outcome must carry a message, because it is dereferenced here. The text is
            // set before the page that shows it appears.
            alive->failureMessage_->setText(*outcome.failureMessage);
            alive->setPhase(Phase::failed);
        }
    });
}

void MailingListSignupSheet::setPhase(Phase phase)
{
    phase_ = phase;
    const bool sending = phase == Phase::sending;
    // Editing and sending share page 0, so the typed address stays in view, disabled, while it is
    // being sent.
    pages_->setCurrentIndex(phase == Phase::thanks ? 1 : phase == Phase::failed ? 2 : 0);
    email_->setEnabled(!sending);
    noThanks_->setEnabled(!sending);
    sending_->setVisible(sending);
    signUp_->setEnabled(phase == Phase::editing && MailingListSignupClient::isPlausibleEmail(email_->text()));
    // Each closing button is the default only on its own page, so that Return closes the window
    // there.
    done_->setDefault(phase == Phase::thanks);
    close_->setDefault(phase == Phase::failed);
    // The address field is on a hidden page by now, so the focus moves to the one button that the
    // visible page offers.
    if (phase == Phase::thanks)
        done_->setFocus(Qt::OtherFocusReason);
    else if (phase == Phase::failed)
        close_->setFocus(Qt::OtherFocusReason);
}

} // namespace pondlark
