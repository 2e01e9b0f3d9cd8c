// SPDX-License-Identifier: Apache-2.0
// A small RFC 4180 reader that remembers where every field comes from.
#include "text/csv_rows.h"

#include <algorithm>

#include "text/characters.h"
#include "text/utf8.h"

namespace ozone {
namespace {

// One forward pass: a cursor moves through the viewed text while rows() calls next_row, which
// calls next_field or quoted_field for each field. The ListText must outlive the parser.
class CsvParser {
public:
    CsvParser(const ListText& list, char separator) : list_(list), text_(list.text()), separator_(separator) {
        // The cursor skips the mark, but offsets still count from the start of the whole text, so
        // the list can locate them.
        if (text_.starts_with(byte_order_mark)) at_ = byte_order_mark.size();
    }

    std::vector<CsvRow> rows() {
        std::vector<CsvRow> rows;
        while (at_ < text_.size()) {
            CsvRow row = next_row();
            // ",,," gives four empty fields and is dropped; so is a row of one quoted "" field.
            const bool all_empty = std::all_of(row.begin(), row.end(), [](const CsvField& field) { return field.text.empty(); });
            if (!all_empty) rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    CsvRow next_row() {
        CsvRow row;
        for (;;) {
            row.push_back(next_field());
            // The text may end without a line break. "a," gives two fields, since the field after
            // the last separator is read as empty.
            if (at_ >= text_.size()) return row;
            if (text_[at_] == separator_) {
                ++at_;
                continue;
            }
            // At a CR LF or LF.
            if (text_[at_] == '\r') ++at_;
            // Guards a CR that is the last byte of the text.
            if (at_ < text_.size()) ++at_;
            return row;
        }
    }

    bool at_line_end() const {
        // A lone CR not followed by LF is no line end, so it stays inside an unquoted field.
        if (at_ >= text_.size() || text_[at_] == '\n') return true;
        return text_[at_] == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] == '\n');
    }

    [[noreturn]] void fail(std::size_t offset, const char* problem) const { throw list_.failure_at(offset, problem); }

    // Blanks around a field; a tab separates fields when it is the separator.
    bool is_space(char c) const { return c == ' ' || (c == '\t' && separator_ != '\t'); }

    CsvField next_field() {
        while (at_ < text_.size() && is_space(text_[at_])) ++at_;
        if (at_ < text_.size() && text_[at_] == '"') return quoted_field();
        CsvField field;
        field.offset = at_;
        while (at_ < text_.size() && text_[at_] != separator_ && !at_line_end()) {
            // For example a"b fails at its quote.
            if (text_[at_] == '"') fail(at_, "quote inside an unquoted field");
            ++at_;
        }
        std::size_t end = at_;
        while (end > field.offset && is_space(text_[end - 1])) --end;
        // For an unquoted field the text equals the source, which offset_of relies on.
        field.source = text_.substr(field.offset, end - field.offset);
        field.text = field.source;
        return field;
    }

    CsvField quoted_field() {
        CsvField field;
        field.quoted = true;
        field.offset = at_;
        ++at_;
        for (;;) {
            if (at_ >= text_.size()) fail(field.offset, "quoted field never closes");
            const char c = text_[at_];
            if (c == '"') {
                // A doubled quote gives one quote in the text; the source keeps both.
                if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                    field.text += '"';
                    at_ += 2;
                    continue;
                }
                break;
            }
            // Line breaks inside quotes, CR included, go into the text unchanged.
            field.text += c;
            ++at_;
        }
        field.source = text_.substr(field.offset + 1, at_ - field.offset - 1);
        ++at_;
        while (at_ < text_.size() && is_space(text_[at_])) ++at_;
        // For example "a"b fails at b; blanks after the closing quote are allowed.
        if (at_ < text_.size() && text_[at_] != separator_ && !at_line_end()) fail(at_, "text after a closing quote");
        return field;
    }

    const ListText& list_;
    std::string_view text_;
    char separator_;
    std::size_t at_ = 0;
};

}  // namespace

ListText::ListText(std::string_view text, std::string_view file_name, std::string_view activity, long first_line)
    : text_(text), file_name_(file_name), activity_(activity), first_line_(first_line), line_starts_{0} {
    // Each start is the byte after an LF, after the 0 of the first line; a text ending in LF has a
    // last start equal to its size.
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\n') line_starts_.push_back(i + 1);
    }
}

ListText::Location ListText::locate(std::size_t offset) const {
    // Never begin(), since the first start is 0 and no offset is below it; the start before
    // `after` is the offset's line.
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    std::size_t start = *(after - 1);
    // A byte order mark takes no column.
    if (start == 0 && text_.starts_with(byte_order_mark)) start = std::min(offset, byte_order_mark.size());
    std::size_t end = text_.find('\n', start);
    if (end == std::string_view::npos) end = text_.size();
    if (end > start && text_[end - 1] == '\r') --end;
    // The index of `after` is the 1-based line within the text: with first_line 5, an offset on
    // the text's second line gives 5 - 1 + 2 = 6.
    const long line = first_line_ - 1 + static_cast<long>(after - line_starts_.begin());
    // A line of UTF-8 text is shown as such and counted in characters, else in bytes.
    const bool utf8 = is_valid_utf8(text_.substr(start, end - start));
    const auto column_of = [&](std::size_t at) {
        const std::string_view before = text_.substr(start, at - start);
        return static_cast<std::int64_t>(utf8 ? character_count(before) : before.size()) + 1;
    };
    // A long line is shown from some way before the fault; the rest is cut when shown.
    std::size_t first = start;
    if (offset - start > shown_context) first = offset - shown_context;
    // The window opens shown_context bytes before the offset when the offset lies further in, and
    // spans at most 3 x shown_context bytes.
    std::size_t last = std::min(end, first + 3 * shown_context);
    if (utf8) {
        while (first < offset && !starts_character(text_[first])) ++first;
        while (last > first && last < end && !starts_character(text_[last])) --last;
    }
    const std::string_view shown = text_.substr(first, last - first);
    // The column of the window's first byte lets the shown text be placed against the fault's
    // column.
    return {line, column_of(offset), {file_name_, line, shown, activity_, column_of(first), utf8}};
}

std::shared_ptr<const ListText> ListText::kept() const {
    // The copy keeps line_starts_ and repoints its text and file name views at strings it owns;
    // the starts stay right because the bytes are the same.
    auto copy = std::make_shared<ListText>(*this);
    auto owned = std::make_shared<const Owned>(Owned{std::string(text_), std::string(file_name_)});
    copy->text_ = owned->text;
    copy->file_name_ = owned->file_name;
    copy->owned_ = std::move(owned);
    return copy;
}

std::string_view KeptPlace::file_name() const { return list_->file_name(); }

// Each call locates the place again, scanning its line.
long KeptPlace::line() const { return list_->locate(offset_).line; }

RunFailure KeptPlace::failure(std::string_view problem) const { return list_->failure_at(offset_, problem); }

RunFailure ListText::failure_at(std::size_t offset, std::string_view problem, int status) const {
    const Location at = locate(offset);
    return located_failure(status, at.shown, at.column, problem);
}

RunFailure ListText::number_failure_at(std::size_t offset, FieldError error) const {
    const Location at = locate(offset);
    return field_failure(at.shown, at.column, error);
}

std::size_t CsvField::offset_of(std::size_t index) const {
    if (!quoted) return offset + index;
    std::size_t at = 0;
    // Walks the raw source, where a doubled quote is two bytes: with source a""b, index 2 (the
    // 'b') gives at 3, so the result is offset + 4.
    for (std::size_t i = 0; i < index && at < source.size(); ++i) at += source[at] == '"' ? 2u : 1u;
    return offset + 1 + at;
}

std::vector<CsvRow> parse_csv(const ListText& list, char separator) { return CsvParser(list, separator).rows(); }

char header_separator(std::string_view text) {
    if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    std::size_t tabs = 0;
    bool quoted = false;
    // Only the first line counts, and a quote toggles whether a separator inside it is counted.
    for (const char c : text.substr(0, text.find('\n'))) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    // A semicolon must beat commas and at least equal tabs, and a tab must beat both: "a;b\tc"
    // gives ';', and a line with none gives ','.
    if (semicolons > commas && semicolons >= tabs) return ';';
    if (tabs > commas && tabs > semicolons) return '\t';
    return ',';
}

}  // namespace ozone
