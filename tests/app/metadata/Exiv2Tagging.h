// Tags fixture images with Exif, IPTC and XMP values the way cameras and editors write them.
#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace pondlark::fixtures {

using Tags = std::vector<std::pair<std::string, std::string>>;

// Keys are Exiv2's ("Exif.Photo.FNumber", "Iptc.Application2.Keywords", "Xmp.dc.subject");
// a repeated IPTC key adds one more value; "XmpPacket" writes a whole packet as given.
void tagWithExiv2(const QString &path, const Tags &tags);

} // namespace pondlark::fixtures
