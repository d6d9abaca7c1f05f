// The names in a folder the sweep looks through are anyone's: reading them must take any bytes,
// and a name read as ours must be one this program could have made, owner and replaced file and all.
#include "platform/StagingNames.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString name = QFile::decodeName(bytes);
    if (const std::optional<pondlark::StagingNames::Parsed> parsed = pondlark::StagingNames::parse(name)) {
        if (!name.startsWith(u'.') || !name.contains(pondlark::StagingNames::ownerToken(parsed->owner)))
            __builtin_trap();
        // A replacement names the file it stages for, which a narrowed sweep goes by.
        if ((parsed->kind == pondlark::StagingKind::replacement) == parsed->replacedName.isEmpty() ||
            (!parsed->replacedName.isEmpty() &&
             !name.startsWith(u'.' + parsed->replacedName + QStringLiteral(".pondlark-"))))
            __builtin_trap();
        (void)pondlark::StagingNames::isAbandoned(parsed->owner);
    }
    if (const std::optional<pondlark::StagingNames::Owner> owner = pondlark::StagingNames::parseOwnerToken(name)) {
        if (pondlark::StagingNames::parseOwnerToken(pondlark::StagingNames::ownerToken(*owner)) != owner)
            __builtin_trap();
    }
    return 0;
}
