// The child xdg-email: its arguments, and its end read as success or failure.
#include "platform/MailComposer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <utility>

namespace pondlark::MailComposer {

void compose(const Message &message, std::function<void(bool composed)> done)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        done(false);
        return;
    }
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject,
                          QStringLiteral("--body"), message.body};
    for (const QString &path : message.attachmentPaths)
        arguments << QStringLiteral("--attach") << path;
    if (!message.recipient.isEmpty())
        arguments << message.recipient;

    // The application owns it until it ends, so one still running at quit is stopped, not leaked.
    auto *process = new QProcess(QCoreApplication::instance());
    // Nobody reads what the mail program writes: a full pipe would stop it.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Whichever of a start failure and the end comes first answers; the other finds it answered.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto reply = [answer](bool composed) {
        if (auto once = std::exchange(*answer, nullptr))
            once(composed);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, reply](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            reply(false);
            process->deleteLater();
        }
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, reply](int exitCode, QProcess::ExitStatus status) {
                         reply(status == QProcess::NormalExit && exitCode == 0);
                         process->deleteLater();
                     });
    process->start(program, arguments);
}

} // namespace pondlark::MailComposer
