// Systems other than Windows: text files are UTF-8 (as Qt 6 takes the locale there), and
// files are plain descriptors.

#include "SystemFile.h"

#include "base/Compiler.h"
#include "base/LargePages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// strerror_r comes as the XSI function (returns int) or the GNU one (returns the text).
[[maybe_unused]] std::string ErrorText(int result, const char* buffer)
{
    return result == 0 ? std::string(buffer) : std::string("Unknown error");
}
[[maybe_unused]] std::string ErrorText(const char* text, const char*)
{
    return std::string(text);
}

std::string Describe(int error)
{
    char buffer[256] = {};
    return ErrorText(strerror_r(error, buffer, sizeof buffer), buffer);
}

constexpr bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A block of UTF-16 units that are all ASCII is copied as their low bytes; text is mostly
// such blocks, so they are tested and copied together.
#if defined(ORVALEN_SSE2)
constexpr std::ptrdiff_t kBlock = 16;

bool AsciiBlock(const char16_t* p, __m128i& low, __m128i& high)
{
    low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const __m128i beyond = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(-0x80));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) == 0xFFFF;
}

bool AsciiBlock(const char16_t* p)
{
    __m128i low, high;
    return AsciiBlock(p, low, high);
}

bool CopyAsciiBlock(const char16_t* p, char* out)
{
    __m128i low, high;
    if (!AsciiBlock(p, low, high))
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    return true;
}
#else
constexpr std::ptrdiff_t kBlock = 4;

bool AsciiBlock(const char16_t* p)
{
    std::uint64_t units;
    std::memcpy(&units, p, sizeof units);
    return (units & 0xFF80FF80FF80FF80u) == 0;
}

bool CopyAsciiBlock(const char16_t* p, char* out)
{
    if (!AsciiBlock(p))
        return false;
    for (int i = 0; i < kBlock; ++i)
        out[i] = static_cast<char>(p[i]);
    return true;
}
#endif

std::size_t Utf8Size(std::u16string_view text)
{
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    std::size_t size = 0;
    while (p != end) {
        while (end - p >= kBlock && AsciiBlock(p)) {
            p += kBlock;
            size += kBlock;
        }
        if (p == end)
            break;
        const char16_t c = *p++;
        if (c < 0x80) {
            size += 1;
        } else if (c < 0x800) {
            size += 2;
        } else if (IsHighSurrogate(c) && p != end && IsLowSurrogate(*p)) {
            ++p;
            size += 4;
        } else {
            size += 3; // lone surrogates become U+FFFD, also three bytes
        }
    }
    return size;
}

void EncodeUtf8(std::u16string_view text, char* out)
{
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p != end) {
        while (end - p >= kBlock && CopyAsciiBlock(p, out)) {
            p += kBlock;
            out += kBlock;
        }
        if (p == end)
            break;
        char32_t c = *p++;
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        if (IsHighSurrogate(static_cast<char16_t>(c)) && p != end && IsLowSurrogate(*p)) {
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        if (IsHighSurrogate(static_cast<char16_t>(c)) || IsLowSurrogate(static_cast<char16_t>(c)))
            c = 0xFFFD;
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Units at the start that are ASCII, copied as bytes.
std::size_t CopyAsciiStart(std::u16string_view text, char* out)
{
    std::size_t done = 0;
    while (text.size() - done >= kBlock && CopyAsciiBlock(text.data() + done, out + done))
        done += kBlock;
    while (done < text.size() && text[done] < 0x80) {
        out[done] = static_cast<char>(text[done]);
        ++done;
    }
    return done;
}

std::string Utf8(std::u16string_view text)
{
    // Text is mostly ASCII to the end; the bytes are counted exactly only from the first
    // character that needs more than one, saving a pass over the rest.
    std::string bytes;
    bytes.reserve(text.size());
    PreferLargePages(bytes.data(), text.size());
    bytes.resize(text.size());
    const std::size_t ascii = CopyAsciiStart(text, bytes.data());
    if (ascii < text.size()) {
        const std::u16string_view rest = text.substr(ascii);
        bytes.resize(ascii + Utf8Size(rest));
        EncodeUtf8(rest, bytes.data() + ascii);
    }
    return bytes;
}

// A stray byte that ArgumentText kept as one unit: U+DC80 to U+DCFF.
constexpr bool IsStrayByte(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at the start of bytes (1 to 4), or 0 when its first
// byte begins none: a stray continuation, an overlong form, a surrogate, beyond U+10FFFF, or
// cut short.
std::size_t Utf8SequenceLength(std::string_view bytes)
{
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0)
            low = 0xA0; // overlong below
        else if (first == 0xED)
            high = 0x9F; // surrogates above
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0)
            low = 0x90;
        else if (first == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// The bytes of a name or message: UTF-8 (as Utf8), except that the units ArgumentText made of
// stray bytes become those bytes again.
std::string SystemBytes(std::u16string_view text)
{
    if (std::none_of(text.begin(), text.end(), IsStrayByte))
        return Utf8(text);
    std::string bytes;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsStrayByte(text[i]))
            continue;
        bytes += Utf8(text.substr(from, i - from));
        if (i < text.size())
            bytes += static_cast<char>(text[i] - 0xDC00);
        from = i + 1;
    }
    return bytes;
}

int Descriptor(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

int OpenRetrying(const char* name, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The system's name of a path given as UTF-16; throws E (CreateError, OpenError) for a NUL,
// which the system would take as the name's end and so name another file.
template <class E> std::string SystemPath(std::u16string_view path)
{
    if (path.find(u'\0') != std::u16string_view::npos)
        throw E(Describe(EINVAL));
    return SystemBytes(path);
}

// The folder part of a path ("." when it has none) and its last part.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastPart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a name leads once the symbolic links that it ends in are followed (the folders on the
// way are the system's to follow): the name of the file to replace, which need not exist yet.
std::string FollowLinks(std::string path)
{
    for (int links = 0;; ++links) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        if (links == 40)
            throw CreateError(Describe(ELOOP));
        std::string target(std::size_t(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            throw CreateError(Describe(errno));
        if (std::size_t(length) == target.size()) // grew since lstat: read it again
            continue;
        target.resize(std::size_t(length));
        path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
    }
}

// A name for a new file beside the one it replaces; never the same twice in a run.
std::string NewNameBeside(const std::string& target)
{
    static std::atomic<std::uint64_t> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mix = (std::uint64_t(::getpid()) << 32) ^ std::uint64_t(now.tv_nsec) ^
                        (std::uint64_t(now.tv_sec) << 20) ^ (++counter * 0x9E3779B97F4A7C15u);
    mix ^= mix >> 31;
    mix *= 0xBF58476D1CE4E5B9u;
    mix ^= mix >> 27;
    char suffix[9];
    for (char& c : std::span(suffix, 8)) {
        c = "0123456789abcdefghijklmnopqrstuv"[mix & 31];
        mix >>= 5;
    }
    suffix[8] = '\0';
    // Hidden, and recognisably the target's should a killed run leave it behind; short
    // enough for any file system's longest name.
    return FolderOf(target) + "/." + LastPart(target).substr(0, 200) + ".orvalen-" + suffix;
}

// Writes all the bytes to a descriptor, continuing partial writes.
void WriteAll(int fd, std::string_view bytes)
{
    constexpr auto kMostPerCall = static_cast<std::size_t>(std::numeric_limits<ssize_t>::max());
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t stored = ::write(fd, p, std::min(left, kMostPerCall));
        if (stored < 0) {
            if (errno == EINTR)
                continue;
            throw WriteError(Describe(errno));
        }
        if (stored == 0)
            throw WriteError("The system stored none of the bytes");
        p += stored;
        left -= static_cast<std::size_t>(stored);
    }
}

// The names of new files not yet committed, where an interrupt's handler finds them: fixed
// slots, as a handler may neither allocate nor lock.
struct NewFileSlot
{
    std::atomic<bool> taken{false};
    std::atomic<bool> named{false};
    char name[4096];
};
constexpr int kNewFileSlots = 8;
NewFileSlot newFiles[kNewFileSlots];
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kInterrupts[] = {SIGTERM, SIGINT, SIGHUP};

// The slot now holding name, or -1 when there is none free or the name does not fit.
int Remember(const std::string& name)
{
    if (name.size() >= sizeof NewFileSlot::name)
        return -1;
    for (int i = 0; i < kNewFileSlots; ++i) {
        bool expected = false;
        if (newFiles[i].taken.compare_exchange_strong(expected, true)) {
            std::memcpy(newFiles[i].name, name.c_str(), name.size() + 1);
            newFiles[i].named.store(true);
            return i;
        }
    }
    return -1;
}

void Forget(int slot) noexcept
{
    if (slot < 0)
        return;
    newFiles[slot].named.store(false);
    newFiles[slot].taken.store(false);
}

extern "C" void RemoveNewFilesAndEnd(int signal)
{
    RemoveNewFilesNow();
    // Ended by the signal itself, so that a shell running a loop of commands stops as it
    // would have (its status is 128 plus the signal's number either way).
    ::signal(signal, SIG_DFL);
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signal);
    ::raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
    ::_exit(128 + signal);
}

// Interrupts held back while a new file is created and remembered, so that none comes between.
class InterruptsHeld
{
public:
    InterruptsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kInterrupts)
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &old_);
    }
    ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t old_;
};

std::optional<FileIdentity> IdentityOfStatus(int result, const struct stat& status)
{
    if (result != 0)
        return std::nullopt;
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
                        !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)};
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd)
{
    struct stat status;
    const int result = ::fstat(fd, &status);
    return IdentityOfStatus(result, status);
}

} // namespace

std::optional<FileIdentity> IdentityOf(std::u16string_view path)
{
    if (path.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    struct stat status;
    const int result = ::stat(SystemBytes(path).c_str(), &status);
    return IdentityOfStatus(result, status);
}

std::optional<FileIdentity> IdentityOf(StandardInput)
{
    return IdentityOfDescriptor(STDIN_FILENO);
}

std::optional<FileIdentity> IdentityOf(StandardOutput)
{
    return IdentityOfDescriptor(STDOUT_FILENO);
}

void CheckReplaceable(std::u16string_view path)
{
    const std::string name = SystemPath<CreateError>(path);
    struct stat old;
    const bool exists = ::stat(name.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        throw CreateError(Describe(errno));
    if (exists && S_ISDIR(old.st_mode))
        throw CreateError(Describe(EISDIR));
    if (exists) {
        // Written in place or beside: either way the file itself must take writing.
        if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0)
            throw CreateError(Describe(errno));
        return;
    }
    const std::string target = FollowLinks(name);
    if (LastPart(target).empty())
        throw CreateError(Describe(name.empty() ? ENOENT : EISDIR));
    const std::string folder = FolderOf(target);
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0)
        throw CreateError(Describe(errno));
    if (!S_ISDIR(status.st_mode))
        throw CreateError(Describe(ENOTDIR));
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throw CreateError(Describe(errno));
}

void RemoveNewFilesNow() noexcept
{
    // Safe in a signal's handler: atomics and unlink only.
    for (NewFileSlot& slot : newFiles) {
        if (slot.named.load())
            ::unlink(slot.name);
    }
}

void RemoveNewFilesOnInterrupt()
{
    struct sigaction action = {};
    action.sa_handler = RemoveNewFilesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : kInterrupts)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kInterrupts) {
        struct sigaction old = {};
        // One that the process was started ignoring (nohup's SIGHUP) stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

unsigned SystemCodePage()
{
    return kUtf8CodePage;
}

std::string Encode(std::u16string_view text, unsigned codePage)
{
    if (codePage != kUtf8CodePage)
        throw std::invalid_argument("Only UTF-8 is available as the system encoding");
    return Utf8(text);
}

bool CanEncode(std::u16string_view text, unsigned codePage)
{
    if (codePage != kUtf8CodePage)
        throw std::invalid_argument("Only UTF-8 is available as the system encoding");
    // UTF-8 holds every character; only a surrogate without its partner becomes U+FFFD.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
            return false;
    }
    return true;
}

std::u16string ArgumentText(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = Utf8SequenceLength(bytes);
        if (length == 0) {
            text += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
            continue;
        }
        const auto byte = [&bytes](std::size_t i) {
            return char32_t(static_cast<unsigned char>(bytes[i]));
        };
        char32_t c = length == 1   ? byte(0)
                     : length == 2 ? byte(0) & 0x1F
                     : length == 3 ? byte(0) & 0x0F
                                   : byte(0) & 0x07;
        for (std::size_t i = 1; i < length; ++i)
            c = (c << 6) | (byte(i) & 0x3F);
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        bytes.remove_prefix(length);
    }
    return text;
}

std::string MessageBytes(std::u16string_view text)
{
    return SystemBytes(text);
}

OutputFile::OutputFile(std::u16string_view path)
{
    const std::string name = SystemPath<CreateError>(path);
    const int fd = OpenRetrying(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw CreateError(Describe(errno));
    handle_ = fd;
}

OutputFile::~OutputFile()
{
    if (handle_ != -1)
        ::close(Descriptor(handle_));
}

void OutputFile::Write(std::string_view bytes)
{
    if (handle_ == -1)
        throw WriteError(Describe(EBADF));
    WriteAll(Descriptor(handle_), bytes);
}

void OutputFile::Close()
{
    if (handle_ == -1)
        return;
    const int fd = Descriptor(handle_);
    handle_ = -1;
    // Delayed write errors (full disk on a network file system) show up only here.
    // The descriptor is gone either way, so it is never closed twice.
    if (::close(fd) != 0)
        throw WriteError(Describe(errno));
}

ReplacementFile::ReplacementFile(std::u16string_view path)
{
    const std::string name = SystemPath<CreateError>(path);
    struct stat old;
    const bool exists = ::stat(name.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        throw CreateError(Describe(errno));
    if (exists && S_ISDIR(old.st_mode))
        throw CreateError(Describe(EISDIR));
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or a fifo takes the bytes as they come; there is nothing to keep.
        const int fd = OpenRetrying(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            throw CreateError(Describe(errno));
        handle_ = fd;
        direct_ = true;
        return;
    }
    // Refused as opening it for writing would be, though the folder alone decides renaming.
    if (exists && ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0)
        throw CreateError(Describe(errno));
    target_ = FollowLinks(name);
    if (LastPart(target_).empty()) // no name, or a folder's ("out/") that is not there
        throw CreateError(Describe(name.empty() ? ENOENT : EISDIR));
    struct stat found;
    if (exists && (::stat(target_.c_str(), &found) != 0 || found.st_dev != old.st_dev ||
                   found.st_ino != old.st_ino)) {
        // The name leads where no path does (a descriptor's link to a removed file): written
        // in place, as there is no other place.
        target_.clear();
        const int fd = OpenRetrying(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            throw CreateError(Describe(errno));
        handle_ = fd;
        direct_ = true;
        return;
    }
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary_ = NewNameBeside(target_);
        // Created as the system creates any new file (0666 less the umask, a folder's
        // default permissions), then given the old file's.
        {
            const InterruptsHeld held;
            fd = OpenRetrying(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0)
                slot_ = Remember(temporary_);
        }
        if (fd < 0 && exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // The folder takes no new file, but the file itself may be written: in place,
            // as opening it for writing would, rather than not at all.
            temporary_.clear();
            fd = OpenRetrying(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
            if (fd < 0)
                throw CreateError(Describe(errno));
            target_.clear();
            handle_ = fd;
            direct_ = true;
            return;
        }
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            const int error = errno;
            temporary_.clear();
            throw CreateError(Describe(error));
        }
    }
    handle_ = fd;
    if (exists) {
        // Only root may give a file away; others keep their own, which they may still write.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            const int error = errno;
            Discard();
            throw CreateError(Describe(error));
        }
    }
}

ReplacementFile::ReplacementFile(StandardOutput)
{
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw CreateError(Describe(errno));
    handle_ = fd;
    direct_ = true;
}

ReplacementFile::~ReplacementFile()
{
    Discard();
}

void ReplacementFile::Discard() noexcept
{
    if (handle_ != -1)
        ::close(Descriptor(handle_));
    handle_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    Forget(slot_);
    slot_ = -1;
}

void ReplacementFile::Write(std::string_view bytes)
{
    if (handle_ == -1)
        throw WriteError(Describe(EBADF));
    WriteAll(Descriptor(handle_), bytes);
}

void ReplacementFile::Commit()
{
    if (handle_ == -1)
        throw WriteError(Describe(EBADF));
    const int fd = Descriptor(handle_);
    handle_ = -1;
    // Delayed write errors (a network file system) show up only at closing.
    if (::close(fd) != 0) {
        const int error = errno;
        Discard();
        throw WriteError(Describe(error));
    }
    if (temporary_.empty())
        return;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        Discard();
        throw WriteError(Describe(error));
    }
    temporary_.clear();
    Forget(slot_);
    slot_ = -1;
}

InputFile::InputFile(std::u16string_view path)
{
    const std::string name = SystemPath<OpenError>(path);
    const int fd = OpenRetrying(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw OpenError(Describe(errno));
    Take(fd);
}

InputFile::InputFile(StandardInput)
{
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw OpenError(Describe(errno));
    Take(fd);
}

void InputFile::Take(std::intptr_t handle)
{
    handle_ = handle;
    const int fd = Descriptor(handle);
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        handle_ = -1;
        throw OpenError(Describe(error));
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(fd);
        handle_ = -1;
        throw OpenError(Describe(EISDIR));
    }
    // A regular file that tells no size (those of /proc) is read as the stream it is; one
    // that is read on from where an earlier reader left it (standard input) too.
    regular_ = S_ISREG(status.st_mode) && status.st_size > 0 && ::lseek(fd, 0, SEEK_CUR) == 0;
    if (regular_) {
        opened_ = Now();
        size_ = opened_.size;
    }
}

InputFile::~InputFile()
{
    if (handle_ != -1)
        ::close(Descriptor(handle_));
}

InputFile::Stamp InputFile::Now() const
{
    struct stat status;
    if (::fstat(Descriptor(handle_), &status) != 0)
        throw ReadError(Describe(errno));
    return {std::int64_t(status.st_size), std::int64_t(status.st_mtim.tv_sec),
            std::int64_t(status.st_mtim.tv_nsec)};
}

void InputFile::ReadAt(std::int64_t offset, char* buffer, std::size_t size) const
{
    while (size > 0) {
        const ssize_t got = ::pread(Descriptor(handle_), buffer, size, off_t(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ReadError(Describe(errno));
        }
        if (got == 0)
            throw ChangedError("The file ended before the size it had when it was opened");
        buffer += got;
        offset += got;
        size -= std::size_t(got);
    }
}

std::size_t InputFile::Read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(Descriptor(handle_), buffer, size);
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            throw ReadError(Describe(errno));
    }
}

void InputFile::CheckUnchanged() const
{
    if (regular_ && !(Now() == opened_))
        throw ChangedError("The file's size or time of change differs from when it was opened");
}

} // namespace platform
