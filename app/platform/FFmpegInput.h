// What the FFmpeg readers of this folder share: the libraries kept quiet, owners of their
// objects, and an input opened from a regular file through the file protocol alone, with a
// deadline that aborts a stalled read.
#pragma once

#include <QString>

#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace pondlark::ffmpeg {

void silenceLibraries();

struct PacketDeleter {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};

// Decoders allocate before we see a frame; this bounds what one crafted header can make them take.
constexpr int maximumFramePixels = 8192 * 8192;

// An open input whose reads stop once its deadline has passed.
class Input {
public:
    using Clock = std::chrono::steady_clock;

    Input() = default;
    ~Input() { close(); }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    enum class Open { opened, failed, timedOut };
    // Opens and probes path with only the demuxers named in allowedFormats (a comma-separated
    // list); a path that is not a regular file fails.
    Open open(const QString &path, const char *allowedFormats, Clock::time_point deadline);
    void close();

    void setDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    bool expired() const { return Clock::now() >= deadline_; }
    AVFormatContext *format() const { return format_; }

private:
    static int interrupt(void *opaque);

    AVFormatContext *format_ = nullptr;
    Clock::time_point deadline_;
};

// A decoder for the stream, opened single-threaded and within maximumFramePixels; none when the
// stream has no decoder here.
AVCodecContext *openDecoder(const AVStream *stream);

} // namespace pondlark::ffmpeg
