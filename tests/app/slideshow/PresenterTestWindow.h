// What a show on two displays needs of a catalog window in the presenter tests: its browser and
// a metadata fold of its own, over settings of the test's own.
#pragma once

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "metadata/MetadataPanelFoldState.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

namespace pondlark::testing {

struct PresenterTestWindow {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("settings.ini"))};
    MetadataPanelFoldState fold{defaults};
    WindowStatusModel status;
    CatalogDocumentSession session;
    CatalogBrowserModel browser{status, session};
};

} // namespace pondlark::testing
