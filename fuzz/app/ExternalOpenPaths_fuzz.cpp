// Paths handed in from outside (a D-Bus Open call, the command line): whatever comes in, what is
// taken is a clean, absolute local file URL that reads back as the same path, and a taken D-Bus
// URI never names a host.
//
// Input: one byte choosing the D-Bus or the command-line form, then the text.
#include "shell/ExternalOpenCoordinator.h"

#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkTaken(const std::optional<QUrl> &url)
{
    if (!url)
        return;
    check(url->isLocalFile());
    check(url->host().isEmpty());
    const QString path = url->toLocalFile();
    check(QDir::isAbsolutePath(path));
    check(QDir::cleanPath(path) == path);
    check(!path.contains(QChar(u'\0')));
    check(QUrl::fromLocalFile(path) == *url);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 1) {
        checkTaken(pondlark::externalFileURL(text));
    } else {
        const auto url = pondlark::commandLineFileURL(text, QStringLiteral("/home/someone/Pictures"));
        checkTaken(url);
        check(!url || !text.startsWith(QLatin1Char('-')));
    }
    return 0;
}
