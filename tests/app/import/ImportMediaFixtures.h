// Small media files of every kind an import meets, made by the test: a camera JPEG with Exif
// dates and keywords, a raw file with a preview, a video made by ffmpeg and a PDF.
#pragma once

#include "ImportTestSupport.h"
#include "app/metadata/Exiv2Tagging.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <string>

namespace pondlark::testing {

inline void makeSmallCameraJPEG(const std::filesystem::path &path, int seed, int width = 320, int height = 240)
{
    std::filesystem::create_directories(path.parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 40) % 360, 160, 200));
    QPainter painter(&image);
    painter.fillRect(width / 6, height / 6, width / 3, height / 4, Qt::white);
    painter.end();
    image.save(qpath(path), "JPEG", 85);
    fixtures::tagWithExiv2(qpath(path), {{"Exif.Image.Make", "Pondlark Optics"},
                                         {"Exif.Image.Model", "PL-24"},
                                         {"Exif.Photo.DateTimeOriginal", "2024:05:0" + std::to_string(1 + seed % 9) + " 10:00:00"},
                                         {"Iptc.Application2.Keywords", "harbour"},
                                         {"Iptc.Application2.Keywords", "boats"}});
}

// A TIFF container, as DNG files are, whose main image is the preview a reader can show.
inline void makeDNGWithPreview(const std::filesystem::path &path, int seed)
{
    std::filesystem::create_directories(path.parent_path());
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 70) % 360, 120, 180));
    image.save(qpath(path), "TIFF");
    fixtures::tagWithExiv2(qpath(path), {{"Exif.Image.Make", "Pondlark Optics"}, {"Exif.Image.DNGVersion", "1 4 0 0"}});
}

inline bool makeSmallMP4(const std::filesystem::path &path)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    std::filesystem::create_directories(path.parent_path());
    QProcess process;
    process.start(ffmpeg, {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=160x120:rate=10"), QStringLiteral("-t"), QStringLiteral("1"),
                           QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), qpath(path)});
    return process.waitForFinished(60000) && process.exitCode() == 0 && std::filesystem::exists(path);
}

inline void makeSmallPDF(const std::filesystem::path &path)
{
    std::filesystem::create_directories(path.parent_path());
    QPdfWriter writer(qpath(path));
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Contact sheet"));
}

} // namespace pondlark::testing
