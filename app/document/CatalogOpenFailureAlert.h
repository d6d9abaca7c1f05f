// What the user is told when a catalog package cannot be opened, the reason name of the
// open-failure log line, and the places a denied access can be looked at.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <exception>
#include <vector>

namespace pondlark {

struct CatalogOpenFailureAlert {
    enum class Action { openSystemSettings, ok };

    QString title;
    QString message;
    std::vector<Action> actions;

    // Only a denied access offers to show where it can be granted.
    CatalogOpenFailureAlert(const std::exception &error, const QUrl &catalogURL);
    friend bool operator==(const CatalogOpenFailureAlert &, const CatalogOpenFailureAlert &) = default;
};

// "cancelled", "other", or the case name of a catalog package error.
QString catalogPackageErrorLogName(const std::exception &error);

// There is no privacy pane to open here: the folder that holds the package is shown in the file
// manager, else the package itself.
QList<QUrl> systemSettingsPrivacyURLs(const QUrl &catalogURL);
// Tries each location in turn; true when one opened.
bool openSystemSettingsPrivacy(const QUrl &catalogURL);

// Shows the alert as a warning on the window, for every failure: a catalog that did not open is
// not told by the status line alone, which the user may not be looking at. Returns true.
bool presentCatalogOpenFailureAlert(const CatalogOpenFailureAlert &alert, const QUrl &catalogURL,
                                    QWidget *window);

} // namespace pondlark
