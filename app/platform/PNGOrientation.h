// The orientation a PNG carries in its Exif: read for the decoders, which would otherwise show a
// tagged PNG unturned, and written by our own chunk writer, since the metadata library moves an
// eXIf chunk it rewrites into a legacy text chunk that few readers take.
//
// Where a file holds both, the eXIf chunk is the one that counts; a legacy "Raw profile type exif"
// (or "APP1") text chunk is read only without one, as the metadata library and common imaging
// libraries take them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace pondlark {
class RegularFile;
}

namespace pondlark::PNGOrientation {

bool hasSignature(QByteArrayView head);

// The orientation value of the PNG (1 when it carries none), read from the chunks before its image
// data. None when the file does not begin as a well-formed PNG. A value outside 1 to 8 is given as
// found; callers decide what it means.
std::optional<int> read(const RegularFile &file);
std::optional<int> read(QByteArrayView png);

struct Rewritten {
    // The whole new file; empty when the rewrite is refused.
    QByteArray bytes;
    // The input is no well-formed PNG (signature, chunk lengths, checksums, header, end).
    bool damaged = false;
    // Why a well-formed file could not be rewritten, lower-case.
    QString problem;
};

// The PNG with its orientation set to exifValue: the eXIf chunk replaced with only its orientation
// changed (where it stands, or before the first IDAT when it stood after it), or a minimal one
// inserted before the first IDAT; a legacy Exif text chunk kept in step, or dropped when it holds
// nothing but the new eXIf's Exif; every other chunk copied byte for byte. Refused where the new
// eXIf would stand past the chunks read looks at, or be larger than it reads, so that what is
// written is what the decoders show.
Rewritten withOrientation(QByteArrayView png, int exifValue);

} // namespace pondlark::PNGOrientation
