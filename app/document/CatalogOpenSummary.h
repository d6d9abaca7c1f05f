// What the status bar and the log say when a catalog open ends: the summary of a read package
// and the failure line of an open or reload.
#pragma once

#include <QString>
#include <QUrl>

#include <exception>

namespace pondlark {

struct PondlarkCatalogDocument;

// "Opened N items from <path>; ..." with the thumbnail, asset and presentation counts.
QString catalogOpenSummaryText(const PondlarkCatalogDocument &document, const QUrl &catalogURL);

// "CATALOG-OPEN FAILED [reload=true] reason=... error=\"...\" catalog=\"...\"".
QString catalogOpenFailureLogLine(const std::exception &error, const QUrl &catalogURL, bool isReload);
// Appends that line; callable from any thread.
void logCatalogOpenFailure(const std::exception &error, const QUrl &catalogURL, bool isReload);

} // namespace pondlark
