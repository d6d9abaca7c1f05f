// ZIP archives built in memory for the model readers' tests, with entries stored or deflated.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark::test {

struct ZIPFixtureEntry {
    QString name;
    QByteArray content;
    bool deflate = true;
    std::uint16_t flags = 0x0800;
    // Overrides of what the directory declares.
    std::optional<std::uint16_t> method = std::nullopt;
    std::optional<std::uint32_t> declaredSize = std::nullopt;
};

QByteArray buildZIP(const std::vector<ZIPFixtureEntry> &entries);
QByteArray rawDeflate(const QByteArray &data);

} // namespace pondlark::test
