// Fixture tagging through Exiv2 0.27, whose images come as std::auto_ptr.
#include "app/metadata/Exiv2Tagging.h"

#include <QFile>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace pondlark::fixtures {

void tagWithExiv2(const QString &path, const Tags &tags)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    // Loads the tags already in the file, so that writing back adds to them instead of dropping
    // them.
    image->readMetadata();
    for (const auto &[key, value] : tags) {
        if (key.starts_with("Exif.")) {
            image->exifData()[key] = value;
        } else if (key.starts_with("Iptc.")) {
            // Adds a new datum, because assigning by key would replace the value from an earlier
            // pair with the same key.
            Exiv2::Iptcdatum datum{Exiv2::IptcKey(key)};
            datum.setValue(value);
            image->iptcData().add(datum);
        } else if (key == "XmpPacket") {
            image->setXmpPacket(value);
            // Makes the write below use the raw packet as it stands instead of serialising the
            // parsed properties.
            image->writeXmpFromPacket(true);
        } else if (key.starts_with("Xmp.")) {
            // Assigning to an array property appends one more item.
            image->xmpData()[key] = value;
        }
    }
    // The file on disk changes only here.
    image->writeMetadata();
}

} // namespace pondlark::fixtures

#pragma GCC diagnostic pop
