// Images, camera raw files, vector artwork, PDF and audio, plus every video and 3D-model
// extension the item kinds know.
#include "items/ImportableFileExtensions.h"

#include "items/BrowserItem.h"

namespace pondlark {

namespace {

template <std::size_t N> QSet<QString> extensionSet(const std::array<std::u16string_view, N> &extensions)
{
    QSet<QString> set;
    set.reserve(static_cast<qsizetype>(N));
    for (const std::u16string_view extension : extensions)
        set.insert(QString(reinterpret_cast<const QChar *>(extension.data()),
                           static_cast<qsizetype>(extension.size())));
    return set;
}

} // namespace

const QSet<QString> &importableFileExtensions()
{
    // A function-local static is initialised once even when threads race for it.
    static const QSet<QString> extensions = [] {
        static constexpr std::array<std::u16string_view, 44> fixed{
            u"jpg", u"jpeg", u"png",  u"gif", u"tif", u"tiff", u"heic", u"heif", u"bmp",  u"webp", u"avif",
            u"psd", u"psb",  u"cr2",  u"cr3", u"crw", u"dng",  u"nef",  u"nrw",  u"arw",  u"srf",  u"sr2",
            u"raf", u"orf",  u"rw2",  u"rwl", u"pef", u"ptx",  u"x3f",  u"mos",  u"dcr",  u"kdc",  u"ai",
            u"ait", u"eps",  u"epsf", u"ps",  u"pdf", u"mp3",  u"m4a",  u"aif",  u"aiff", u"wav",  u"flac"};
        static const QSet<QString> models = extensionSet(browserModelExtensions);
        static const QSet<QString> videos = extensionSet(browserVideoExtensions);
        QSet<QString> set = extensionSet(fixed);
        set.unite(models);
        set.unite(videos);
        return set;
    }();
    return extensions;
}

const QSet<QString> &photoshopFileExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("psd"), QStringLiteral("psb")};
    return extensions;
}

} // namespace pondlark
