// Systems other than Windows: text files are UTF-8 (as Qt 6 takes the locale there), and
// files are plain descriptors.

#include "SystemFile.h"

#include "base/Compiler.h"
#include "base/LargePages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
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

int Descriptor(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

} // namespace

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

OutputFile::OutputFile(std::u16string_view path)
{
    // The system would silently cut the name at a NUL and create another file.
    if (path.find(u'\0') != std::u16string_view::npos)
        throw CreateError(Describe(EINVAL));
    const std::string name = Utf8(path);
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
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
    constexpr auto kMostPerCall = static_cast<std::size_t>(std::numeric_limits<ssize_t>::max());
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t stored = ::write(Descriptor(handle_), p, std::min(left, kMostPerCall));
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

} // namespace platform
