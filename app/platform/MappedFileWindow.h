// A read-only view of part of an open file, straight from the page cache, for reading a large
// file once from start to end without copying it into a buffer first. A mapped file that shrinks
// while it is read would end the process with SIGBUS; reads here run under a guard that turns
// that into a failed read instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pondlark {

class MappedFileWindow {
public:
    // Bytes [offset, offset + length) of the open descriptor. None when the file cannot be mapped
    // (file systems without mappings) or when a SIGBUS could not be recovered from in this
    // process (another handler owns the signal), so that callers read the file instead.
    static std::optional<MappedFileWindow> map(int descriptor, std::int64_t offset, std::size_t length);

    MappedFileWindow(MappedFileWindow &&other) noexcept;
    MappedFileWindow &operator=(MappedFileWindow &&other) noexcept;
    MappedFileWindow(const MappedFileWindow &) = delete;
    MappedFileWindow &operator=(const MappedFileWindow &) = delete;
    ~MappedFileWindow();

    std::int64_t offset() const { return offset_; }
    std::size_t size() const { return length_; }

    // The consumer is a plain function handed bytes [from, from + size) of the window. False when
    // the file shrank under them: the consumer was then left part way, at an unknown byte, so what
    // it built from them must be thrown away. It must not throw, and it must own nothing that a
    // jump out of it would leak.
    using Consumer = void (*)(void *state, const void *bytes, std::size_t size);
    bool read(std::size_t from, std::size_t size, Consumer consume, void *state) const;

private:
    MappedFileWindow(void *mapping, std::size_t mappedLength, std::size_t lead, std::int64_t offset,
                     std::size_t length)
        : mapping_(mapping), mappedLength_(mappedLength), lead_(lead), offset_(offset), length_(length)
    {
    }

    void *mapping_ = nullptr;
    std::size_t mappedLength_ = 0;
    // Bytes mapped before offset, since a mapping starts on a page.
    std::size_t lead_ = 0;
    std::int64_t offset_ = 0;
    std::size_t length_ = 0;
};

} // namespace pondlark
