// The "Report a Problem" window and the one coordinator that shows it and prepares the new mail
// message: nothing leaves the program but an unsent message handed to the user's mail
// application, with the end of the log attached, or, where the mail application cannot be handed
// files, as a file the user may attach. Main thread only.
#pragma once

#include "settings/views/SupportWindow.h"

#include <QCheckBox>
#include <QPushButton>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace pondlark {

class BundleInfo;

// The window's content: what will happen, the log check box and the two buttons.
class ProblemReportSheet : public QWidget {
    Q_OBJECT

public:
    ProblemReportSheet(bool logAvailable, std::function<void()> cancel, std::function<void(bool)> openInMail,
                       QWidget *parent = nullptr);
    QCheckBox *attachLogBox() const { return attachLog_; }
    QPushButton *openInMailButton() const { return openInMail_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    QCheckBox *attachLog_;
    QPushButton *cancel_;
    QPushButton *openInMail_;
};

class ProblemReportCoordinator {
public:
    // Where the report's parts come from; tests name their own.
    struct Sources {
        QString logPath;
        QString temporaryFolder;
        QString modelFile;
        QString recipient;
    };

    ProblemReportCoordinator(const BundleInfo &info, Sources sources);
    // Over the bundle's information, the process's log and the temporary folder.
    static ProblemReportCoordinator &shared();

    // Opens the window, or brings it forward when it is shown.
    void show();
    void dismissSheet();
    // Writes the log's tail (when asked and possible) and opens the new message with it through
    // xdg-email; where that is missing or fails, through a mailto link, showing the file.
    void composeMail(bool attachLog);
    // The tail file in the temporary folder's "Pondlark Problem Report", written anew; none when
    // the log cannot be read or the file cannot be written.
    std::optional<QString> writeLogTail();

    SupportDialog *window() const { return slot_.window(); }
    QWidget *sheetParent() const { return slot_.sheetParent(); }

private:
    void sheetDidEnd();

    QString version_;
    QString releaseLabel_;
    QString build_;
    Sources sources_;
    SupportWindowSlot slot_;
};

} // namespace pondlark
