// mmap windows and the SIGBUS guard around reading them. The handler is taken once per process;
// a SIGBUS that is not a guarded read's goes on to the handler that was there before, or ends the
// process as it would have without this one.
#include "platform/MappedFileWindow.h"

#include <csetjmp>
#include <csignal>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace pondlark {
namespace {

// Plain data only: a jump back here skips the frames between, so nothing there may need undoing.
struct ReadGuard {
    const char *begin;
    const char *end;
    sigjmp_buf jump;
};

// Initial-exec, so that the handler reads it without any allocation or lock.
thread_local ReadGuard *activeGuard __attribute__((tls_model("initial-exec"))) = nullptr;

struct sigaction previousAction {};

void onBusError(int signal, siginfo_t *info, void *context)
{
    ReadGuard *const guard = activeGuard;
    const auto *address = static_cast<const char *>(info ? info->si_addr : nullptr);
    if (guard && info && info->si_code > 0 && address >= guard->begin && address < guard->end) {
        activeGuard = nullptr;
        siglongjmp(guard->jump, 1);
    }
    if ((previousAction.sa_flags & SA_SIGINFO) && previousAction.sa_sigaction) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // A signal sent by someone is ignored when it was ignored; anything else gets the default.
    const bool sent = !info || info->si_code <= 0;
    if (sent && previousAction.sa_handler == SIG_IGN)
        return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    // A fault runs the faulting instruction again on return and ends there; a sent one is sent again.
    if (sent)
        ::raise(SIGBUS);
}

bool busErrorsRecoverable()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousAction) == 0;
    }();
    if (!installed)
        return false;
    // Asked every time: a handler set later (or a sanitizer's that refuses ours) turns mapping off.
    struct sigaction current {};
    return ::sigaction(SIGBUS, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
           current.sa_sigaction == onBusError;
}

// Out of line and free of C++ objects, so that the jump from the handler skips only the consumer.
__attribute__((noinline)) bool guardedRead(const char *bytes, std::size_t size, MappedFileWindow::Consumer consume,
                                           void *state, const char *begin, const char *end)
{
    ReadGuard guard;
    guard.begin = begin;
    guard.end = end;
    if (sigsetjmp(guard.jump, 1) != 0)
        return false;
    activeGuard = &guard;
    consume(state, bytes, size);
    activeGuard = nullptr;
    return true;
}

} // namespace

std::optional<MappedFileWindow> MappedFileWindow::map(int descriptor, std::int64_t offset, std::size_t length)
{
    if (descriptor < 0 || offset < 0 || length == 0 || !busErrorsRecoverable())
        return std::nullopt;
    static const auto pageSize = std::int64_t(::sysconf(_SC_PAGESIZE));
    const std::int64_t start = offset - offset % pageSize;
    const auto lead = std::size_t(offset - start);
    void *const mapping = ::mmap(nullptr, lead + length, PROT_READ, MAP_SHARED, descriptor, off_t(start));
    if (mapping == MAP_FAILED)
        return std::nullopt;
    // Read ahead of the hashing while it runs, and drop what was read behind it early.
    ::madvise(mapping, lead + length, MADV_SEQUENTIAL);
    ::madvise(mapping, lead + length, MADV_WILLNEED);
    return MappedFileWindow(mapping, lead + length, lead, offset, length);
}

MappedFileWindow::MappedFileWindow(MappedFileWindow &&other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), mappedLength_(std::exchange(other.mappedLength_, 0)),
      lead_(other.lead_), offset_(other.offset_), length_(std::exchange(other.length_, 0))
{
}

MappedFileWindow &MappedFileWindow::operator=(MappedFileWindow &&other) noexcept
{
    if (this != &other) {
        if (mapping_)
            ::munmap(mapping_, mappedLength_);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappedLength_ = std::exchange(other.mappedLength_, 0);
        lead_ = other.lead_;
        offset_ = other.offset_;
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

MappedFileWindow::~MappedFileWindow()
{
    if (mapping_)
        ::munmap(mapping_, mappedLength_);
}

bool MappedFileWindow::read(std::size_t from, std::size_t size, Consumer consume, void *state) const
{
    if (!mapping_ || from > length_ || size > length_ - from)
        return false;
    const char *const begin = static_cast<const char *>(mapping_);
    return guardedRead(begin + lead_ + from, size, consume, state, begin, begin + mappedLength_);
}

} // namespace pondlark
