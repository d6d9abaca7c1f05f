// Texts, reason names and settings locations of a failed catalog open.
#include "document/CatalogOpenFailureAlert.h"

#include "database/CatalogPackageError.h"
#include "platform/Alert.h"
#include "platform/CancellationError.h"
#include "platform/Workspace.h"

#include <QFileInfo>

#include <algorithm>

namespace pondlark {

namespace {

// Turns the exception of a failed catalog open into an alert's texts and buttons, or into a short
// name for the log. The exception's dynamic type decides both, with plain what() text and the name
// "other" as the fallbacks. The order of the alert's actions matters from end to end: it becomes
// the order of the buttons, and the click handler recognizes the folder button by its being first.
QString localizedDescription(const std::exception &error)
{
    if (const auto *catalogError = dynamic_cast<const CatalogError *>(&error))
        return QString::fromStdString(catalogError->errorDescription());
    return QString::fromUtf8(error.what());
}

} // namespace

CatalogOpenFailureAlert::CatalogOpenFailureAlert(const std::exception &error, const QUrl &catalogURL)
    : title(QStringLiteral("Could not open \u201C") + QFileInfo(catalogURL.path()).fileName() +
            QStringLiteral("\u201D")),
      message(localizedDescription(error))
{
    const auto *packageError = dynamic_cast<const CatalogPackageError *>(&error);
    // The pointer is null for any other kind of exception, which then gets the OK button alone.
    // The settings action has to come first, since the presentation looks only at the front of the
    // list.
    if (packageError && packageError->errorCase() == CatalogPackageError::Case::accessDenied)
        actions = {Action::openSystemSettings, Action::ok};
    else
        actions = {Action::ok};
}

QString catalogPackageErrorLogName(const std::exception &error)
{
    if (dynamic_cast<const CancellationError *>(&error))
        return QStringLiteral("cancelled");
    const auto *packageError = dynamic_cast<const CatalogPackageError *>(&error);
    if (!packageError)
        return QStringLiteral("other");
    // Without a default label, a compiler that warns about unhandled enumerators can point out a
    // case added later; the return after the switch covers values outside the enumeration.
    switch (packageError->errorCase()) {
    case CatalogPackageError::Case::invalidPackage:
        return QStringLiteral("invalidPackage");
    case CatalogPackageError::Case::missingPackage:
        return QStringLiteral("missingPackage");
    case CatalogPackageError::Case::missingDatabase:
        return QStringLiteral("missingDatabase");
    case CatalogPackageError::Case::notADirectory:
        return QStringLiteral("notADirectory");
    case CatalogPackageError::Case::accessDenied:
        return QStringLiteral("accessDenied");
    case CatalogPackageError::Case::unsupportedSchemaVersion:
        return QStringLiteral("unsupportedSchemaVersion");
    }
    return QStringLiteral("other");
}

QList<QUrl> systemSettingsPrivacyURLs(const QUrl &catalogURL)
{
    const QUrl package = catalogURL.adjusted(QUrl::StripTrailingSlash);
    return {package.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash), package};
}

bool openSystemSettingsPrivacy(const QUrl &catalogURL)
{
    const QList<QUrl> locations = systemSettingsPrivacyURLs(catalogURL);
    // any_of stops at the first success, so the package is tried only when its folder did not
    // open.
    return std::any_of(locations.begin(), locations.end(),
                       [](const QUrl &url) { return Workspace::openURL(url); });
}

bool presentCatalogOpenFailureAlert(const CatalogOpenFailureAlert &alert, const QUrl &catalogURL,
                                    QWidget *window)
{
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = alert.title;
    content.informativeText = alert.message;
    for (const auto action : alert.actions)
        content.buttonTitles.append(action == CatalogOpenFailureAlert::Action::openSystemSettings
                                        ? QStringLiteral("Show in File Manager")
                                        : QStringLiteral("OK"));
    // front() needs at least one action, which the constructor always provides. The answer is
    // reduced to a bool and the URL captured by copy, so the closure does not depend on the
    // caller's alert or URL still existing when a button is pressed.
    const bool firstOpensSettings =
        alert.actions.front() == CatalogOpenFailureAlert::Action::openSystemSettings;
    Alert::show(content, window, [firstOpensSettings, catalogURL](int response) {
        if (firstOpensSettings && response == alertFirstButtonReturn)
            openSystemSettingsPrivacy(catalogURL);
    });
    return true;
}

} // namespace pondlark
