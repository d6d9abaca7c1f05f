// The modal choice of an application to open files with: the desktop's applications for the
// files' type, the type's default first, and "Other..." for any executable file. Tests replace
// the chooser.
#pragma once

#include "platform/Workspace.h"

#include <QString>

#include <functional>
#include <optional>

namespace pondlark::ApplicationChooser {

struct Request {
    // What the dialog says it is for.
    QString message;
    // The MIME type whose applications are listed.
    QString mimeType;
};

// None when the user cancelled.
std::optional<Workspace::Application> choose(const Request &request);
using Chooser = std::function<std::optional<Workspace::Application>(const Request &)>;
// None restores the dialog.
void setChooser(Chooser chooser);

} // namespace pondlark::ApplicationChooser
