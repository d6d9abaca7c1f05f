// The family ranking over generated catalogs of 1,000 to 100,000 images: file names with stage
// words, upscaled children, prompts of 20 to 60 words from a skewed vocabulary, dates and sizes.
// Each row runs beside its baseline in the same run: the index build beside a bare pass that
// lower-cases and splits the same texts with ICU and files the same keys in a plain hash map, and
// all suggestions beside a plain loop that scores the same gathered pairs into an integer.
#include "families/ImageFamilyCandidateIndex.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <random>
#include <unordered_map>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace pondlark {
namespace {

// Makes 500 words, 20 roots with 25 variants each: harbor, harbor1 up to harbor24, then dusk and
// so on. The order matters, because generatedFeatures takes a word's position as its frequency
// rank.
const std::vector<std::string> &vocabulary()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> made;
        const std::vector<std::string> roots{"harbor", "dusk",  "light", "boat",  "quiet", "water", "fox",
                                             "snow",   "city",  "neon",  "rain",  "forest", "glass", "dream",
                                             "portrait", "cinematic", "detailed", "golden", "misty", "ancient"};
        for (const std::string &root : roots)
            for (int variant = 0; variant < 25; ++variant)
                made.push_back(variant == 0 ? root : root + std::to_string(variant));
        return made;
    }();
    return words;
}

// Seeded, so that every row ranks the same catalog; signatureLength 0 gives none.
std::vector<ImageFamilyFeatures> generatedFeatures(std::size_t count, std::size_t signatureLength)
{
    // The signature values are drawn from this same generator, so catalogs of equal count but
    // different signatureLength differ from the second image on.
    std::mt19937 random(42);
    // Word ranks fall off as 1/rank: a few words are in most prompts.
    std::vector<double> weights;
    // Rank 1 weighs 1, rank 2 weighs 0.5 and rank 500 weighs 0.002. The weights add up to about
    // 6.8, so the first word makes up about 15 percent of the words drawn.
    for (std::size_t rank = 1; rank <= vocabulary().size(); ++rank)
        weights.push_back(1.0 / double(rank));
    std::discrete_distribution<std::size_t> word(weights.begin(), weights.end());
    const std::vector<std::string> stages{"final", "edit", "v2", "export", "copy", "upscaled"};
    std::vector<ImageFamilyFeatures> features;
    features.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        // About four images share a scene: 1,000 images are spread over 250 scenes. The lower
        // bound of 1 keeps the modulus from being zero when count is below 4.
        const std::size_t scene = random() % std::max<std::size_t>(1, count / 4);
        ImageFamilyFeatures made;
        // Drawn without the seeded generator, so look an image up by the id in its record, never
        // by an expected value.
        made.id = Uuid::random();
        // Scene 137 gives a name such as scene-137_water12_edit.png; images of one scene differ
        // only in the stage word and the prefix below.
        std::string name = "scene-" + std::to_string(scene) + "_" + vocabulary()[scene % vocabulary().size()] + "_" +
                           stages[random() % stages.size()] + ".png";
        // One name in five gets a prefix with a twelve-digit number, and the whole scene name
        // stays behind it.
        if (random() % 5 == 0)
            name = "magnific_upscale-" + std::to_string(100000000000ULL + random() % 1000) + "-" + name;
        made.filename = name;
        if (random() % 4 != 0) {
            std::string prompt;
            // The remainder runs from 0 to 40, which gives 20 to 60 drawn words. The added "Very "
            // comes on top of that count, and its capital gives the lower-casing something to
            // change.
            const std::size_t words = 20 + random() % 41;
            for (std::size_t at = 0; at < words; ++at)
                prompt += (at % 7 == 0 ? "Very " : "") + vocabulary()[word(random)] + (at % 9 == 0 ? ", " : " ");
            made.prompt = prompt;
        }
        if (random() % 6 != 0)
            made.createdAt = 1.6e9 + double(random() % 10'000'000);
        if (random() % 2 == 0) {
            // Width and height are drawn separately, so the aspect ratio varies too: 1024 by 768
            // is as possible as 4096 by 768.
            made.pixelWidth = 1024 << (random() % 3);
            made.pixelHeight = 768 << (random() % 3);
        }
        if (random() % 8 == 0)
            made.recordedIdentifier = "gen-" + std::to_string(index);
        if (signatureLength > 0) {
            std::vector<float> signature(signatureLength);
            for (float &value : signature)
                value = float(random() % 1000) / 1000.0F;
            made.visualSignature = std::move(signature);
        }
        features.push_back(std::move(made));
    }
    return features;
}

// Shared by each index built here, so that the build, the suggestions and the gathered pairs rest
// on the same settings.
const ImageFamilyRankingConfiguration configuration(96, 6, 12);

// Reads the bytes in use in the main arena of glibc; only the difference between two readings says
// something about an index.
std::size_t allocatedBytes()
{
    return mallinfo2().uordblks;
}

void BM_IndexBuild(benchmark::State &state)
{
    const auto features = generatedFeatures(std::size_t(state.range(0)), 0);
    // The setting outlives this function, which is why it is turned on again after the loop: the
    // benchmarks that run later build their indexes under it.
    setSplitsASCIIPromptsDirectly(state.range(1) != 0);
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = allocatedBytes();
        ImageFamilyCandidateIndex index(features, configuration);
        // Read while the finished index is still alive, so temporaries already freed by its
        // constructor do not count. The largest value over the passes is kept.
        peak = std::max(peak, allocatedBytes() - before);
        benchmark::DoNotOptimize(index.count());
    }
    setSplitsASCIIPromptsDirectly(true);
    state.counters["indexMB"] = double(peak) / 1e6;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What building must at least do: lower-case and split each prompt and stem with ICU, and file
// the same kinds of keys in a hash map.
void BM_BareIndexPass(benchmark::State &state)
{
    const auto features = generatedFeatures(std::size_t(state.range(0)), 0);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Returns the lower-cased runs of letters and digits: scene-137_water12_edit.png becomes
    // scene, 137, water12, edit and png. The one break iterator is reused for each text and reads
    // from lowered, which must not change until the loop is done.
    const auto words = [&](const std::string &text) {
        icu::UnicodeString lowered = icu::UnicodeString::fromUTF8(text);
        lowered.toLower(icu::Locale::getRoot());
        characters->setText(lowered);
        std::vector<std::string> found;
        std::string current;
        std::int32_t start = characters->first();
        // Each step covers one user-perceived character, from start up to end. Its first code
        // point alone decides whether it belongs to a word, so a combining mark stays with its
        // letter.
        for (std::int32_t end = characters->next(); end != icu::BreakIterator::DONE; start = end, end = characters->next()) {
            const UChar32 first = lowered.char32At(start);
            if (u_isalnum(first)) {
                // toUTF8String appends, so current grows by one character at a time.
                lowered.tempSubString(start, end - start).toUTF8String(current);
            } else if (!current.empty()) {
                // The test for an empty word keeps separators in a row, such as a comma and a
                // space, from filing empty words. A moved-from string has no specified content,
                // hence the clear.
                found.push_back(std::move(current));
                current.clear();
            }
        }
        // A word that reaches the end of the text has no separator after it to file it.
        if (!current.empty())
            found.push_back(std::move(current));
        return found;
    };
    for (auto _ : state) {
        std::unordered_map<std::string, std::vector<std::int32_t>> buckets;
        for (std::size_t position = 0; position < features.size(); ++position) {
            const ImageFamilyFeatures &each = features[position];
            const auto at = std::int32_t(position);
            const std::vector<std::string> stemWords = words(each.filename);
            std::string stem;
            for (const std::string &word : stemWords)
                stem += word + " ";
            // The prefixes keep the kinds of keys apart in the one map, so a stem and a prompt
            // with the same words land in different buckets.
            buckets["stem:" + stem].push_back(at);
            buckets["name:" + stem].push_back(at);
            if (each.recordedIdentifier)
                buckets["id:" + *each.recordedIdentifier].push_back(at);
            if (each.prompt) {
                std::vector<std::string> tokens = words(*each.prompt);
                std::string prompt;
                for (const std::string &token : tokens)
                    prompt += token + " ";
                // Filed before the sort below, because the key has to keep the words in their
                // written order.
                buckets["prompt:" + prompt].push_back(at);
                // std::unique drops only equal neighbours, so the sort must come first. It also
                // means that the 32 tokens filed are the first in byte order, not the first in the
                // prompt.
                std::sort(tokens.begin(), tokens.end());
                tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
                for (std::size_t token = 0; token < std::min<std::size_t>(32, tokens.size()); ++token)
                    buckets["token:" + tokens[token]].push_back(at);
            }
        }
        benchmark::DoNotOptimize(buckets.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AllSuggestions(benchmark::State &state)
{
    const auto features = generatedFeatures(std::size_t(state.range(0)), std::size_t(state.range(1)));
    // Built before the timed loop, so the figure covers the suggestions alone, one for each image.
    const ImageFamilyCandidateIndex index(features, configuration);
    for (auto _ : state) {
        std::int64_t candidates = 0;
        for (const ImageFamilyFeatures &each : features)
            candidates += std::int64_t(index.suggestion(each.id, {}).candidates.size());
        benchmark::DoNotOptimize(candidates);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same pairs scored by a plain loop over the signals: the token merge, the text compares and
// the dot product, summed into an integer.
void BM_PlainScoringLoop(benchmark::State &state)
{
    const auto features = generatedFeatures(std::size_t(state.range(0)), std::size_t(state.range(1)));
    const ImageFamilyCandidateIndex index(features, configuration);
    // Gathered before the clock runs. A pair has a direction, child first, so two images can
    // appear twice with their roles swapped.
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::size_t child = 0; child < index.count(); ++child)
        for (const std::int32_t candidate : index.candidatePositions(std::int64_t(child), {}).positions)
            pairs.emplace_back(std::int32_t(child), candidate);
    const auto &signals = index.signals();
    for (auto _ : state) {
        std::int64_t total = 0;
        for (const auto &[child, candidate] : pairs) {
            const ImageFamilySignals &a = signals[std::size_t(child)];
            const ImageFamilySignals &b = signals[std::size_t(candidate)];
            std::size_t shared = 0;
            auto left = a.tokens.begin();
            auto right = b.tokens.begin();
            // The merge needs both token lists sorted and free of duplicates. For boat, fox
            // against dusk, fox, the left side steps past boat, the right side past dusk, and then
            // fox matches: shared becomes 1 and both sides advance.
            while (left != a.tokens.end() && right != b.tokens.end()) {
                const int order = left->compare(*right);
                shared += order == 0;
                left += order <= 0;
                right += order >= 0;
            }
            // Each comparison adds 0 or 1, and two empty values compare equal and so add 1.
            total += std::int64_t(shared) + (a.prompt == b.prompt) + (a.family == b.family) +
                     (a.filenameParent == b.stem) + (a.parentIdentifier == b.identifier);
            // The loop runs over the length of the first signature and indexes the second with it,
            // so both must be equally long; generatedFeatures gives one length to a whole catalog.
            if (a.item.visualSignature && b.item.visualSignature) {
                double dot = 0;
                for (std::size_t at = 0; at < a.item.visualSignature->size(); ++at)
                    dot += double((*a.item.visualSignature)[at]) * double((*b.item.visualSignature)[at]);
                total += std::int64_t(dot);
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["pairs"] = double(pairs.size());
    // Counted in images, not pairs, to compare directly with BM_AllSuggestions; the pairs counter
    // tells how many pairs stand behind a row.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The second argument is the asciiDirect switch that BM_IndexBuild reads; withSwitch adds a row
// with it off right after the row with it on.
void sizes(benchmark::internal::Benchmark *benchmark, bool withSwitch)
{
    for (const std::int64_t count : {1'000, 10'000, 100'000}) {
        benchmark->Args({count, 1});
        if (withSwitch)
            benchmark->Args({count, 0});
    }
}

// Apply passes only the benchmark, so the lambda supplies withSwitch.
BENCHMARK(BM_IndexBuild)->Apply([](auto *b) { sizes(b, true); })->ArgNames({"images", "asciiDirect"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareIndexPass)->Arg(1'000)->Arg(10'000)->Arg(100'000)->ArgName("images")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllSuggestions)
    ->Args({1'000, 0})->Args({10'000, 0})->Args({100'000, 0})->Args({10'000, 512})
    ->ArgNames({"images", "signature"})->Unit(benchmark::kMillisecond);
// Keep these arguments equal to those of BM_AllSuggestions, or a row loses its baseline.
BENCHMARK(BM_PlainScoringLoop)
    ->Args({1'000, 0})->Args({10'000, 0})->Args({100'000, 0})->Args({10'000, 512})
    ->ArgNames({"images", "signature"})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

BENCHMARK_MAIN();
