// The About panel's content and the document panels.
#include "shell/AboutPanelPresenter.h"

#include "platform/BundleResources.h"
#include "platform/WindowPresenters.h"
#include "settings/ProductVersionName.h"
#include "settings/views/MailingListSignupCoordinator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pondlark {

namespace {

// The flat button gets its colour from palette(link), so it reads as a hyperlink and follows the
// application's palette. The parent owns it, and the caller connects clicked.
QPushButton *linkButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"));
    return button;
}

// Builds the whole panel once from BuildInformation::current() and returns it without a parent, so
// no other widget deletes it. Nothing here is refreshed later: what the labels say and which
// buttons exist is settled when the panel is made.
QWidget *makeAboutPanel()
{
    const BuildInformation &build = BuildInformation::current();
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("About Pondlark"));
    // Closing must only hide the window. AboutPanelPresenter::show() then finds its pointer still
    // set and brings the same panel back, where deletion would make it build a new one.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(window);
    layout->setSpacing(12);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setAlignment(Qt::AlignHCenter);

    auto *icon = new QLabel(window);
    icon->setPixmap(QApplication::windowIcon().pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);
    icon->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(icon);

    auto *name = new QLabel(QStringLiteral("Pondlark"), window);
    QFont nameFont = name->font();
    nameFont.setPointSize(28);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    auto *details = new QVBoxLayout();
    details->setSpacing(4);
    const auto addLine = [&](const QString &text, bool medium) {
        auto *line = new QLabel(text, window);
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        line->setForegroundRole(QPalette::PlaceholderText);
        if (medium) {
            QFont font = line->font();
            font.setWeight(QFont::Medium);
            line->setFont(font);
        }
        details->addWidget(line);
        return line;
    };
    addLine(build.versionTitle, true);
    addLine(QStringLiteral("Build ") + build.buildNumber + QStringLiteral(" (") + build.buildDateText +
                QStringLiteral(")"),
            false);
    if (build.copyright)
        addLine(*build.copyright, false)->setContentsMargins(0, 4, 0, 0);
    addLine(QStringLiteral("Nothing leaves this computer unless you ask for it: an update check, or an email address you "
                           "submit."),
            false);
    layout->addLayout(details);

    auto *links = new QHBoxLayout();
    links->setSpacing(16);
    links->setContentsMargins(0, 4, 0, 0);
    links->addStretch();
    QPushButton *privacy = linkButton(QStringLiteral("Privacy Policy"), window);
    // The lambda captures nothing and asks for the shared presenter at click time, so the privacy
    // window is created only when someone wants to read it.
    QObject::connect(privacy, &QPushButton::clicked, [] { BundledDocumentPanelPresenter::privacyPolicy().show(); });
    links->addWidget(privacy);
    links->addStretch();
    layout->addLayout(links);
    // Availability is asked once, while the panel is built. A change afterwards neither adds nor
    // removes the button in a panel that already exists.
    if (MailingListSignupCoordinator::shared().isAvailable()) {
        QPushButton *signup = linkButton(QStringLiteral("Sign up for release news…"), window);
        QObject::connect(signup, &QPushButton::clicked,
                         [] { MailingListSignupCoordinator::shared().markPromptShown(); });
        layout->addWidget(signup, 0, Qt::AlignHCenter);
    }
    // 380 for the content plus the 32 margin on each side gives 444. The width is fixed before
    // adjustSize() so that the wrapping labels work out their height for that width.
    window->setFixedWidth(380 + 64);
    window->adjustSize();
    return window;
}

} // namespace

// Depends on its arguments for the build date and the current time instead of reading the file
// system or the clock, which current() does for it. Both times are converted to local time, so the
// same build reads differently in another time zone.
BuildInformation BuildInformation::make(const BundleInfo &info, const std::optional<QDateTime> &buildDate,
                                        const QDateTime &now)
{
    BuildInformation build;
    build.shortVersion = applicationVersion(info);
    build.versionTitle = productVersionDisplayName(build.shortVersion, applicationReleaseLabel(info));
    // With a build date, the number is that date run together to the minute: a local time of 09:05
    // gives a number ending in 0905. Without one, the number comes from the bundle, while the date
    // text below falls back to now.
    if (buildDate)
        build.buildNumber = buildDate->toLocalTime().toString(QStringLiteral("yyyyMMddHHmm"));
    else
        build.buildNumber = applicationBuild(info);
    // The time zone's abbreviation, as the build line shows it.
    build.buildDateText = buildDate.value_or(now).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm t"));
    const auto copyright = info.stringValue(QStringLiteral("NSHumanReadableCopyright"));
    if (copyright && !copyright->isEmpty())
        build.copyright = *copyright;
    return build;
}

// The first call fixes the values for the life of the process. It has to come after the
// application object exists, because applicationFilePath() has no path to give before that and the
// fallback values would then stay.
const BuildInformation &BuildInformation::current()
{
    static const BuildInformation build = [] {
        std::optional<QDateTime> buildDate;
        const QFileInfo executable(QCoreApplication::applicationFilePath());
        // A missing executable or an invalid modification time leaves buildDate empty, which sends
        // make() to its fallbacks.
        if (executable.exists() && executable.lastModified().isValid())
            buildDate = executable.lastModified();
        return make(BundleInfo::main(), buildDate, QDateTime::currentDateTime());
    }();
    return build;
}

AboutPanelPresenter &AboutPanelPresenter::shared()
{
    static AboutPanelPresenter presenter;
    return presenter;
}

// The QPointer is null before first use and again if the window was ever destroyed, and either
// case builds a fresh panel. Centring happens only then, so reopening does not centre a panel the
// user has moved.
void AboutPanelPresenter::show()
{
    if (!window_) {
        window_ = makeAboutPanel();
        centreWindow(*window_, false);
    }
    bringWindowForward(*window_);
}

// Failures come back as readable text, so the panel shows a sentence instead of an error:
// "PRIVACY" yields "PRIVACY.txt is missing from the app bundle." A file that is found but cannot
// be opened gives the same sentence. An empty file gives an empty text.
QString BundledDocument::text() const
{
    const QString missing = resourceName + QStringLiteral(".txt is missing from the app bundle.");
    const auto location = BundleResources::url(resourceName, QStringLiteral("txt"));
    if (!location)
        return missing;
    QFile file(location->toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return missing;
    return QString::fromUtf8(file.readAll());
}

BundledDocumentPanelPresenter &BundledDocumentPanelPresenter::acknowledgements()
{
    static BundledDocumentPanelPresenter presenter(
        BundledDocument{QStringLiteral("THIRD_PARTY_LICENSES"), QStringLiteral("Acknowledgements")});
    return presenter;
}

BundledDocumentPanelPresenter &BundledDocumentPanelPresenter::privacyPolicy()
{
    static BundledDocumentPanelPresenter presenter(
        BundledDocument{QStringLiteral("PRIVACY"), QStringLiteral("Privacy Policy")});
    return presenter;
}

void BundledDocumentPanelPresenter::show()
{
    if (!window_) {
        // Only the licence notices get the fixed-width font. Both strings must match the literals
        // in acknowledgements(), so changing either one there without changing it here silently
        // drops the font.
        const bool monospaced = document_.resourceName == QStringLiteral("THIRD_PARTY_LICENSES") &&
                                document_.windowTitle == QStringLiteral("Acknowledgements");
        auto *view = new QPlainTextEdit();
        view->setWindowTitle(document_.windowTitle);
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->setReadOnly(true);
        // setReadOnly() sets interaction flags of its own, so this call has to follow it for
        // keyboard selection to stay enabled.
        view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        view->setPlainText(document_.text());
        view->document()->setDocumentMargin(20);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        if (monospaced)
            view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view->setMinimumSize(480, 320);
        view->resize(640, 520);
        // The view has no parent and the QPointer does not own it. It stays alive because closing
        // merely hides it, which also keeps the text that was loaded above.
        window_ = view;
        centreWindow(*window_, false);
    }
    bringWindowForward(*window_);
}

} // namespace pondlark
