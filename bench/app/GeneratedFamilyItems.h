// 100,000 generated image items for the family review benchmarks: renders of 25,000 scenes, one in
// five behind an upscale prefix, each with a long prompt; made once per process.
#pragma once

#include "items/BrowserItem.h"

#include <random>
#include <vector>

namespace pondlark::bench {

// Builds one fixed list of image items on the first call and hands every later caller a reference
// to the same list. That first call pays for all 100,000 items, so a benchmark should make it
// outside its timed part. About four items share each scene number, and so a name, which gives the
// family search real groups to find.
inline const std::vector<BrowserItem> &generatedFamilyItems()
{
    static const std::vector<BrowserItem> items = [] {
        // A fixed seed repeats the same names, dates and prompts in every run; the identifiers do
        // not come from this generator.
        std::mt19937 random(7);
        const std::vector<QString> words{QStringLiteral("harbor"), QStringLiteral("dusk"), QStringLiteral("neon"),
                                         QStringLiteral("forest"), QStringLiteral("glass"), QStringLiteral("snow")};
        std::vector<BrowserItem> made;
        made.reserve(100'000);
        for (int index = 0; index < 100'000; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            // The scene alone picks the word, so renders of one scene agree: 1234 % 6 is 4, giving
            // scene-1234_glass_final.png.
            const int scene = int(random() % 25'000);
            QString name = QStringLiteral("scene-%1_%2_final.png").arg(scene).arg(words[std::size_t(scene) % words.size()]);
            if (random() % 5 == 0)
                name = QStringLiteral("magnific_upscale-abcdefghijkl-") + name;
            item.title = name;
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/Volumes/Renders/") + name);
            item.filesystemCreatedAt = 1.6e9 + double(random() % 1'000'000);
            BrowserItemMetadata metadata;
            metadata.pixelWidth = 1024;
            metadata.pixelHeight = 768;
            QString prompt;
            for (int word = 0; word < 30; ++word)
                prompt += words[random() % words.size()] + QString::number(random() % 40) + u' ';
            metadata.aiPrompt = prompt;
            item.metadata = metadata;
            made.push_back(std::move(item));
        }
        return made;
    }();
    return items;
}

} // namespace pondlark::bench
