// Video decodability, duration and frames through libavformat, libavcodec and libswscale.
#include "platform/VideoFrameReader.h"

#include "platform/FFmpegInput.h"

#include <QTransform>

#include <cmath>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace pondlark {

namespace {

using Clock = std::chrono::steady_clock;
using namespace ffmpeg;

// The demuxers of the video extensions a thumbnail is asked for. Limiting the probe to them keeps
// playlist and concatenation formats, which name further files and addresses, from being read out
// of a file that merely carries a video extension.
constexpr const char *allowedFormats = "mov,mp4,m4a,3gp,3g2,mj2,avi";

struct ScalerDeleter {
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};

// The display matrix's turn, rounded to quarter turns, as a clockwise angle for QTransform.
int clockwiseQuarterTurns(const AVStream *stream)
{
    // The side data is raw bytes holding the matrix as 32-bit integers. A stream without one gives
    // null and is shown unturned.
    const auto *matrix = reinterpret_cast<const int32_t *>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    const double counterclockwise = av_display_rotation_get(matrix);
    // A degenerate matrix yields NaN, which must not reach lround.
    if (!std::isfinite(counterclockwise))
        return 0;
    // FFmpeg's angle runs counterclockwise and QTransform's clockwise, hence the sign change.
    // Adding 4 before the second remainder keeps the result within 0 to 3: an angle of 90 gives
    // -1, then 3, a turn of 270 degrees clockwise.
    const long quarters = std::lround(-counterclockwise / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4);
}

} // namespace

// format is borrowed from input and valid only between a successful open() and close(). openFailed
// outlives close(), so a file that failed to open is not tried again, while a timeout sets neither
// flag and leaves the next step free to retry.
struct VideoFrameReader::State {
    QString path;
    Input input;
    AVFormatContext *format = nullptr;
    bool probed = false;
    bool openFailed = false;

    void close()
    {
        input.close();
        format = nullptr;
        probed = false;
    }

    bool expired() const { return input.expired(); }

    enum class Open { opened, failed, timedOut };

    Open open(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        // Renewed even when the file is already open, so that reads and expired() go by this
        // step's time and not by an earlier step's.
        input.setDeadline(deadline);
        if (probed)
            return Open::opened;
        if (openFailed)
            return Open::failed;
        switch (input.open(path, allowedFormats, deadline)) {
        case Input::Open::timedOut:
            return Open::timedOut;
        case Input::Open::failed:
            openFailed = true;
            return Open::failed;
        case Input::Open::opened:
            break;
        }
        format = input.format();
        probed = true;
        return Open::opened;
    }
};

VideoFrameReader::VideoFrameReader(QString path) : state_(std::make_unique<State>())
{
    ffmpeg::silenceLibraries();
    state_->path = std::move(path);
}

// Defined here because unique_ptr can destroy State only where its definition is complete.
VideoFrameReader::~VideoFrameReader() = default;

VideoDecodability VideoFrameReader::decodability(std::chrono::milliseconds timeout)
{
    switch (state_->open(timeout)) {
    case State::Open::timedOut:
        return VideoDecodability::unknown;
    case State::Open::failed:
        return VideoDecodability::undecodable;
    case State::Open::opened:
        break;
    }
    const AVFormatContext *format = state_->format;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        // Only the codec's identity is looked up and no packet is decoded. Any kind of stream
        // counts, so a file with nothing but readable sound is decodable too, though frame() finds
        // no picture in it.
        if (avcodec_find_decoder(format->streams[index]->codecpar->codec_id))
            return VideoDecodability::decodable;
    }
    return VideoDecodability::undecodable;
}

std::optional<double> VideoFrameReader::duration(std::chrono::milliseconds timeout)
{
    if (state_->open(timeout) != State::Open::opened)
        return std::nullopt;
    const int64_t duration = state_->format->duration;
    if (duration == AV_NOPTS_VALUE)
        return std::nullopt;
    // The container's duration counts in AV_TIME_BASE units, a million to the second: 12500000
    // becomes 12.5.
    const double seconds = static_cast<double>(duration) / AV_TIME_BASE;
    if (!(seconds > 0) || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

VideoFrameOutcome VideoFrameReader::frame(int maxPixelSize, double seconds, std::chrono::milliseconds timeout)
{
    switch (state_->open(timeout)) {
    case State::Open::timedOut:
        return VideoFrameOutcome::timedOut();
    case State::Open::failed:
        return VideoFrameOutcome::noFrame();
    case State::Open::opened:
        break;
    }
    AVFormatContext *format = state_->format;
    const AVCodec *decoder = nullptr;
    const int streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || !decoder)
        return VideoFrameOutcome::noFrame();
    AVStream *stream = format->streams[streamIndex];

    // A new decoder for each call, so no picture buffered by an earlier call can come out after
    // the seek.
    std::unique_ptr<AVCodecContext, CodecContextDeleter> codec(openDecoder(stream));
    if (!codec)
        return VideoFrameOutcome::noFrame();

    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(seconds >= 0) || !std::isfinite(seconds))
        seconds = 0;
    // Seeking counts in the stream's time base: 2.5 seconds at 1/90000 are 225000 ticks. The max
    // keeps a zero numerator from dividing.
    const double ticks = seconds * stream->time_base.den / std::max(stream->time_base.num, 1);
    // Converting a double beyond the range of int64_t is undefined, so such a time falls back to
    // the start.
    int64_t target = ticks < 9.0e18 ? static_cast<int64_t>(ticks) : 0;
    // A stream's timestamps need not begin at 0: with a start of 9000, tick 225000 lies at 234000.
    if (stream->start_time != AV_NOPTS_VALUE)
        target += stream->start_time;
    // Seeking backwards lands on a key frame at or before the target, where decoding can begin, so
    // the picture may be earlier than the time asked for. If the second seek fails too, reading
    // goes on from where the demuxer stands.
    if (av_seek_frame(format, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format, streamIndex, 0, AVSEEK_FLAG_BACKWARD);
    if (state_->expired()) {
        state_->close();
        return VideoFrameOutcome::timedOut();
    }

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> decoded(av_frame_alloc());
    if (!packet || !decoded)
        return VideoFrameOutcome::noFrame();
    bool gotFrame = false;
    bool draining = false;
    while (!gotFrame) {
        if (state_->expired()) {
            // An interrupted read leaves the demuxer in no state to continue from.
            state_->close();
            return VideoFrameOutcome::timedOut();
        }
        if (!draining) {
            const int read = av_read_frame(format, packet.get());
            if (read < 0) {
                // End of file, a read error and an interrupted read all come back negative; only
                // the deadline tells the last one apart.
                if (state_->expired()) {
                    state_->close();
                    return VideoFrameOutcome::timedOut();
                }
                draining = true;
                // A null packet switches the decoder to draining, which releases pictures it held
                // back for reordering. Very short videos may give their only frame this way.
                avcodec_send_packet(codec.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == streamIndex;
                if (ours)
                    avcodec_send_packet(codec.get(), packet.get());
                av_packet_unref(packet.get());
                // Another stream's packet gave the decoder nothing new, so there is no point in
                // asking it for a frame.
                if (!ours)
                    continue;
            }
        }
        // Before draining, any failure just leads to the next packet, so a damaged one is passed
        // over. While draining, the end of the decoder's output means there is no frame.
        const int received = avcodec_receive_frame(codec.get(), decoded.get());
        if (received == 0)
            gotFrame = true;
        else if (draining && received != AVERROR(EAGAIN))
            return VideoFrameOutcome::noFrame();
    }

    const int width = decoded->width;
    const int height = decoded->height;
    if (width <= 0 || height <= 0)
        return VideoFrameOutcome::noFrame();
    double displayWidth = width;
    // Pixels need not be square: 720 x 576 at an aspect of 64:45 is shown 1024 wide. With
    // maxPixelSize 256 the scale is then 0.25 and the result 256 x 144.
    const AVRational aspect = av_guess_sample_aspect_ratio(format, stream, decoded.get());
    if (aspect.num > 0 && aspect.den > 0)
        displayWidth = width * av_q2d(aspect);
    double scale = 1.0;
    const double longer = std::max(displayWidth, static_cast<double>(height));
    if (maxPixelSize > 0 && longer > maxPixelSize)
        scale = maxPixelSize / longer;
    // At least 1, as a very long and thin picture could round to a side of 0.
    const int outWidth = std::max(1, static_cast<int>(std::lround(displayWidth * scale)));
    const int outHeight = std::max(1, static_cast<int>(std::lround(height * scale)));

    std::unique_ptr<SwsContext, ScalerDeleter> scaler(
        sws_getContext(width, height, static_cast<AVPixelFormat>(decoded->format), outWidth, outHeight,
                       AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return VideoFrameOutcome::noFrame();
    QImage image(outWidth, outHeight, QImage::Format_RGB888);
    if (image.isNull())
        return VideoFrameOutcome::noFrame();
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    // QImage pads its rows to four bytes, so the stride comes from the image: 255 pixels take 765
    // bytes but 768 per row.
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), decoded->data, decoded->linesize, 0, height, planes, strides) <= 0)
        return VideoFrameOutcome::noFrame();

    // Turning after scaling is fine for the size limit, because a quarter turn only swaps the
    // sides and the limit is a square.
    if (const int quarters = clockwiseQuarterTurns(stream))
        image = image.transformed(QTransform().rotate(90.0 * quarters));
    return VideoFrameOutcome::ofImage(std::move(image));
}

} // namespace pondlark
