// Desktop entries come from any installed package: parsing and expanding their command lines
// must take any bytes, and whatever is launched is a program with absolute file paths.
#include "platform/DesktopEntry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<pondlark::DesktopEntry> entry = pondlark::DesktopEntries::parse(bytes);
    if (!entry)
        return 0;
    (void)pondlark::DesktopEntries::splitExec(entry->exec);
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/photos/-x.jpg")),
                            QUrl::fromLocalFile(QStringLiteral("/photos/a b.jpg"))};
    const auto commands = pondlark::DesktopEntries::commands(*entry, files);
    if (!commands)
        return 0;
    for (const pondlark::DesktopEntryCommand &command : *commands) {
        if (command.program.isEmpty())
            __builtin_trap();
        for (const QString &argument : command.arguments) {
            if (argument == u"-x.jpg")
                __builtin_trap();
        }
    }
    return 0;
}
