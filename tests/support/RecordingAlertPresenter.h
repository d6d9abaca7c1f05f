// An alert presenter for tests: records what would have been shown and answers when told, so
// that no dialog ever appears.
#pragma once

#include "platform/Alert.h"

#include <functional>
#include <memory>
#include <vector>

namespace pondlark {

// The shown alert as the caller sees it: its current informative text, and whether it is still up.
class RecordingShownAlert final : public ShownAlert {
public:
    RecordingShownAlert(QString informativeText, QString fieldText)
        : informativeText(std::move(informativeText)), fieldText(std::move(fieldText))
    {
    }
    void setInformativeText(const QString &text) override
    {
        informativeText = text;
        ++textChanges;
    }
    bool isShown() const override { return !dismissed && !answered; }
    void dismiss() override { dismissed = true; }
    QString textFieldValue() const override { return fieldText; }

    QString informativeText;
    // What the user typed: the field's first text until a test changes it.
    QString fieldText;
    int textChanges = 0;
    bool dismissed = false;
    bool answered = false;
};

class RecordingAlertPresenter final : public AlertPresenter {
public:
    struct Shown {
        AlertContent content;
        QWidget *window = nullptr;
        std::function<void(int)> onResponse;
        std::shared_ptr<RecordingShownAlert> alert;
    };

    std::shared_ptr<ShownAlert> present(const AlertContent &content, QWidget *window,
                                        std::function<void(int)> onResponse) override
    {
        auto alert = std::make_shared<RecordingShownAlert>(
            content.informativeText, content.textField ? content.textField->text : QString());
        shown.push_back({content, window, std::move(onResponse), alert});
        return alert;
    }

    // Answers the latest alert with the button at that position (or alertNoButtonReturn).
    void answer(int response)
    {
        shown.back().alert->answered = true;
        // A copy: the answer may show the next alert, which moves the list.
        const auto respond = shown.back().onResponse;
        respond(response);
    }

    // Types the text into the latest alert's field, then answers with the button.
    void answer(int response, const QString &typed)
    {
        shown.back().alert->fieldText = typed;
        answer(response);
    }

    std::vector<Shown> shown;
};

// Installs a recording presenter for the life of the guard.
class RecordingAlerts {
public:
    RecordingAlerts() : presenter_(std::make_shared<RecordingAlertPresenter>())
    {
        Alert::setPresenter(presenter_);
    }
    ~RecordingAlerts() { Alert::setPresenter(nullptr); }
    RecordingAlertPresenter *operator->() const { return presenter_.get(); }

private:
    std::shared_ptr<RecordingAlertPresenter> presenter_;
};

} // namespace pondlark
