// Audio peaks through libavformat and libavcodec; the sample formats are converted by our own code.
#include "platform/AudioSampleReader.h"

#include "platform/FFmpegInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace pondlark {

namespace {

using namespace ffmpeg;

// Demuxers of audio files; playlists, concatenation and network formats stay out.
constexpr const char *allowedFormats = "mp3,mov,mp4,m4a,3gp,3g2,mj2,aiff,wav,w64,flac,ogg,caf,matroska,webm,asf";

// Copies the bytes instead of casting the pointer, so the read depends on neither the alignment of
// the address nor the type of the buffer behind it.
template <typename T> T load(const std::uint8_t *at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// One sample of the format as a float in −1…1 (integers scaled by their full range).
float sampleValue(AVSampleFormat format, const std::uint8_t *at)
{
    switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
        // Unsigned bytes have silence at 128: 0 gives −1, 128 gives 0 and 255 gives about 0.992.
        return (float(*at) - 128.0f) / 128.0f;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
        return float(load<std::int16_t>(at)) / 32768.0f;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
        // A double holds every 32-bit integer exactly, so rounding happens only in the final
        // narrowing to float.
        return float(double(load<std::int32_t>(at)) / 2147483648.0);
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_S64P:
        return float(double(load<std::int64_t>(at)) / 9223372036854775808.0);
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
        // Stored floats are not scaled and may lie outside −1…1; framePeak limits the result.
        return load<float>(at);
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
        return float(load<double>(at));
    default:
        // Any other sample format reads as silence.
        return 0;
    }
}

// The loudest sample of frames [first, first + count) of one decoded frame.
float framePeak(const AVFrame &frame, int channels, int first, int count)
{
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const int bytes = av_get_bytes_per_sample(format);
    // The library reports 0 bytes for a format it does not know, so no address is computed from
    // such a frame.
    if (bytes <= 0 || channels <= 0)
        return 0;
    const bool planar = av_sample_fmt_is_planar(format);
    float peak = 0;
    for (int index = first; index < first + count; ++index) {
        for (int channel = 0; channel < channels; ++channel) {
            // Planar audio has one plane per channel, interleaved audio a single plane with the
            // channels side by side. For 16-bit stereo, index 3 of channel 1 is at byte 3 × 2 = 6
            // of plane 1, or at byte (3 × 2 + 1) × 2 = 14 of plane 0.
            const std::uint8_t *at = planar ? frame.extended_data[channel] + std::size_t(index) * bytes
                                            : frame.extended_data[0] +
                                                  (std::size_t(index) * channels + channel) * bytes;
            const float value = std::fabs(sampleValue(format, at));
            // A NaN sample of a damaged float file counts as silence.
            if (value > peak)
                peak = value;
        }
    }
    return std::min(peak, 1.0f);
}

} // namespace

// Everything one open file needs, filled by open and reused by each peak call. The stream pointer
// is borrowed from the input's format context, so it is valid only while the input stays open;
// input is declared first and therefore destroyed last, after the codec.
struct AudioSampleReader::State {
    Input input;
    int streamIndex = -1;
    AVStream *stream = nullptr;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> codec;
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
    int sampleRate = 0;
    int channels = 0;
    std::int64_t length = 0;

    // The first frame index of a decoded frame, from its time stamp.
    std::optional<std::int64_t> frameIndex(const AVFrame &decoded) const
    {
        const std::int64_t stamp = decoded.best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            return std::nullopt;
        // Stamps need not begin at zero, so the stream's start is subtracted. With a time base of
        // 1/1000, a start of 100, a stamp of 1100 and 48000 Hz, the result is frame 48000.
        const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        return av_rescale_q(stamp - start, stream->time_base, AVRational{1, sampleRate});
    }
};

AudioSampleReader::AudioSampleReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioSampleReader::~AudioSampleReader() = default;

std::unique_ptr<AudioSampleReader> AudioSampleReader::open(const QString &path,
                                                           std::chrono::steady_clock::time_point deadline)
{
    silenceLibraries();
    auto state = std::make_unique<State>();
    // Both are allocated by State's member initializers, which can leave them null.
    if (!state->packet || !state->frame)
        return nullptr;
    if (state->input.open(path, allowedFormats, deadline) != Input::Open::opened)
        return nullptr;
    AVFormatContext *format = state->input.format();
    state->streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (state->streamIndex < 0)
        return nullptr;
    state->stream = format->streams[state->streamIndex];
    state->codec.reset(openDecoder(state->stream));
    if (!state->codec)
        return nullptr;
    // The rate is the denominator in the time conversions here and in peak; refusing zero or less
    // now lets those run without checks of their own.
    state->sampleRate = state->codec->sample_rate;
    state->channels = state->codec->ch_layout.nb_channels;
    if (state->sampleRate <= 0 || state->channels <= 0)
        return nullptr;
    const AVStream *stream = state->stream;
    // The stream's own duration, in its time base, is preferred. The container's is in
    // AV_TIME_BASE units, microseconds: 2500000 at 44100 Hz gives 110250 frames. With neither,
    // length stays 0.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        state->length = av_rescale_q(stream->duration, stream->time_base, AVRational{1, state->sampleRate});
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        state->length = av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE},
                                     AVRational{1, state->sampleRate});
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<AudioSampleReader>(new AudioSampleReader(std::move(state)));
}

std::int64_t AudioSampleReader::lengthInFrames() const
{
    // A rescale that overflows yields a negative number, which is reported as unknown like a
    // missing duration.
    return std::max<std::int64_t>(0, state_->length);
}

// Each call seeks afresh, decodes packets until the frames reach the end of the range, and keeps
// the maximum over the overlapping parts, so stretches may be asked for in any order.
std::optional<float> AudioSampleReader::peak(std::int64_t start, std::int64_t count)
{
    State &state = *state_;
    if (count <= 0 || start < 0 || state.input.expired())
        return std::nullopt;
    AVFormatContext *format = state.input.format();
    const std::int64_t origin = state.stream->start_time == AV_NOPTS_VALUE ? 0 : state.stream->start_time;
    // The reverse of frameIndex, with the stream's start added back: frame 48000 at 48000 Hz, time
    // base 1/1000 and start 100 gives stamp 1100.
    const std::int64_t target =
        origin + av_rescale_q(start, AVRational{1, state.sampleRate}, state.stream->time_base);
    // Seeking backward lands at or before the target, so the beginning of the range is not
    // skipped. If that fails, reading starts from the stream's beginning and the frames before the
    // range are decoded and ignored.
    if (av_seek_frame(format, state.streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format, state.streamIndex, origin, AVSEEK_FLAG_BACKWARD) < 0)
        return std::nullopt;
    // Drops what the decoder still holds from the previous position. It also ends the draining
    // state an earlier call may have left, in which the decoder takes no new packets.
    avcodec_flush_buffers(state.codec.get());

    const std::int64_t end = start + count;
    // Frames without time stamps are taken to follow on from where the seek landed.
    std::optional<std::int64_t> position;
    float peak = 0;
    bool covered = false;
    bool draining = false;
    while (!covered) {
        if (state.input.expired())
            return std::nullopt;
        if (!draining) {
            const int read = av_read_frame(format, state.packet.get());
            if (read < 0) {
                draining = true;
                // A null packet tells the decoder that no more input follows, so it hands out the
                // frames it has been holding back.
                avcodec_send_packet(state.codec.get(), nullptr);
            } else {
                const bool ours = state.packet->stream_index == state.streamIndex;
                if (ours)
                    avcodec_send_packet(state.codec.get(), state.packet.get());
                // The packet is reused for the next read, so its data is released here for packets
                // of other streams too, before the continue.
                av_packet_unref(state.packet.get());
                if (!ours)
                    continue;
            }
        }
        // One packet can yield no frame or several; EAGAIN means the decoder needs more input
        // first.
        while (true) {
            const int received = avcodec_receive_frame(state.codec.get(), state.frame.get());
            if (received == AVERROR(EAGAIN))
                break;
            if (received < 0)
                return peak; // the end of the stream, or a decoder that gave up: what was read stands
            const AVFrame &decoded = *state.frame;
            const std::int64_t first = state.frameIndex(decoded).value_or(position.value_or(start));
            const std::int64_t frames = decoded.nb_samples;
            position = first + frames;
            const int channels = decoded.ch_layout.nb_channels;
            // Cuts the decoded frame to the requested range. For start 1000 and count 500, a frame
            // covering 512 to 1536 gives from 1000 and to 1500, so framePeak reads 500 samples per
            // channel from offset 488. A frame wholly outside has from >= to and is skipped.
            const std::int64_t from = std::max(first, start);
            const std::int64_t to = std::min(first + frames, end);
            if (from < to)
                peak = std::max(peak, framePeak(decoded, channels, int(from - first), int(to - from)));
            av_frame_unref(state.frame.get());
            if (first + frames >= end)
                covered = true;
        }
        // After the null packet there is nothing left to feed the decoder, so another round could
        // bring no further frames and the loop would not advance.
        if (draining && !covered)
            break;
    }
    return peak;
}

} // namespace pondlark
