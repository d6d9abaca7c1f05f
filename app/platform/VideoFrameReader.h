// Reads what a thumbnail needs from a video file with the FFmpeg libraries: whether it can be
// decoded, its duration and one frame. Every step has a deadline that aborts a stalled read.
#pragma once

#include <QImage>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace pondlark {

enum class VideoDecodability { decodable, undecodable, unknown };

struct VideoFrameOutcome {
    enum class Kind { image, noFrame, timedOut };
    Kind kind = Kind::noFrame;
    QImage image;

    static VideoFrameOutcome ofImage(QImage image) { return {Kind::image, std::move(image)}; }
    static VideoFrameOutcome noFrame() { return {Kind::noFrame, {}}; }
    static VideoFrameOutcome timedOut() { return {Kind::timedOut, {}}; }
};

// One open video file. The file is opened on the first step that needs it; a step that runs out
// of time leaves it closed, so the next step tries again within its own deadline.
class VideoFrameReader {
public:
    explicit VideoFrameReader(QString path);
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader &) = delete;
    VideoFrameReader &operator=(const VideoFrameReader &) = delete;

    // Undecodable when the file cannot be opened or probed, has no streams, or no stream that a
    // decoder reads; unknown when the deadline passes first.
    VideoDecodability decodability(std::chrono::milliseconds timeout);
    // Seconds, only when known, above 0 and finite.
    std::optional<double> duration(std::chrono::milliseconds timeout);
    // The first frame decoded after seeking backwards to the time, fitted into a square of
    // maxPixelSize (never enlarged) and turned upright by the stream's display matrix.
    VideoFrameOutcome frame(int maxPixelSize, double seconds, std::chrono::milliseconds timeout);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace pondlark
