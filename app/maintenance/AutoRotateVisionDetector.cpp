// Words are split and trimmed one way for both the plausibility and the language share, so a
// word counted by one is counted by the other.
#include "maintenance/AutoRotateVisionDetector.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace pondlark {
namespace {

// Scores one picture at several candidate rotations and turns the scores into a single rotation
// with a confidence. evaluate renders the candidates and scores them by faces, and it goes on to
// text only when bestRotation finds nothing in the face scores. A text score is the weight of the
// lines read, multiplied by two shares between 0 and 1, so a zero in either share wipes it out.
// The word list behind one of those shares is loaded once and used by every detector.
constexpr const char *wordListPath = "/usr/share/dict/american-english";

// The trimmed words of the strings, two characters or more.
QStringList countedWords(const QStringList &strings)
{
    QStringList words;
    for (const QString &string : strings) {
        for (const QString &piece : string.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            // Only the ends are trimmed: "(hello," becomes "hello" and "--" vanishes, but "don't"
            // keeps its apostrophe and so fails the all-letters tests later.
            qsizetype start = 0;
            qsizetype end = piece.size();
            const auto trimmable = [](QChar character) { return character.isPunct() || character.isSymbol(); };
            while (start < end && trimmable(piece[start]))
                ++start;
            while (end > start && trimmable(piece[end - 1]))
                --end;
            if (end - start >= 2)
                words.append(piece.mid(start, end - start));
        }
    }
    return words;
}

// Tests UTF-16 units one by one, so a letter stored as a surrogate pair fails isLetter. An empty
// word would pass, but countedWords yields none.
bool allOf(const QString &word, bool (QChar::*test)() const)
{
    for (const QChar character : word) {
        if (!(character.*test)())
            return false;
    }
    return true;
}

class WordList {
public:
    static const WordList &shared()
    {
        static const WordList list;
        return list;
    }
    bool isLoaded() const { return !words_.empty(); }
    bool contains(const QString &word) const { return words_.contains(word.toCaseFolded()); }

private:
    // Runs once, on the first call of shared(). If the file cannot be opened, the list stays empty
    // for the life of the process and every text score is 0.
    WordList()
    {
        QFile file(QString::fromLatin1(wordListPath));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        words_.reserve(std::size_t(lines.size()));
        // Folded here just as in contains, so the letter case of neither side matters; trimming
        // also drops a carriage return at the line's end.
        for (const QString &line : lines)
            words_.insert(line.trimmed().toCaseFolded());
    }
    std::unordered_set<QString> words_;
};

} // namespace

AutoRotateVisionDetector::AutoRotateVisionDetector()
    : AutoRotateVisionDetector(FaceDetector::detectFaces, TextRecognizer::recognizeLines)
{
}

AutoRotateVisionDetector::AutoRotateVisionDetector(FaceFinder faces, LineReader lines)
    : faces_(std::move(faces)), lines_(std::move(lines))
{
}

bool AutoRotateVisionDetector::hasWordList()
{
    return WordList::shared().isLoaded();
}

double AutoRotateVisionDetector::faceScore(const QImage &image) const
{
    double score = 0;
    for (const FaceDetector::Face &face : faces_(image)) {
        // Weak detections add nothing, so a picture with no others totals 0 and is left to the
        // text stage. Faces at 0.9, 0.6 and 0.3 give 1.5.
        if (face.confidence >= 0.5)
            score += face.confidence;
    }
    return score;
}

double AutoRotateVisionDetector::textScore(const QImage &image) const
{
    return scoreRecognizedLines(lines_(image));
}

double AutoRotateVisionDetector::scoreRecognizedLines(const std::vector<TextRecognizer::Line> &lines)
{
    double totalWeight = 0;
    QStringList usable;
    for (const TextRecognizer::Line &line : lines) {
        int characters = 0;
        for (const QChar character : line.text) {
            if (character.isLetterOrNumber())
                ++characters;
        }
        if (characters < 3)
            continue;
        // Longer lines weigh more: "Hello world" read at 0.9 has ten letters and weighs 9. With
        // only one of its two words in the list, the product below falls to 4.5.
        totalWeight += line.confidence * characters;
        usable.append(line.text);
    }
    if (!(totalWeight > 0))
        return 0;
    return totalWeight * languageConfidence(usable) * wordPlausibility(usable);
}

double AutoRotateVisionDetector::languageConfidence(const QStringList &strings)
{
    const WordList &list = WordList::shared();
    if (!list.isLoaded())
        return 0;
    int counted = 0;
    int found = 0;
    for (const QString &word : countedWords(strings)) {
        // Words with digits or inner punctuation stay out of both counts, so "Open 24 hours" is
        // judged on two words.
        if (!allOf(word, &QChar::isLetter))
            continue;
        ++counted;
        if (list.contains(word))
            ++found;
    }
    return counted == 0 ? 0 : double(found) / double(counted);
}

double AutoRotateVisionDetector::wordPlausibility(const QStringList &strings)
{
    int counted = 0;
    int plausible = 0;
    for (const QString &word : countedWords(strings)) {
        // Counted before any test, so a mixed word lowers the share here: "Hello", "42", "hELlo"
        // and "ab12" give 2 of 4, or 0.5.
        ++counted;
        if (allOf(word, &QChar::isNumber)) {
            ++plausible;
            continue;
        }
        if (!allOf(word, &QChar::isLetter))
            continue;
        const QString lower = word.toLower();
        const QString capitalised = lower.left(1).toUpper() + lower.mid(1);
        if (word == word.toUpper() || word == lower || word == capitalised)
            ++plausible;
    }
    return counted == 0 ? 0 : double(plausible) / double(counted);
}

std::optional<AutoRotateStageResult>
AutoRotateVisionDetector::bestRotation(const std::vector<std::pair<int, double>> &scores)
{
    double total = 0;
    for (const auto &[candidate, score] : scores)
        total += score;
    // The negated test refuses a NaN total as well. Scores that are all zero end here, which is
    // how evaluate learns that the face stage saw nothing.
    if (!(total > 0) || scores.empty())
        return std::nullopt;
    const std::pair<int, double> *best = &scores.front();
    for (const auto &pair : scores) {
        // Strictly greater, so a tie goes to the candidate listed first.
        if (pair.second > best->second)
            best = &pair;
    }
    return AutoRotateStageResult{normalizedAutoRotation(best->first), best->second / total,
                                 AutoRotateDetectorKind::vision, std::nullopt};
}

std::optional<AutoRotateStageResult>
AutoRotateVisionDetector::textStageResult(const std::vector<std::pair<int, double>> &scores)
{
    std::optional<AutoRotateStageResult> result = bestRotation(scores);
    if (!result)
        return std::nullopt;
    result->readText = true;
    const int opposite = normalizedAutoRotation(result->rotationNeeded + 180);
    double total = 0;
    double matchingScore = 0;
    std::vector<int> matching;
    for (const auto &[candidate, score] : scores) {
        total += score;
        if (candidate == result->rotationNeeded || candidate == opposite) {
            matching.push_back(candidate);
            matchingScore += score;
        }
    }
    // Both turns must have been rendered and scored. Scores of 5, 1, 3 and 1 for 0, 90, 180 and
    // 270 total 10; 0 and its opposite hold 8, above 7.5, so the result keeps 0 at confidence 0.5
    // and is narrowed to 0 and 180.
    if (matching.size() == 2 && matchingScore >= 0.75 * total) {
        std::sort(matching.begin(), matching.end());
        result->narrowedCandidates = matching;
    }
    return result;
}

std::optional<AutoRotateStageResult> AutoRotateVisionDetector::evaluate(const AutoRotateAnalysisInput &input) const
{
    if (!input.image)
        return std::nullopt;
    // Kept for both stages, so no candidate is rendered twice. One that cannot be rendered is left
    // out, and the confidence is then a share among the rest.
    std::vector<std::pair<int, QImage>> renderings;
    for (const int candidate : input.candidateRotations) {
        if (std::optional<QImage> rendered = renderRotatedCandidate(*input.image, candidate))
            renderings.emplace_back(candidate, std::move(*rendered));
    }
    if (renderings.empty())
        return std::nullopt;
    std::vector<std::pair<int, double>> scores;
    for (const auto &[candidate, image] : renderings)
        scores.emplace_back(candidate, faceScore(image));
    if (std::optional<AutoRotateStageResult> byFaces = bestRotation(scores))
        return byFaces;
    scores.clear();
    for (const auto &[candidate, image] : renderings)
        scores.emplace_back(candidate, textScore(image));
    return textStageResult(scores);
}

} // namespace pondlark
