// An alert presenter for tests: records what would have been shown and answers when told, so
// that no dialog ever appears.
#pragma once

#include "platform/Alert.h"

#include <functional>
#include <memory>
#include <vector>

namespace pondlark {

class RecordingAlertPresenter final : public AlertPresenter {
public:
    struct Shown {
        AlertContent content;
        QWidget *window = nullptr;
        std::function<void(int)> onResponse;
    };

    std::shared_ptr<ShownAlert> present(const AlertContent &content, QWidget *window,
                                        std::function<void(int)> onResponse) override
    {
        shown.push_back({content, window, std::move(onResponse)});
        return nullptr;
    }

    // Answers the latest alert with the button at that position (or alertNoButtonReturn).
    void answer(int response) { shown.back().onResponse(response); }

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
