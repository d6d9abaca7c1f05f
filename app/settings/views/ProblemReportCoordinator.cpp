// The problem report's window and mail message.
#include "settings/views/ProblemReportCoordinator.h"

#include "diagnostics/ApplicationLog.h"
#include "platform/BundleResources.h"
#include "platform/MailComposer.h"
#include "platform/Workspace.h"
#include "settings/ProblemReport.h"
#include "settings/ProductVersionName.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSaveFile>
#include <QSysInfo>
#include <QVBoxLayout>

namespace pondlark {

// Shows the problem report window and turns the user's choice into a message in their mail
// application. The sheet only passes on whether to attach the log; the coordinator closes the
// window, writes the end of the log to a temporary file if wanted, and gives the composed report
// to MailComposer. When that reports no success, a mailto link and the file manager take over. One
// slot holds the window, so asking again while it is open brings it forward.
ProblemReportSheet::ProblemReportSheet(bool logAvailable, std::function<void()> cancel,
                                       std::function<void(bool)> openInMail, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *layout = supportSheetLayout(*this, 480, QStringLiteral("Report a Problem"));
    layout->addWidget(supportText(
        QStringLiteral("Open in Mail creates a new message to the developer in your mail application with the "
                       "version, build, system version and computer model filled in. Describe what happened, "
                       "then send it from your mail application. Nothing is sent by Pondlark itself."),
        true, 1, this));

    // A check box does not wrap: its label breaks before the note in brackets.
    attachLog_ = new QCheckBox(QString(ProblemReport::attachLogLabel()).replace(QStringLiteral(" ("), QStringLiteral("\n(")), this);
    // The box stays checked even when it is disabled for want of a log, so its state alone does
    // not say whether to attach one; the button's handler tests both.
    attachLog_->setChecked(true);
    attachLog_->setEnabled(logAvailable);
    layout->addWidget(attachLog_);
    if (!logAvailable)
        layout->addWidget(supportText(QStringLiteral("No log has been written yet on this computer."), true, 0.85, this));

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    openInMail_ = new QPushButton(QStringLiteral("Open in Mail"), this);
    openInMail_->setDefault(true);
    row->addWidget(cancel_);
    row->addWidget(openInMail_);
    layout->addLayout(row);

    connect(cancel_, &QPushButton::clicked, this, [cancel = std::move(cancel)] { cancel(); });
    connect(openInMail_, &QPushButton::clicked, this, [this, logAvailable, open = std::move(openInMail)] {
        // logAvailable is what was found when the window opened. A log first written after that is
        // not attached until the window is opened anew.
        open(logAvailable && attachLog_->isChecked());
    });
}

ProblemReportCoordinator::ProblemReportCoordinator(const BundleInfo &info, Sources sources)
    : version_(applicationVersion(info)), releaseLabel_(applicationReleaseLabel(info)), build_(applicationBuild(info)),
      sources_(std::move(sources))
{
}

ProblemReportCoordinator &ProblemReportCoordinator::shared()
{
    const BundleInfo &info = BundleInfo::main();
    // The sources are given in order: log, temporary folder, model file, recipient. A bundle that
    // names no support address leaves the recipient empty and does not stop the report.
    static ProblemReportCoordinator coordinator(
        info, {indexingLogURL(), QDir::tempPath(), ProblemReport::defaultModelFile(),
               info.stringValue(QStringLiteral("PondlarkSupportAddress")).value_or(QString()).trimmed()});
    return coordinator;
}

void ProblemReportCoordinator::show()
{
    // An open window is reused, which keeps the state of its check box.
    if (slot_.window()) {
        slot_.bringForward();
        return;
    }
    auto *dialog = new SupportDialog;
    dialog->setWindowTitle(QStringLiteral("Report a Problem"));
    // The coordinator lives as long as the process; the dialog's callbacks run only while it is shown.
    auto *sheet = new ProblemReportSheet(
        QFileInfo(sources_.logPath).isFile(), [this] { dismissSheet(); },
        [this](bool attach) {
            // The choice has already been passed by value, so closing the window first loses
            // nothing.
            dismissSheet();
            composeMail(attach);
        },
        dialog);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet);
    dialog->setRejectHandler([this] { dismissSheet(); });
    slot_.present(dialog, [this] { sheetDidEnd(); });
}

void ProblemReportCoordinator::dismissSheet()
{
    slot_.dismiss();
}

void ProblemReportCoordinator::sheetDidEnd()
{
    slot_.forget();
}

std::optional<QString> ProblemReportCoordinator::writeLogTail()
{
    const std::optional<QString> text =
        ProblemReport::readLogTail(sources_.logPath, ProblemReport::logLineCount, ProblemReport::logByteLimit);
    if (!text)
        return std::nullopt;
    const QString folder = QDir(sources_.temporaryFolder).filePath(QStringLiteral("Pondlark Problem Report"));
    // A folder that already exists is no failure here. If it cannot be made, opening the file
    // below fails and the result is none.
    QDir().mkpath(folder);
    // A build of 57 gives "Pondlark 1.0b2 57 indexing-tail.log". The name is the same for each
    // report of one build, so a new tail replaces the last and files do not pile up.
    const QString path = QDir(folder).filePath(QStringLiteral("Pondlark 1.0b2 ") + build_ +
                                               QStringLiteral(" indexing-tail.log"));
    QSaveFile file(path);
    // QSaveFile puts the text in place only at commit, so a failed write leaves an earlier file
    // whole. An empty text writes 0 bytes, which passes; only a negative count is an error.
    if (!file.open(QIODevice::WriteOnly) || file.write(text->toUtf8()) < 0 || !file.commit())
        return std::nullopt;
    return path;
}

void ProblemReportCoordinator::composeMail(bool attachLog)
{
    // A tail that cannot be read or written gives no attachment, and the report goes on without
    // it.
    const std::optional<QString> attachment = attachLog ? writeLogTail() : std::nullopt;
    const ProblemReport::Identity identity{version_, releaseLabel_, build_, QSysInfo::prettyProductName(),
                                           ProblemReport::hardwareModel(sources_.modelFile)};
    // This wording is for a mail program that attaches the file itself; the fallback composes the
    // report again without that argument.
    const ProblemReport report =
        ProblemReport::compose(identity, sources_.recipient, attachment, ProblemReport::Attaching::byMailProgram);
    // The callback holds copies of what it needs and not this function's locals, so it can still
    // run after composeMail has returned.
    MailComposer::compose(
        {report.recipient, report.subject, report.body, attachment ? QStringList{*attachment} : QStringList()},
        [identity, recipient = sources_.recipient, attachment](bool composed) {
            if (composed)
                return;
            // A mailto link carries no files: the message names the file and the file manager
            // shows it, so that the user can attach it by hand.
            const ProblemReport byHand = ProblemReport::compose(identity, recipient, attachment);
            if (const std::optional<QUrl> url = byHand.mailtoURL())
                Workspace::openURL(*url);
            // Done whether or not a link could be made, so the user still gets to the file.
            if (attachment)
                Workspace::revealFiles({QUrl::fromLocalFile(*attachment)});
        });
}

} // namespace pondlark
