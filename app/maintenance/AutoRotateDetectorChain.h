// The one detector chain of the process: the file's orientation, then faces and text, then the
// image-text model when it is installed. Built by the first run that needs it and kept.
#pragma once

#include "maintenance/AutoRotateRecords.h"

#include <QStringList>

#include <functional>

namespace pondlark {

// Safe from any thread; the first call builds the chain and logs its DETECTORS line.
AutoRotateDetectorChain autoRotateDetectorChain();

// Builds a chain from the given SigLIP detector maker (none leaves it out) and logs it: the
// process's chain uses the bundle's encoders.
AutoRotateDetectorChain buildAutoRotateDetectorChain(
    const std::function<std::shared_ptr<const AutoRotateDetecting>()> &makeSigLIP);

// What the review's header says of the judges this program lacks: the image-text model, the face
// cascade, the English recognition data or word list.
QStringList autoRotateUnavailableJudges(const AutoRotateDetectorChain &chain);

} // namespace pondlark
