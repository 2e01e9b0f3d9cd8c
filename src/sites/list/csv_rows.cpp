// A small RFC 4180 reader that remembers where every field starts.
#include "sites/list/csv_rows.h"

#include "sites/list/list_failure.h"

namespace ozone {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Walks text_ once with the cursor at_, tracking line_ and line_start_ so that each field and
// failure carries a line and a 1-based byte column. The fields' line_text views point into text_,
// so the text must outlive the rows.
class CsvParser {
public:
    CsvParser(std::string_view text, std::string_view file_name) : text_(text), file_name_(file_name) {
        // A UTF-8 byte order mark is passed over before line_start_ is set, so the first line's
        // columns count from after it.
        if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
        line_start_ = at_;
    }

    // Empty text gives no rows; blank lines are dropped here, after parsing.
    std::vector<CsvRow> rows() {
        std::vector<CsvRow> rows;
        while (at_ < text_.size()) {
            CsvRow row = next_row();
            if (!is_blank_row(row)) rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    // Only one unquoted empty field is blank: a line of "" or of a lone comma is kept as a row.
    static bool is_blank_row(const CsvRow& row) { return row.size() == 1 && !row[0].quoted && row[0].text.empty(); }

    // next_field stops only at a comma, a line end or the text's end, so anything else here is a
    // CR or LF that end_line passes over.
    CsvRow next_row() {
        CsvRow row;
        for (;;) {
            row.push_back(next_field());
            if (at_ >= text_.size()) return row;
            if (text_[at_] == ',') {
                ++at_;
                continue;
            }
            end_line();  // at a CR LF or LF
            return row;
        }
    }

    // Passes over the line end at `at_` and starts the next line.
    void end_line() {
        // A CR that ends the text is passed over alone; the bounds check keeps at_ at the text's
        // size.
        if (text_[at_] == '\r') ++at_;
        if (at_ < text_.size()) ++at_;
        ++line_;
        line_start_ = at_;
    }

    // A lone CR inside the text is no line end and stays part of an unquoted field.
    bool at_line_end() const {
        if (at_ >= text_.size() || text_[at_] == '\n') return true;
        return text_[at_] == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] == '\n');
    }

    std::string_view current_line() const {
        std::size_t end = line_start_;
        while (end < text_.size() && text_[end] != '\n') ++end;
        if (end > line_start_ && text_[end - 1] == '\r') --end;
        return text_.substr(line_start_, end - line_start_);
    }

    // Leading blanks are skipped first, so the column names the field's first visible character: a
    // field at byte offset 4 of its line has column 5.
    CsvField start_field() const { return {"", false, line_, static_cast<int>(at_ - line_start_) + 1, current_line()}; }

    [[noreturn]] void fail(const char* problem) const {
        throw list_failure(file_name_, line_, static_cast<int>(at_ - line_start_) + 1, current_line(), problem);
    }

    CsvField next_field() {
        while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
        CsvField field = start_field();
        if (at_ < text_.size() && text_[at_] == '"') return quoted_field(field);
        const std::size_t begin = at_;
        while (at_ < text_.size() && text_[at_] != ',' && !at_line_end()) {
            if (text_[at_] == '"') fail("quote inside an unquoted field");
            ++at_;
        }
        field.text = trimmed(text_.substr(begin, at_ - begin));
        return field;
    }

    // The opening place is kept so that a quote that never closes is reported where it opened, not
    // at the text's end. The field keeps its opening line and column even after line breaks inside
    // it.
    CsvField quoted_field(CsvField field) {
        field.quoted = true;
        const long opened_line = line_;
        const std::size_t opened_start = line_start_;
        const std::size_t opened_at = at_;
        ++at_;
        for (;;) {
            if (at_ >= text_.size()) {
                line_ = opened_line;
                line_start_ = opened_start;
                at_ = opened_at;
                fail("quoted field never closes");
            }
            const char c = text_[at_];
            if (c == '"') {
                if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                    field.text += '"';
                    at_ += 2;
                    continue;
                }
                ++at_;
                break;
            }
            // A CR before this LF was already added as a plain character, so a CR LF inside quotes
            // stays in the text whole.
            if (c == '\n') {
                field.text += c;
                end_line();
                continue;
            }
            field.text += c;
            ++at_;
        }
        while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
        // After the closing quote only blanks may come before a comma or the line's end, so "a"b
        // fails here.
        if (at_ < text_.size() && text_[at_] != ',' && !at_line_end()) fail("text after a closing quote");
        return field;
    }

    std::string_view text_;
    std::string_view file_name_;
    std::size_t at_ = 0;
    std::size_t line_start_ = 0;
    long line_ = 1;
};

}  // namespace

std::vector<CsvRow> parse_csv(std::string_view text, std::string_view file_name) { return CsvParser(text, file_name).rows(); }

}  // namespace ozone
