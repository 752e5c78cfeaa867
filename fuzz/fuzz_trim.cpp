// Trim: the middle of the input, with everything at or below U+0020 gone from both ends
// and nothing else touched.
#include "FuzzText.h"

#include "convert/Fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = fuzz::Text(data, size);
    const QStringView trimmed = Trim(input);

    const auto low = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype begin = 0;
    while (begin < input.size() && low(input[begin]))
        ++begin;
    qsizetype end = input.size();
    while (end > begin && low(input[end - 1]))
        --end;

    FUZZ_CHECK(trimmed.size() == end - begin, fuzz::Visible(input));
    FUZZ_CHECK(trimmed.isEmpty() || trimmed.constData() == input.constData() + begin,
               fuzz::Visible(input));
    FUZZ_CHECK(trimmed.isEmpty() || (!low(trimmed.front()) && !low(trimmed.back())),
               fuzz::Visible(input));
    // Trimming is idempotent.
    FUZZ_CHECK(Trim(trimmed).size() == trimmed.size(), fuzz::Visible(input));
    return 0;
}
