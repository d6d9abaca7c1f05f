// The shared FFmpeg setup of the video and audio readers.
#include "platform/FFmpegInput.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>

namespace pondlark::ffmpeg {

void silenceLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int Input::interrupt(void *opaque)
{
    return static_cast<Input *>(opaque)->expired() ? 1 : 0;
}

void Input::close()
{
    if (format_)
        avformat_close_input(&format_);
}

Input::Open Input::open(const QString &path, const char *allowedFormats, Clock::time_point deadline)
{
    close();
    deadline_ = deadline;
    // FFmpeg opens by name itself; the name it gets is the descriptor of the file we checked.
    const auto file = RegularFile::open(path);
    if (!file)
        return Open::failed;
    format_ = avformat_alloc_context();
    if (!format_)
        return Open::failed;
    format_->interrupt_callback = {&Input::interrupt, this};
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", allowedFormats, 0);
    // The file protocol, spelt out, so that no part of a path is read as another protocol.
    const QByteArray url = "file:" + file->reopenablePath();
    const int opened = avformat_open_input(&format_, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        format_ = nullptr; // freed by avformat_open_input on failure
        return expired() ? Open::timedOut : Open::failed;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
        const bool late = expired();
        close();
        return late ? Open::timedOut : Open::failed;
    }
    if (expired()) {
        close();
        return Open::timedOut;
    }
    return Open::opened;
}

AVCodecContext *openDecoder(const AVStream *stream)
{
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return nullptr;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return nullptr;
    codec->max_pixels = maximumFramePixels;
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec.release();
}

} // namespace pondlark::ffmpeg
