// An engine may not be shared between threads and costs more to start than one recognition, so
// each call leases one. Automatic page segmentation
// without orientation detection: the caller compares the turns of a picture itself, and an engine
// that turned the page would spoil that comparison.
#include "platform/TextRecognizer.h"

#include "diagnostics/ApplicationLog.h"
#include "platform/LeasedEngines.h"

#include <QFile>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark::TextRecognizer {
namespace {

std::optional<std::string> findData()
{
    for (const char *folder : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                               "/usr/share/tessdata"}) {
        if (QFile::exists(QString::fromLatin1(folder) + QStringLiteral("/eng.traineddata")))
            return std::string(folder);
    }
    return std::nullopt;
}

struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI *engine) const
    {
        engine->End();
        delete engine;
    }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;

Engine startEngine(const std::optional<std::string> &dataPath)
{
    if (!dataPath)
        return nullptr;
    Engine engine(new tesseract::TessBaseAPI);
    if (engine->Init(dataPath->c_str(), "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    // Layout analysis would otherwise take sideways lines as vertical text and read them turned.
    engine->SetVariable("textord_tabfind_vertical_text", "0");
    // Recognition must not print its warnings on the program's terminal.
    engine->SetVariable("debug_file", "/dev/null");
    return engine;
}

LeasedEngines<tesseract::TessBaseAPI, EngineDeleter> &engines()
{
    static LeasedEngines<tesseract::TessBaseAPI, EngineDeleter> pool([path = findData()] { return startEngine(path); },
                                                                      [] {
                                                                          appendIndexingLog(QStringLiteral(
                                                                              "TEXT unavailable data=eng.traineddata "
                                                                              "(install tesseract-ocr-eng); no text is "
                                                                              "recognised"));
                                                                      });
    return pool;
}

// Tesseract's parallel regions name their own thread counts, which override omp_set_num_threads;
// only OpenMP's thread limit bounds them, and the runtime reads the process's limit from the
// environment once, when it loads, before main. A teams region of one team sets the limit for the
// calling thread alone, however the program was started: every parallel region inside keeps to
// that thread, and the callers' own workers are the parallelism. The region must not be left by
// an exception, so a failure is carried out of it.
template <class Work> auto onCallingThreadOnly(Work &&work) -> decltype(work())
{
#if defined(_OPENMP)
    std::optional<decltype(work())> result;
    std::exception_ptr failure;
#pragma omp teams num_teams(1) thread_limit(1)
    {
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
#else
    // Compilers that cannot open the region: the setting holds for the calling thread, and for
    // the regions that name no count of their own.
    omp_set_num_threads(1);
    return work();
#endif
}

} // namespace

bool isAvailable()
{
    return engines().isAvailable();
}

std::vector<Line> recognizeLines(const QImage &image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    return engines().withEngine(
        [&](tesseract::TessBaseAPI &engine) {
            engine.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
            std::vector<Line> lines;
            // The callers already run in parallel: the engine's OpenMP threads would only compete
            // with them.
            if (onCallingThreadOnly([&] { return engine.Recognize(nullptr); }) == 0) {
                if (std::unique_ptr<tesseract::ResultIterator> iterator{engine.GetIterator()}) {
                    do {
                        // A block the layout took as vertical text is read turned; only lines read
                        // as the picture stands count.
                        tesseract::Orientation orientation = tesseract::ORIENTATION_PAGE_UP;
                        tesseract::WritingDirection direction = tesseract::WRITING_DIRECTION_LEFT_TO_RIGHT;
                        tesseract::TextlineOrder order = tesseract::TEXTLINE_ORDER_TOP_TO_BOTTOM;
                        float deskew = 0;
                        iterator->Orientation(&orientation, &direction, &order, &deskew);
                        if (orientation != tesseract::ORIENTATION_PAGE_UP)
                            continue;
                        const std::unique_ptr<char[]> text{iterator->GetUTF8Text(tesseract::RIL_TEXTLINE)};
                        if (!text)
                            continue;
                        lines.push_back({QString::fromUtf8(text.get()).trimmed(),
                                         double(iterator->Confidence(tesseract::RIL_TEXTLINE)) / 100.0});
                    } while (iterator->Next(tesseract::RIL_TEXTLINE));
                }
            }
            // The engine keeps no picture between leases.
            engine.Clear();
            return lines;
        },
        [] { return std::vector<Line>{}; });
}

} // namespace pondlark::TextRecognizer
