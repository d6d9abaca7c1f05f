// The sign-up window's content: a heading, what is sent, the address field and the buttons,
// through editing, sending, thanks and failed. There is no second try inside one window.
#pragma once

#include "settings/MailingListSignupClient.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace pondlark {

class MailingListSignupSheet : public QWidget {
    Q_OBJECT

public:
    enum class Phase { editing, sending, thanks, failed };
    // Sends the trimmed address and answers through the completion, on the main thread.
    using Submit = std::function<void(const QString &address, MailingListSignupClient::Completion)>;

    MailingListSignupSheet(bool showsOnlyTimeSentence, Submit submit, std::function<void()> dismiss,
                           std::function<void()> showPrivacyPolicy, QWidget *parent = nullptr);

    Phase phase() const { return phase_; }
    // The failure's message while failed.
    QString failureMessage() const { return failureMessage_->text(); }
    QLineEdit *emailField() const { return email_; }
    QPushButton *signUpButton() const { return signUp_; }
    QPushButton *noThanksButton() const { return noThanks_; }
    QPushButton *closeButton() const { return close_; }
    QPushButton *doneButton() const { return done_; }
    QLabel *explanation() const { return explanation_; }

    // Sign Up and Return: only while editing a plausible address.
    void startSending();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setPhase(Phase phase);

    Submit submit_;
    Phase phase_ = Phase::editing;
    QLabel *explanation_;
    QStackedWidget *pages_;
    QLineEdit *email_;
    QWidget *sending_;
    QPushButton *noThanks_;
    QPushButton *signUp_;
    QPushButton *done_;
    QPushButton *close_;
    QLabel *failureMessage_;
};

} // namespace pondlark
