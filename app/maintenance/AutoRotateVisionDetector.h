// Judges by faces and, when no face counts, by recognised text: every candidate turn of the picture
// is rendered and scored, and the turn that scores best against the sum of all is the verdict.
#pragma once

#include "maintenance/AutoRotateRecords.h"
#include "platform/FaceDetector.h"
#include "platform/TextRecognizer.h"

#include <QStringList>

#include <functional>
#include <utility>

namespace pondlark {

class AutoRotateVisionDetector final : public AutoRotateDetecting {
public:
    using FaceFinder = std::function<std::vector<FaceDetector::Face>(const QImage &)>;
    using LineReader = std::function<std::vector<TextRecognizer::Line>(const QImage &)>;

    // The platform's face detector and text recogniser unless others are given.
    AutoRotateVisionDetector();
    AutoRotateVisionDetector(FaceFinder faces, LineReader lines);

    AutoRotateDetectorKind kind() const override { return AutoRotateDetectorKind::vision; }
    std::optional<AutoRotateStageResult> evaluate(const AutoRotateAnalysisInput &input) const override;

    // The sum of the confidences of the faces at 0.5 or more.
    double faceScore(const QImage &image) const;
    double textScore(const QImage &image) const;

    static double scoreRecognizedLines(const std::vector<TextRecognizer::Line> &lines);
    // The share of counted words found in the English word list; 0 without the list.
    static double languageConfidence(const QStringList &strings);
    // The share of counted words written as words are: all digits, or all letters in upper,
    // lower or capitalised case.
    static double wordPlausibility(const QStringList &strings);
    static std::optional<AutoRotateStageResult> bestRotation(const std::vector<std::pair<int, double>> &scores);
    // bestRotation, narrowed to the best and its opposite when those two hold 0.75 of the total.
    static std::optional<AutoRotateStageResult> textStageResult(const std::vector<std::pair<int, double>> &scores);

    // Whether the English word list loaded.
    static bool hasWordList();

private:
    FaceFinder faces_;
    LineReader lines_;
};

} // namespace pondlark
