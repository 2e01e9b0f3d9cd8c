// SPDX-License-Identifier: Apache-2.0
// Free-form input: separators, null values, repeat counts and the slash.
#include "text/free_form.h"

#include <string>

#include "text/characters.h"
#include "text/field_parse.h"

namespace ozone {
namespace {

bool is_separator(int c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

// How much of the unread rest of a line a warning shows.
constexpr std::size_t shown_unread = 40;

class FreeFormReader {
public:
    FreeFormReader(LineBytes& input, std::span<float> variables) : input_(input), variables_(variables) {}

    std::string read() {
        std::string unread;
        while (!all_handled()) {
            if (!input_.start_line()) throw input_.ended();
            if (read_line() == Outcome::slash) {
                input_.finish_line();
                return unread;
            }
        }
        // Whatever follows the last value used on its line is ignored; its start is
        // kept when it holds a number, so that the caller can say what was not read.
        bool holds_digit = false;
        for (int c = input_.peek(); c >= 0; c = input_.peek()) {
            holds_digit = holds_digit || is_digit(static_cast<char>(c));
            if (unread.size() < shown_unread && (!unread.empty() || !is_separator(c))) unread += static_cast<char>(c);
            input_.advance();
        }
        input_.finish_line();
        if (!holds_digit) unread.clear();
        return std::string(trimmed(unread));
    }

private:
    enum class Outcome { line_done, slash };

    bool all_handled() const { return next_ >= variables_.size(); }

    [[noreturn]] void fail(std::int64_t column, FieldError error) { input_.fail(column, error); }

    Outcome read_line() {
        while (!all_handled()) {
            const int c = input_.peek();
            if (c < 0) break;
            if (c == ' ' || c == '\t') {
                input_.advance();
            } else if (c == ',') {
                // A comma closes the value before it; with no value since the last
                // comma (or since the start) it stands for a null value. An end of
                // line does not close a value, so ",5.18" on the next line after
                // "52.1" is that value's separator.
                if (comma_means_null_) ++next_;
                comma_means_null_ = true;
                input_.advance();
            } else if (c == '/') {
                return Outcome::slash;
            } else if (c == '\'' || c == '"') {
                fail(input_.column(), FieldError::quote);
            } else {
                take_item();
                comma_means_null_ = false;
            }
        }
        return Outcome::line_done;
    }

    // One item: a value v, r*v, or r*; only the item itself is kept in memory.
    void take_item() {
        const std::int64_t first_column = input_.column();
        item_.clear();
        for (int c = input_.peek(); c >= 0 && !is_separator(c); c = input_.peek()) {
            item_ += static_cast<char>(c);
            input_.advance();
        }
        const std::size_t star = item_.find('*');
        if (star == std::string::npos) {
            assign(1, read_value(first_column, 0));
            return;
        }
        std::size_t count = 0;
        for (std::size_t k = 0; k < star; ++k) {
            if (!is_digit(item_[k])) fail(first_column + static_cast<std::int64_t>(k), FieldError::invalid_character);
            count = std::min<std::size_t>(variables_.size(), count * 10 + static_cast<std::size_t>(item_[k] - '0'));
        }
        if (star == 0) fail(first_column, FieldError::invalid_character);
        if (count == 0) fail(first_column, FieldError::zero_repeat_count);
        if (star + 1 == item_.size()) {
            next_ += count;  // null values
        } else {
            assign(count, read_value(first_column, star + 1));
        }
    }

    // The value that begins at `offset` in the item, which begins at `first_column`.
    float read_value(std::int64_t first_column, std::size_t offset) {
        const FixedFieldValue read = parse_fixed_field(std::string_view(item_).substr(offset), 0);
        if (read.problem.error != FieldError::none) {
            fail(first_column + static_cast<std::int64_t>(offset) + read.problem.offset, read.problem.error);
        }
        return read.value;
    }

    void assign(std::size_t count, float value) {
        for (std::size_t k = 0; k < count && !all_handled(); ++k) variables_[next_++] = value;
    }

    LineBytes& input_;
    std::span<float> variables_;
    std::string item_;
    std::size_t next_ = 0;          // the next variable to handle
    bool comma_means_null_ = true;  // no value since the start or since the last comma
};

}  // namespace

std::string read_free_form(LineBytes& input, std::span<float> variables) { return FreeFormReader(input, variables).read(); }

}  // namespace ozone
