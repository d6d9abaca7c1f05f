// Where an original's XMP sidecar lies, reading it from disk and writing a record into it.
#pragma once

#include "metadata/XMPSidecar.h"
#include "platform/AtomicFileBatch.h"
#include "platform/XMPPacketMerge.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace pondlark {

// A sidecar that could not be written; the old file, if any, is as it was.
class XMPSidecarWriteError : public std::runtime_error {
public:
    explicit XMPSidecarWriteError(const QString &description);
    QString description() const { return QString::fromStdString(what()); }
};

namespace XMPSidecarManager {

// The original's path without its last extension, then ".xmp": IMG_0042.CR2 gives IMG_0042.xmp,
// scan.2019.tif gives scan.2019.xmp, a name without extension gains ".xmp".
QString sidecarPath(const QString &originalPath);
// The sidecar file on disk: the exact name, else a file of the folder whose name differs from it
// only in letter case (IMG_1.XMP for IMG_1.CR2); none when neither is there. Only a regular file
// counts: a link, a folder or a FIFO at the name is no sidecar, and a write there is refused.
std::optional<QString> existingSidecarPath(const QString &originalPath);
// Where a write goes: the existing sidecar, so another tool's file is not doubled, else the exact name.
QString writePath(const QString &originalPath);

// None when no sidecar exists. Throws XMPSidecarReadError for a file that cannot be read or parsed.
std::optional<XMPSidecar> readSidecar(const QString &originalPath);
// The sidecar file found already. Throws XMPSidecarReadError.
XMPSidecar readSidecarAt(const QString &sidecarPath);

// The properties a write replaces in another tool's sidecar, value by value.
const XMPPacketMerge::Managed &managedProperties();

// Writes the record atomically into the sidecar's folder, only ever as a regular file at the
// sidecar's own name. An existing file with properties of other tools keeps them: only the
// record's properties are replaced. Throws XMPSidecarWriteError.
void write(const XMPSidecar &sidecar, const QString &originalPath);
// The same into the sidecar path a caller resolved already (writePath).
void writeAt(const XMPSidecar &sidecar, const QString &sidecarPath);

// Whether a batch's sidecars are synced together (the default) or one by one as they are added.
// Both are as safe; one by one only waits for the disk once per file.
void setSyncsBatchesTogether(bool together);

// Many writes as writeAt does them, with one wait for the disk: each sidecar's bytes are made and
// staged by add, and stand in place only after commit. A caller that is to look at a staged
// sidecar again (two originals sharing one) commits first.
class WriteBatch {
public:
    WriteBatch();
    // Throws XMPSidecarWriteError; the file at the path is left as it is.
    void add(const XMPSidecar &sidecar, const QString &sidecarPath);
    bool full() const { return files_.full(); }
    // One answer for every add since the last commit, in their order: none when written.
    std::vector<std::optional<XMPSidecarWriteError>> commit();

private:
    AtomicFileBatch files_;
    std::vector<QString> paths_;
};

} // namespace XMPSidecarManager

} // namespace pondlark
