#pragma once

// A small test runner for the Win32 programs that are built without Qt (cross-compiled with
// MinGW-w64 and run under Wine). A test is a function; a table test runs once per row.
// A failed check ends the test or row it is in. Arguments select tests by name, a row as
// "test/row". The last line is "N passed, N failed, N skipped".

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace minitest {

// Thrown by a failed check; carries where and what.
struct Failure
{
    std::string message;
};
// Thrown to end a test that cannot run here.
struct Skip
{
    std::string reason;
};

// Shows bytes and text so that a mismatch can be read: printable ASCII as it is, the rest
// as \xNN escapes.
std::string Printable(std::string_view bytes);
std::string Printable(std::u16string_view text);
inline std::string Printable(const std::string& bytes)
{
    return Printable(std::string_view(bytes));
}
inline std::string Printable(const std::u16string& text)
{
    return Printable(std::u16string_view(text));
}
inline std::string Printable(const char* text)
{
    return Printable(std::string_view(text));
}
inline std::string Printable(bool value)
{
    return value ? "true" : "false";
}
template <typename T> std::string Printable(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

[[noreturn]] void Fail(const char* file, int line, const std::string& what);

// A line of information in the output, under the running test.
void Note(const std::string& text);

struct Case
{
    std::string name;
    std::function<void()> body;
};

// Adds a test whose cases are made when the run starts, so tables are built then.
void Register(std::function<std::vector<Case>()> cases);

struct Registration
{
    Registration(const char* name, void (*test)())
    {
        Register([name, test] { return std::vector<Case>{{name, test}}; });
    }

    // One case per row of the table, named "test/row"; a row names itself with `name`.
    template <typename Row>
    Registration(const char* name, std::vector<Row> (*table)(), void (*test)(const Row&))
    {
        Register([name, table, test] {
            std::vector<Case> cases;
            for (const Row& row : table())
                cases.push_back({std::string(name) + "/" + row.name, [row, test] { test(row); }});
            return cases;
        });
    }
};

// Runs the selected tests, prints the outcome; 0 when none failed.
int RunAll(int argc, char** argv);

} // namespace minitest

#define MT_TEST(name)                                                                              \
    static void name();                                                                            \
    static const minitest::Registration name##Registration(#name, name);                           \
    static void name()

#define MT_TABLE_TEST(name, Row, table)                                                            \
    static void name(const Row&);                                                                  \
    static const minitest::Registration name##Registration(#name, table, name);                    \
    static void name(const Row& row)

#define MT_CHECK(condition)                                                                        \
    do {                                                                                           \
        if (!(condition))                                                                          \
            minitest::Fail(__FILE__, __LINE__, "check failed: " #condition);                       \
    } while (false)

#define MT_COMPARE(actual, expected)                                                               \
    do {                                                                                           \
        const auto& mtActual = (actual);                                                           \
        const auto& mtExpected = (expected);                                                       \
        if (!(mtActual == mtExpected))                                                             \
            minitest::Fail(__FILE__, __LINE__,                                                     \
                           std::string(#actual " differs from " #expected "\n    actual:   ") +    \
                               minitest::Printable(mtActual) +                                     \
                               "\n    expected: " + minitest::Printable(mtExpected));              \
    } while (false)

#define MT_SKIP(reason)                                                                            \
    throw minitest::Skip                                                                           \
    {                                                                                              \
        reason                                                                                     \
    }
