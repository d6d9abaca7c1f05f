// A grey TIFF of several small pages, written through libtiff because Qt's writer makes one page
// only. Page n is 4 × 4 with every sample n × 40, so the pages stay told apart.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <filesystem>

namespace pondlark::testing {

inline void writeMultiPageTIFF(const std::filesystem::path &path, int pages)
{
    TIFF *tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tiff);
    for (int page = 0; page < pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 4);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        unsigned char row[4];
        for (unsigned char &sample : row)
            sample = static_cast<unsigned char>(page * 40);
        for (std::uint32_t line = 0; line < 4; ++line)
            TIFFWriteScanline(tiff, row, line, 0);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

} // namespace pondlark::testing
