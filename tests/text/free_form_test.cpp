// SPDX-License-Identifier: Apache-2.0
// Free-form input of the site: separators, null values, repeats, slash and failures.
#include "text/free_form.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>

#include "io/console_input.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

// A value no read gives, such as a null value or one after a slash, keeps this mark.
constexpr float unset = -1.0f;

struct Outcome {
    std::array<float, 2> values{unset, unset};
    int status = 0;  // the failure's exit status, 0 when the values were read
    std::string diagnostic;
    std::string unread;  // what the reader says was left unread
};

// The input is written to a file and read through a real descriptor under the name "standard
// input", the name the failure checks look for.
Outcome read_two(const std::string& input) {
    testing::TempDir dir;
    dir.write("in", input);
    const int fd = ::open((dir / "in").c_str(), O_RDONLY);
    Outcome outcome;
    try {
        ConsoleInput file(fd, "standard input", "reading the site");
        // read_free_form returns what it reports left unread after the two values.
        outcome.unread = read_free_form(file, outcome.values);
    } catch (const RunFailure& failure) {
        // A RunFailure carries the exit status and the diagnostic text the checks look into.
        outcome.status = failure.status;
        outcome.diagnostic = failure.diagnostic;
    }
    ::close(fd);
    return outcome;
}

TEST(FreeForm, Values) {
    struct Case {
        const char* input;
        float lat;
        float lon;
        const char* why;
    } cases[] = {
        {"52.10,   5.18\n", 52.1f, 5.18f, "the prompt's example"},
        {"52.10 5.18\n", 52.1f, 5.18f, "blanks only"},
        {"52.10\t5.18\n", 52.1f, 5.18f, "tab"},
        {"52.10\n5.18\n", 52.1f, 5.18f, "two lines"},
        {"\n  \n52.10 , 5.18", 52.1f, 5.18f, "lines without values passed over, no final LF"},
        {"52.1,\n5.18\n", 52.1f, 5.18f, "end of line after a comma is no null value"},
        {"52.1\n,5.18\n", 52.1f, 5.18f, "comma opening a later line is the separator"},
        {",5.18\n", unset, 5.18f, "comma before the first value is a null value"},
        {"52.1,,\n", 52.1f, unset, "two commas enclose a null value"},
        {" , , 7\n", unset, unset, "two null values"},
        {"52.1/\n", 52.1f, unset, "slash ends the input"},
        {"52.1/5.18\n", 52.1f, unset, "slash ends the value before it"},
        {"/\n", unset, unset, "slash at once"},
        {"2*52.1\n", 52.1f, 52.1f, "repeat"},
        {"1*,5.18\n", unset, 5.18f, "repeated null value"},
        {"2*\n", unset, unset, "two null values by repeat"},
        {"5*3\n", 3.0f, 3.0f, "repeat beyond the variables"},
        {"52 5 x'\"!\n", 52.0f, 5.0f, "whatever follows the last value is ignored"},
        {"52.1 5.18 \nnot read", 52.1f, 5.18f, "later lines are not read"},
        {"52.1\r\n5.18\r\n", 52.1f, 5.18f, "CR LF"},
        {"5218E-2 -.518D1\n", 52.18f, -5.18f, "exponents"},
    };
    // Covers separators, null values from commas, the slash, repeat counts and exponent letters;
    // "2*52.1" fills both values.
    for (const Case& c : cases) {
        const Outcome outcome = read_two(c.input);
        EXPECT_EQ(outcome.status, 0) << c.why << ": " << outcome.diagnostic;
        EXPECT_EQ(outcome.values[0], c.lat) << c.why;
        EXPECT_EQ(outcome.values[1], c.lon) << c.why;
    }
}

// Numbers after the values read are told, so that the caller can warn of them.
TEST(FreeForm, NumbersLeftUnread) {
    struct Case {
        const char* input;
        const char* unread;
    } cases[] = {
        {"47,80 11,02\n", "11,02"},    {"52.1 5.18 2009\n", "2009"}, {"52.1,5.18, ,7 \r\n", "7"}, {"52.1\n5.18 x1\n", "x1"},
        {"52.1 5.18 ! De Bilt\n", ""}, {"52.1 5.18,\n7\n", ""},      {"52.1/ 7\n", ""},           {"2*52.1 7\n", "7"},
    };
    // A comma separates values, so "47,80 11,02" reads 47 and 80 and leaves "11,02"; nothing is
    // reported after a slash, from a later line, or when the rest begins with '!'.
    for (const Case& c : cases) {
        const Outcome outcome = read_two(c.input);
        EXPECT_EQ(outcome.status, 0) << c.input << outcome.diagnostic;
        EXPECT_EQ(outcome.unread, c.unread) << c.input;
    }
    // Only the first 40 of 100000 unread digits are kept.
    const Outcome long_rest = read_two("52.1 5.18 " + std::string(100000, '7') + "\n");
    EXPECT_EQ(long_rest.unread, std::string(40, '7')) << "only the start of a long rest is kept";
}

TEST(FreeForm, Failures) {
    struct Case {
        const char* input;
        int status;
        const char* marked_line;  // the line and the marker under the column
    } cases[] = {
        {"52.1x 5\n", 4, "  52.1x 5\n      ^\n"},
        {"52.1 '5'\n", 4, "  52.1 '5'\n       ^\n"},
        {"\"52\"\n", 4, "  \"52\"\n  ^\n"},
        {"0*5\n", 4, "  0*5\n  ^\n"},
        {"*5\n", 4, "  *5\n  ^\n"},
        {"52.1 5E\n", 4, "  52.1 5E\n        ^\n"},
        {"1E39 5\n", 8, "  1E39 5\n  ^\n"},
        {"52.1\n", 12, ""},
        {"", 12, ""},
        {",,\n", 0, ""},
    };
    // The marked line is the input indented by two blanks with a caret under the bad column:
    // "52.1x 5" has the x at column 4, so the caret follows 2 + 4 = 6 blanks.
    for (const Case& c : cases) {
        const Outcome outcome = read_two(c.input);
        EXPECT_EQ(outcome.status, c.status) << '"' << c.input << '"';
        // An empty marked_line is found in any diagnostic, so those cases check only the status.
        EXPECT_NE(outcome.diagnostic.find(c.marked_line), std::string::npos) << outcome.diagnostic;
        // Only a failure has to name the source the input came from.
        if (c.status != 0) {
            EXPECT_NE(outcome.diagnostic.find("standard input"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace ozone
