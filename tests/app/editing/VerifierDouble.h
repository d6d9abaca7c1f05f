// A shell script standing in for the C2PA verifier, and the service that runs it, for the tests of
// the commands that verify originals. In its body "$G" names a gate file the test may create.
#pragma once

#include "metadata/C2PAProvenanceService.h"

#include <QFile>
#include <QString>

#include <chrono>

namespace pondlark::testing {

inline C2PAProvenanceService verifierDouble(const QString &toolsFolder, const QString &gatePath, const QString &body)
{
    const QString path = toolsFolder + QStringLiteral("/verifier");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(("#!/bin/sh\nG='" + gatePath + "'\n" + body + "\n").toUtf8());
        file.close();
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    C2PAProvenanceService service;
    service.verifierPath = path;
    service.temporaryFolder = toolsFolder;
    service.timeLimit = std::chrono::seconds(30);
    return service;
}

} // namespace pondlark::testing
