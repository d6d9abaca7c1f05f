// The back and forward history of a window's browser states. One part of CatalogBrowserModel,
// which owns it; main thread only.
#pragma once

#include "browser/BrowserModelPart.h"
#include "browser/BrowserStateSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogDocumentSession;
class UserDefaults;
class WindowStatusModel;
struct BrowserSearchPlan;
struct SearchRequest;

class BrowserHistory : public BrowserModelPart {
    // The model starts, resets and ends the part it owns.
    friend class CatalogBrowserModel;

public:
    explicit BrowserHistory(CatalogBrowserModel &model);
    // History.
    std::vector<BrowserStateSnapshot> browserStateBackStack;
    std::vector<BrowserStateSnapshot> browserStateForwardStack;
    // MARK: browser state history
    void changeBrowserState(const QString &statusText, const std::function<void()> &mutation);
    void goBack();
    void goForward();
    void restoreBrowserState(const BrowserStateSnapshot &snapshot);

private:
    void stepThroughHistory(std::vector<BrowserStateSnapshot> &from, std::vector<BrowserStateSnapshot> &to,
                            const QString &emptyText, const QString &doneText);
};

} // namespace pondlark
