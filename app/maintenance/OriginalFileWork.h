// File work of an operation on originals run off the main thread at utility priority, its outcome
// (a value or the failure's text) handed back on the main thread to the receiver, and dropped when
// the receiver is gone by then.
#pragma once

#include "maintenance/BatchRenameRecords.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace pondlark {

template <class T> struct OriginalFileWorkOutcome {
    std::optional<T> value;
    // The failure's text when there is no value.
    QString error;
};

template <class Receiver, class Work, class Done>
void runOriginalFileWork(const QPointer<Receiver> &receiver, Work work, Done done)
{
    startAtUtilityPriority([receiver, work = std::move(work), done = std::move(done)]() mutable {
        using Value = decltype(work());
        auto outcome = std::make_shared<OriginalFileWorkOutcome<Value>>();
        try {
            outcome->value = work();
        } catch (const std::exception &error) {
            outcome->error = renameErrorDescription(error);
        }
        postToMainThread(receiver, [outcome, done = std::move(done)](Receiver &target) mutable {
            done(target, std::move(*outcome));
        });
    });
}

} // namespace pondlark
