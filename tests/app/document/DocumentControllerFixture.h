// Packages written by the catalog library for a window's document controller, and a widget for the
// window that close requests name.
#pragma once

#include "DocumentControllerWindow.h"
#include "app/catalog/CatalogPackageFixture.h"
#include "support/Gate.h"
#include "support/TemporaryDirectory.h"

#include <QThread>
#include <QWidget>

#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace pondlark::testing {

// A controller window with a widget that close requests name as the window.
struct Window : ControllerWindow {
    QWidget widget;
};

// A preview build of the window that runs until the test lets it end or the window stops it.
class HeldPreviewBuild {
public:
    HeldPreviewBuild(CatalogDocumentController &controller, int itemCount)
    {
        controller.saving().setPreviewBuildRunner(
            [released = released_](const std::vector<BrowserItem> &items, int, int, QThread::Priority,
                                   std::stop_token stop, const ThumbnailPreviewBuilder::Progress &) {
                released->wait(stop);
                ThumbnailPreviewBuildResult result;
                result.totalItems = result.processedItems = std::int64_t(items.size());
                result.wasCancelled = stop.stop_requested();
                return result;
            });
        std::vector<BrowserItem> items(static_cast<std::size_t>(itemCount));
        for (BrowserItem &item : items) {
            item.id = Uuid::random();
            item.thumbnailData = QByteArray("jpeg");
        }
        controller.saving().startPreviewBuild(items, true);
    }
    ~HeldPreviewBuild() { release(); }
    void release() { released_->open(); }

private:
    std::shared_ptr<Gate> released_ = std::make_shared<Gate>();
};

// Every preview build the controller starts, as the identifiers of its items; each ends at once.
class RecordedPreviewBuilds {
public:
    explicit RecordedPreviewBuilds(CatalogDocumentController &controller)
    {
        controller.saving().setPreviewBuildRunner([state = state_](const std::vector<BrowserItem> &items, int, int,
                                                                   QThread::Priority, std::stop_token,
                                                                   const ThumbnailPreviewBuilder::Progress &) {
            std::vector<Uuid> ids;
            for (const BrowserItem &item : items)
                ids.push_back(item.id);
            const std::lock_guard guard(state->lock);
            state->builds.push_back(std::move(ids));
            return ThumbnailPreviewBuildResult{};
        });
    }
    std::vector<std::vector<Uuid>> builds() const
    {
        const std::lock_guard guard(state_->lock);
        return state_->builds;
    }

private:
    struct State {
        std::mutex lock;
        std::vector<std::vector<Uuid>> builds;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// An item whose original was last seen at the path and is offline now.
inline BrowserItem offlineItemAt(const QString &path, const QString &title = QStringLiteral("x"))
{
    BrowserItem item = itemAt(path);
    item.title = title;
    item.originalStatus = BrowserItemOriginalStatus::offline;
    return item;
}

class DocumentControllerTest : public ::testing::Test {
protected:
    QUrl writeCatalog(const QString &name, int itemCount)
    {
        CatalogDocument document;
        for (int index = 0; index < itemCount; ++index)
            document.items.push_back(storedItem("photo" + std::to_string(index) + ".jpg"));
        const auto path = directory.path() / name.toStdString();
        writePackage(path, document);
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }
    void openAndWait(Window &window, const QUrl &url)
    {
        window.controller.opening().openCatalog(url);
        settleBackgroundWork();
    }

    TemporaryDirectory directory;
};

} // namespace pondlark::testing
