// Hands a new mail message to the user's mail program through xdg-email, the desktop's one way in
// that also attaches files. xdg-email runs as a child with an argument list, never through a
// shell.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace pondlark::MailComposer {

struct Message {
    QString recipient; // none when empty
    QString subject;
    QString body;
    QStringList attachmentPaths;
};

// Starts xdg-email from PATH with the message, one --attach a file. done(true) runs once it has
// handed the message over; done(false) when there is no xdg-email, it could not start, or it
// exited with a failure: at once when there is none, else when the child ends. A mail program
// that xdg-email keeps running in the foreground leaves done unrun. Main thread only.
void compose(const Message &message, std::function<void(bool composed)> done);

} // namespace pondlark::MailComposer
