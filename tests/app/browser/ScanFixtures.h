// Files written by scan tests, and a feature-print maker that reads a number out of each image
// source, so that distances are known in advance.
#pragma once

#include "comparison/VisualSimilarityScanner.h"

#include <QFile>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace pondlark::testing {

inline QString writeFile(const std::filesystem::path &path, const std::string &contents)
{
    std::ofstream(path, std::ios::binary) << contents;
    return QString::fromStdString(path.string());
}

// The print of a source whose contents are "12.5" is {12.5, 0}; anything unreadable has none.
class NumberPrintGenerator : public FeaturePrintGenerator {
public:
    std::optional<FeaturePrint> featurePrint(const FeaturePrintInput &input) const override
    {
        ++calls;
        QByteArray bytes;
        if (input.url) {
            QFile file(input.url->toLocalFile());
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            bytes = file.readAll();
        } else if (input.data) {
            bytes = *input.data;
        }
        bool ok = false;
        const float value = bytes.trimmed().toFloat(&ok);
        if (!ok)
            return std::nullopt;
        return FeaturePrint{{value, 0.0f}};
    }
    mutable std::atomic<int> calls = 0;
};

} // namespace pondlark::testing
