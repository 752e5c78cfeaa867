/*
 * Holds the registered tests, runs the selected cases and prints the outcome of each, and supplies
 * the escapes and failures that the check macros use. Register stores case makers that RunAll
 * calls only when the run starts, so tables are built then. Selected matches each case's name
 * against the arguments. Each case runs inside a try: Failure counts as failed, Skip as skipped,
 * and any other std::exception as failed, and a summary line and the exit code follow.
 */
#include "MiniTest.h"

#include <cstdio>
#include <exception>

namespace minitest {
namespace {

std::vector<std::function<std::vector<Case>()>>& Registered()
{
    // A function-local static is created on first use, so registrations made by static objects in
    // other files work whatever their order of initialization.
    static std::vector<std::function<std::vector<Case>()>> tests;
    return tests;
}

// A case runs when no name is given, or its own name, its test's name or its full
// "test/row" name is among the arguments.
bool Selected(const std::string& name, const std::vector<std::string>& wanted)
{
    if (wanted.empty())
        return true;
    // "convertsLikeTheSystem/empty text" gives "convertsLikeTheSystem"; a name without '/' makes
    // find return npos, and substr then keeps the whole name.
    const std::string test = name.substr(0, name.find('/'));
    for (const std::string& w : wanted) {
        if (w == name || w == test)
            return true;
    }
    return false;
}

} // namespace

std::string Printable(std::string_view bytes)
{
    std::string out = "\"";
    char escape[8];
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Backslash and quote are escaped as well, so the quoted output stays unambiguous: a '"'
        // byte prints as \x22.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
            out += c;
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        }
    }
    return out + "\"";
}

std::string Printable(std::u16string_view text)
{
    std::string out = "u\"";
    char escape[8];
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'\\' && c != u'"') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out + "\"";
}

void Fail(const char* file, int line, const std::string& what)
{
    // Keeps only what follows the last slash or backslash; with neither present, npos + 1 wraps to
    // 0 and the whole name stays.
    std::string where = file;
    where = where.substr(where.find_last_of("/\\") + 1);
    throw Failure{where + ":" + std::to_string(line) + ": " + what};
}

void Note(const std::string& text)
{
    std::printf("      note: %s\n", text.c_str());
}

void Register(std::function<std::vector<Case>()> cases)
{
    Registered().push_back(std::move(cases));
}

int RunAll(int argc, char** argv)
{
    const std::vector<std::string> wanted(argv + 1, argv + argc);
    int passed = 0, failed = 0, skipped = 0;
    for (const auto& make : Registered()) {
        for (const Case& c : make()) {
            if (!Selected(c.name, wanted))
                continue;
            std::printf("RUN   %s\n", c.name.c_str());
            std::fflush(stdout);
            try {
                c.body();
                ++passed;
                std::printf("PASS  %s\n", c.name.c_str());
            } catch (const Failure& f) {
                ++failed;
                std::printf("FAIL  %s\n    %s\n", c.name.c_str(), f.message.c_str());
            } catch (const Skip& s) {
                ++skipped;
                std::printf("SKIP  %s: %s\n", c.name.c_str(), s.reason.c_str());
            } catch (const std::exception& e) {
                ++failed;
                std::printf("FAIL  %s\n    unexpected exception: %s\n", c.name.c_str(), e.what());
            }
            std::fflush(stdout);
        }
    }
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    // A run in which no case passed or failed, because none matched or all were skipped, returns 1
    // as well.
    if (passed + failed == 0) {
        std::printf("no test matched\n");
        return 1;
    }
    return failed == 0 ? 0 : 1;
}

} // namespace minitest

int main(int argc, char** argv)
{
    return minitest::RunAll(argc, argv);
}
