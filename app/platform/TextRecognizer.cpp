// An engine may not be shared between threads and costs more to start than one recognition, so
// each call leases one. Automatic page segmentation
// without orientation detection: the caller compares the turns of a picture itself, and an engine
// that turned the page would spoil that comparison.
#include "platform/TextRecognizer.h"

#include "diagnostics/ApplicationLog.h"
#include "platform/LeasedEngines.h"

#include <QFile>

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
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

// Leptonica, which Tesseract's page layout calls, prints its warnings and errors on the terminal;
// they come here instead. The layout repeats the same few complaints for picture after picture
// (a region it found ends outside the page), so each text is logged once a run, and a run that
// meets many different ones stops logging them after the first few dozen.
void logLeptonicaMessage(const char *message)
{
    constexpr std::size_t mostTexts = 32;
    static std::mutex mutex;
    static std::unordered_set<std::string> logged;
    std::string text(message ? message : "");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        return;
    {
        const std::lock_guard lock(mutex);
        if (logged.size() >= mostTexts || !logged.insert(text).second)
            return;
    }
    appendIndexingLog(QStringLiteral("TEXT LEPTONICA message=") + quotedLogValue(QString::fromUtf8(text)));
}

Engine startEngine(const std::optional<std::string> &dataPath)
{
    if (!dataPath)
        return nullptr;
    Engine engine(new tesseract::TessBaseAPI);
    // Tesseract's own lines (resolution estimates, an empty page, a data file it cannot read) go to
    // its debug file, else to the terminal; set before Init, so that Init's go there too. What of
    // them matters, that the engine did not start, the pool logs itself.
    engine->SetVariable("debug_file", "/dev/null");
    if (engine->Init(dataPath->c_str(), "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    // Layout analysis would otherwise take sideways lines as vertical text and read them turned.
    engine->SetVariable("textord_tabfind_vertical_text", "0");
    return engine;
}

LeasedEngines<tesseract::TessBaseAPI, EngineDeleter> &engines()
{
    static LeasedEngines<tesseract::TessBaseAPI, EngineDeleter> pool = [] {
        // Process-wide settings of Leptonica, made once before the first engine could use it; its
        // informational lines are not wanted even in the log.
        setMsgSeverity(L_SEVERITY_WARNING);
        leptSetStderrHandler(logLeptonicaMessage);
        const std::optional<std::string> path = findData();
        const QString unavailable = path
                                        ? QString::fromStdString(*path) + QStringLiteral("/eng.traineddata (it does not load)")
                                        : QStringLiteral("eng.traineddata (install tesseract-ocr-eng)");
        return LeasedEngines<tesseract::TessBaseAPI, EngineDeleter>([path] { return startEngine(path); }, [&] {
            appendIndexingLog(QStringLiteral("TEXT unavailable data=") + unavailable +
                              QStringLiteral("; no text is recognised"));
        });
    }();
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
