#pragma once

// The part of libFuzzer's FuzzedDataProvider that the targets use, for builds without clang's
// header (the corpus replay under another compiler). It takes the bytes in the same order, so
// a corpus file means the same input either way: integers from the end, strings from the
// start, a backslash escaping a backslash and ending the string before anything else.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

class FuzzedDataProvider
{
public:
    FuzzedDataProvider(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <class T> T ConsumeIntegral()
    {
        static_assert(std::is_integral_v<T> && std::is_unsigned_v<T>);
        T result = 0;
        for (std::size_t i = 0; i < sizeof(T) && size_ != 0; ++i)
            result = T((result << 8) | data_[--size_]);
        return result;
    }

    // An integer in [least, most]: as many bytes from the end as the range needs, then taken
    // modulo its size.
    template <class T> T ConsumeIntegralInRange(T least, T most)
    {
        static_assert(std::is_integral_v<T>); // a signed range is counted from least as well
        const std::uint64_t range = std::uint64_t(most) - std::uint64_t(least);
        std::uint64_t result = 0;
        for (std::size_t bits = 0; bits < 8 * sizeof(T) && (range >> bits) != 0 && size_ != 0;
             bits += 8)
            result = (result << 8) | data_[--size_];
        if (range != ~std::uint64_t(0))
            result %= range + 1;
        return T(std::uint64_t(least) + result);
    }

    bool ConsumeBool() { return (ConsumeIntegral<std::uint8_t>() & 1) != 0; }

    std::string ConsumeRandomLengthString(std::size_t maxLength)
    {
        std::string result;
        for (std::size_t i = 0; i < maxLength && size_ != 0; ++i) {
            char next = char(Take());
            if (next == '\\' && size_ != 0) {
                next = char(Take());
                if (next != '\\')
                    break;
            }
            result += next;
        }
        return result;
    }

    std::string ConsumeRemainingBytesAsString()
    {
        std::string result(reinterpret_cast<const char*>(data_), size_);
        data_ += size_;
        size_ = 0;
        return result;
    }

private:
    std::uint8_t Take()
    {
        --size_;
        return *data_++;
    }

    const std::uint8_t* data_;
    std::size_t size_;
};
