// The hidden names writes stage under beside their targets. Each carries its writer's owner token
// (host, boot, process id and the process's start time), so that what a killed write left can be
// told from what a live write, in this process or another, is still building.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pondlark {

enum class StagingKind {
    // A folder: ".pondlark-export-<owner>-<random>".
    collectionExport,
    // Files: ".pondlark-media-export-", ".pondlark-pdf-", ".pondlark-move-", ".pondlark-copy-" and
    // the owner and random parts.
    mediaExport,
    pdf,
    move,
    copy,
    // A file: "." + the target's name + ".pondlark-<owner>-<random>".
    replacement,
};

namespace StagingNames {

struct Owner {
    // Hashes of the machine (with its process namespace) and of the boot, 8 hexadecimal digits each.
    QString host;
    QString boot;
    std::uint64_t processID = 0;
    // In clock ticks since boot; 0 when it could not be read.
    std::uint64_t startTime = 0;
    friend bool operator==(const Owner &, const Owner &) = default;
};

// This process.
const Owner &current();

// The owner as text, "<host><boot>-<process id>-<start time>" in lower-case hexadecimal, and back;
// none for any other text.
QString ownerToken(const Owner &owner);
std::optional<Owner> parseOwnerToken(QStringView text);

// A fresh name of that kind; targetName is the replaced file's name for a replacement.
QString make(StagingKind kind, QStringView targetName = {});

// The owner a staging name of this program carries, with its kind; none for any other name.
struct Parsed {
    StagingKind kind;
    Owner owner;
    // The name of the file a replacement stages for; empty for the other kinds.
    QString replacedName;
};
std::optional<Parsed> parse(QStringView name);

// Whether no process that can still be running wrote under the owner's token. A token of another
// machine, or of a process namespace this process cannot see into, is never abandoned.
bool isAbandoned(const Owner &owner);

// Removes from the folder (open at the descriptor, or by path) each staging entry of this program
// whose owner is gone, a folder with all it holds; with replacedName, only the replacements staged
// for the file of that name in it. Nothing else is touched: a name of another form, a link, or an
// entry of the wrong type for its kind stays. Best effort; returns how many entries went.
int removeAbandoned(int folder, const std::optional<QString> &replacedName = std::nullopt);
int removeAbandoned(const QString &folder, const std::optional<QString> &replacedName = std::nullopt);

} // namespace StagingNames

} // namespace pondlark
