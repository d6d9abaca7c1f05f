// Reads the loudest sample of stretches of an audio file with the FFmpeg libraries, what a
// waveform thumbnail is drawn from. Samples of every stored format are made float here.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace pondlark {

class AudioSampleReader {
public:
    // None when the file is not a regular file, no audio demuxer here reads it, or it has no
    // decodable audio stream. Every read stops at the deadline.
    static std::unique_ptr<AudioSampleReader> open(const QString &path,
                                                   std::chrono::steady_clock::time_point deadline);
    ~AudioSampleReader();
    AudioSampleReader(const AudioSampleReader &) = delete;
    AudioSampleReader &operator=(const AudioSampleReader &) = delete;

    // Frames (one sample of every channel) in the file; 0 when unknown.
    std::int64_t lengthInFrames() const;

    // The largest absolute sample over all channels of frames [start, start + count), at most 1;
    // none when reading fails or the deadline has passed.
    std::optional<float> peak(std::int64_t start, std::int64_t count);

private:
    struct State;
    explicit AudioSampleReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace pondlark
