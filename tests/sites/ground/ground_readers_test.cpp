// SPDX-License-Identifier: Apache-2.0
// The three ground formats: well-formed records give the station, the date as
// written, the amount and the observation; malformed ones are refused at their
// line and column.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sites/ground/extended_csv.h"
#include "sites/ground/ground_file.h"
#include "sites/ground/master_file.h"
#include "sites/ground/plain_ground_csv.h"
#include "support/system_failures.h"
#include "support/temp_dir.h"
#include "text/failure.h"

namespace ozone {
namespace {

// A record as text, for comparing tables of them.
std::string shown(const GroundRecord& record) {
    // Builds one line per record so that whole tables of records can be compared as strings. The
    // station is its name when by_name is set, otherwise its code if non-empty, otherwise its
    // number. A "/" and the GAW code follow only when that code is non-empty. The month and day
    // are streamed as integers with no zero padding. Observations other than the three named ones
    // show as "?". For example, number 7, 1965-12-02, 283, direct sun gives "7 1965-12-2 283 DS".
    std::ostringstream text;
    text << (record.by_name                 ? std::string(record.station_name)
             : !record.station_code.empty() ? std::string(record.station_code)
                                            : std::to_string(record.station_number))
         << (record.gaw_code.empty() ? "" : "/" + std::string(record.gaw_code)) << " " << record.year << "-" << record.month << "-" << record.day
         << " " << record.o3 << " "
         << (record.observation == Observation::direct_sun   ? "DS"
             : record.observation == Observation::zenith_sky ? "ZS"
             : record.observation == Observation::other      ? "other"
                                                             : "?");
    return text.str();
}

// Holds what one reading produced. The records are those handed on before any failure, so a failed
// reading can still hold some. A status of 0 with an empty diagnostic means no RunFailure was
// thrown.
struct Outcome {
    std::vector<std::string> records;
    int status = 0;
    std::string diagnostic;
};

// `read` gets a callback that appends each record, in the order it is handed on. Only RunFailure
// is caught, so any other exception still reaches the test and fails it there.
template <typename Read>
Outcome outcome_of(Read read) {
    Outcome outcome;
    try {
        read([&](const GroundRecord& record) { outcome.records.push_back(shown(record)); });
    } catch (const RunFailure& failure) {
        outcome.status = failure.status;
        outcome.diagnostic = failure.diagnostic;
    }
    return outcome;
}

// Lines of `text` to a line reader, as the file reader hands them.
template <typename Reader>
void feed(Reader& reader, const std::string& text) {
    // Lines are split at '\n', and one trailing '\r' is dropped, so CR LF text reaches the reader
    // as plain lines. The count starts at 1 and includes blank lines, so the line numbers in
    // diagnostics match the text. getline yields no extra empty line after a final '\n'.
    std::istringstream lines(text);
    long number = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        reader.take_line(line, ++number);
    }
}

// The master reader is const and gets no finish() call, so each line is taken on its own.
Outcome master(const std::string& text) {
    return outcome_of([&](const TakeGroundRecord& take) {
        const MasterFileReader reader("master.txt", take);
        feed(reader, text);
    });
}

Outcome extended(const std::string& text) {
    return outcome_of([&](const TakeGroundRecord& take) {
        ExtendedCsvReader reader("station.csv", take);
        feed(reader, text);
    });
}

// Of the three helpers, only the plain CSV reader gets finish() after its last line. A RunFailure
// from finish() lands in the Outcome like one from take_line.
Outcome plain(const std::string& text) {
    return outcome_of([&](const TakeGroundRecord& take) {
        PlainGroundCsvReader reader("ground.csv", take);
        feed(reader, text);
        reader.finish();
    });
}

// A null `place` marks a well-formed text, and then `records` is compared. Otherwise `records` is
// ignored, and `place` and `saying` need only appear somewhere in the diagnostic.
struct Case {
    const char* text;
    std::vector<std::string> records;  // when well-formed
    const char* place = nullptr;       // ", line L, column C" of the fault
    const char* saying = nullptr;
};

// `form` only labels the failure messages. Every malformed case must end with status 4, which is
// what each reader's refusal of a record is expected to give.
void check(const char* form, Outcome (*read)(const std::string&), const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Outcome outcome = read(c.text);
        if (c.place == nullptr) {
            EXPECT_EQ(outcome.status, 0) << form << ": " << c.text << "\n" << outcome.diagnostic;
            EXPECT_EQ(outcome.records, c.records) << form << ": " << c.text;
        } else {
            EXPECT_EQ(outcome.status, 4) << form << ": " << c.text;
            EXPECT_NE(outcome.diagnostic.find(c.place), std::string::npos) << form << ": " << c.text << "\n" << outcome.diagnostic;
            EXPECT_NE(outcome.diagnostic.find(c.saying), std::string::npos) << form << ": " << c.text << "\n" << outcome.diagnostic;
        }
    }
}

TEST(GroundReaders, MasterFile) {
    // The cases expect the following layout. Station digits come first, then YYYYMMDD from column
    // 4, with the month at column 8 and the day at column 10. Column 17 holds '0' for direct sun,
    // '2' for other, and a blank for unknown. The amount is right-aligned up to column 20, and
    // columns 25-29 must be digits. Only blanks may follow column 29. A line cut short after the
    // date gives amount 0 and an unknown observation.
    check("master", master,
          {
              {"00719651202  0500283    45706\n", {"7 1965-12-2 283 DS"}},
              {"00719651202  0502283    45706\r\n\n07819990101     9 95    3  85\n", {"7 1965-12-2 283 other", "78 1999-1-1 95 other"}},
              {"00719651202  050 283    45706\n", {"7 1965-12-2 283 ?"}},
              {"00719651202  0500000    45706\n", {"7 1965-12-2 0 DS"}},
              {"00719651202  0500283    45706    \n", {"7 1965-12-2 283 DS"}},
              {"0071965120  0500283    45706\n", {}, "master.txt, line 1, column 11", "invalid character ' '"},
              // Trailing blanks stripped by an editor read as there; a negative
              // value is no measurement, counted as one, not a fault.
              {"00719651202  0500283\n00719651203\n", {"7 1965-12-2 283 DS", "7 1965-12-3 0 ?"}},
              {"00719651202  0500 -1    45706\n00719651203  0500-28\n", {"7 1965-12-2 -1 DS", "7 1965-12-3 -28 DS"}},
              {"00719651202  0500  -    45706\n", {}, "line 1, column 20", "invalid character '-'"},
              {"00719651202  05002-3    45706\n", {}, "line 1, column 19", "invalid character '-'"},
              {"0071965120\n", {}, "line 1, column 11", "invalid character ' '"},
              {"00719651202  0500283    45706x\n", {}, "line 1, column 30", "text after column 29"},
              {"00719651302  0500283    45706\n", {}, "line 1, column 8", "no month 13"},
              {"00719651200  0500283    45706\n", {}, "line 1, column 10", "no day 0"},
              {"0x719651202  0500283    45706\n", {}, "line 1, column 2", "invalid character 'x'"},
              {"0/719651202  0500283    45706\n", {}, "line 1, column 2", "invalid character '/'"},
              {"00719651202  0500283    457:6\n", {}, "line 1, column 28", "invalid character ':'"},
              {"00719651202  05028 3    45706\n", {}, "line 1, column 19", "invalid character ' '"},
              {"   19651202  0500283    45706\n", {}, "line 1, column 1", "no station"},
              {"00719651202 1 500283    45706\n", {"7 1965-12-2 283 DS"}},
              {"00719651202  0500283    457 6\n", {}, "line 1, column 28", "invalid character ' '"},
              {"00719651202\t 0500283    45706\n", {}, "line 1, column 12", "invalid character"},
              {"00719651202  0500283   \x80"
               "45706\n",
               {},
               "line 1, column 24",
               "invalid character"},
          });
}

TEST(GroundReaders, ExtendedCsv) {
    const std::string head =
        "#CONTENT\nClass,Category,Level,Form\nWOUDC,TotalOzone,1.0,1\n#PLATFORM\nType,ID,Name,Country,GAW_ID\nSTN,007,Kagoshima,JPN,\n";
    // ObsCode DS and ZS map to their kinds and any other code to "other". With no ObsCode column
    // the kind is "?", and an empty ColumnO3 reads as 0. A later #PLATFORM replaces the station
    // for the tables after it, as the last case shows.
    check("extended", extended,
          {
              {(head + "#DAILY\nDate,WLCode,ObsCode,ColumnO3,StdDevO3\n1965-12-02,,DS,283,\n1965-12-03,,ZS,290.5,* a comment\n1965-12-04,,FM,291,\n")
                   .c_str(),
               {"7 1965-12-2 283 DS", "7 1965-12-3 290.5 ZS", "7 1965-12-4 291 other"}},
              {(head +
                "#TIMESTAMP\nUTCOffset,Date,Time\n+09:00:00,1965-12-31,\n#DAILY\nDate,ColumnO3\n1965-12-02,283\n#DAILY\nDate,ColumnO3\n1966-01-01,\n")
                   .c_str(),
               {"7 1965-12-2 283 ?", "7 1966-1-1 0 ?"}},
              {"#DAILY\nDate,ColumnO3\n1965-12-02,283\n", {}, "station.csv, line 3, column 1", "a #DAILY record before any #PLATFORM"},
              {(head + "#DAILY\nDate,WLCode\n").c_str(), {}, "line 8, column 1", "the table's fields hold no 'ColumnO3'"},
              {(head + "#DAILY\nDate,ColumnO3\n1965/12/02,283\n").c_str(), {}, "line 9, column 5", "a date that is not YYYY-MM-DD"},
              {(head + "#DAILY\nDate,ColumnO3\n1965-12-02,28x\n").c_str(), {}, "line 9, column 14", "invalid character 'x'"},
              {(head + "#DAILY\nDate,ColumnO3\n1965-12-02\n").c_str(), {}, "line 9, column 11", "too few for the table's fields"},
              {"#PLATFORM\nType,ID\nSTN, \n", {}, "line 3, column 5", "no station id"},
              // A station links by its ID, a number or a code, and by its GAW_ID.
              {"#PLATFORM\nType,ID,GAW_ID\nSTN,053,UCC\n#DAILY\nDate,ColumnO3\n2005-01-02,300\n#PLATFORM\nType,ID\nSTN,ucc\n#DAILY\n"
               "Date,ColumnO3\n2005-01-03,301\n",
               {"53/UCC 2005-1-2 300 ?", "ucc 2005-1-3 301 ?"}},
          });
}

TEST(GroundReaders, PlainCsv) {
    // A numeric id loses its leading zeros: 007 gives 7 and 06260 gives 6260. A non-numeric id
    // such as UCC stays a code, and a name column makes the record named by its station's name.
    check("plain", plain,
          {
              {"id,date,o3\n7,1965-12-03,\"290,5\"\n", {}, "ground.csv, line 2, column 18", "invalid character ','"},
              {"id,date,o3\n007,1965-12-02,283\n7,1965-12-03,290.5\n", {"7 1965-12-2 283 ?", "7 1965-12-3 290.5 ?"}},
              {"Date,O3,Name,Note\n2001-02-03,301.5,De Bilt,x\n", {"De Bilt 2001-2-3 301.5 ?"}},
              {"id,date,o3\n7,2001-02-03,\n", {"7 2001-2-3 0 ?"}},
              {"station,day,value\n", {}, "ground.csv, line 1, column 1", "the header needs the columns id"},
              // The site list's rules: headers in any case and with units, ';' or a
              // tab with decimal commas, dates in three forms.
              {"Station ID;Date;Total ozone (DU)\n53;2005-01-02;300,5\n", {"53 2005-1-2 300.5 ?"}},
              {"wmo_id\tDATE\tColumnO3\n06260\t20050102\t301\n", {"6260 2005-1-2 301 ?"}},
              {"Station_Name,Date,O3\nDe Bilt,02.01.2005,302\n", {"De Bilt 2005-1-2 302 ?"}},
              {"id,date,o3\n7,2005/01/02,300\n", {}, "line 2, column 3", "a date that is not YYYY-MM-DD, YYYYMMDD or DD.MM.YYYY"},
              {"id,date,o3\n7,02.13.2005,300\n", {}, "line 2, column 6", "no month 13"},
              {"id,date,o3\n7,31.04.2005,300\n", {}, "line 2, column 3", "no day 31 in April 2005"},
              {"id,date,o3\n7,20050431,300\n", {}, "line 2, column 9", "no day 31 in April 2005"},
              {"id,date,o3\n7,2001-13-03,300\n", {}, "line 2, column 8", "no month 13"},
              {"id,date,o3\n7,2001-12-03\n", {}, "line 2, column 13", "the row has no o3 value"},
              {"id,date,o3\nUCC,2001-12-03,300\n", {"UCC 2001-12-3 300 ?"}},
              {"id,date,o3\n ,2001-12-03,300\n", {}, "line 2, column 2", "no station id"},
          });
}

// A date that is not a day of the calendar is a fault at its day in every form,
// never moved to the next month; a leap day is a date.
TEST(GroundReaders, DatesThatAreNotInTheCalendar) {
    const std::string head = "#PLATFORM\nType,ID\nSTN,007\n#DAILY\nDate,ColumnO3\n";
    const struct {
        std::string date;
        const char* saying;  // nothing for a real date
    } dates[] = {
        {"2003-02-29", "no day 29 in February 2003"},
        {"2004-02-30", "no day 30 in February 2004"},
        {"2004-04-31", "no day 31 in April 2004"},
        {"2004-02-29", nullptr},
    };
    for (const auto& d : dates) {
        // Drops the dashes so the master form gets YYYYMMDD: "2004-02-29" gives "20040229".
        const std::string digits = d.date.substr(0, 4) + d.date.substr(5, 2) + d.date.substr(8, 2);
        // stoi strips the zero padding, as shown() does: "2004-02-29" gives "7 2004-2-29 283 ".
        const std::string record = "7 " + d.date.substr(0, 4) + "-" + std::to_string(std::stoi(d.date.substr(5, 2))) + "-" +
                                   std::to_string(std::stoi(d.date.substr(8, 2))) + " 283 ";
        // For a real date, place stays null, so check expects success and the record instead of a
        // fault.
        const bool real = d.saying == nullptr;
        check("master", master,
              {{("007" + digits + "  0500283    45706\n").c_str(), {record + "DS"}, real ? nullptr : "line 1, column 10", d.saying}});
        check("extended", extended, {{(head + d.date + ",283\n").c_str(), {record + "?"}, real ? nullptr : "line 6, column 9", d.saying}});
        check("plain", plain, {{("id,date,o3\n7," + d.date + ",283\n").c_str(), {record + "?"}, real ? nullptr : "line 2, column 11", d.saying}});
    }
}

// A file's form is told by its content.
TEST(GroundReaders, FormsToldApart) {
    // The master test sees only one line, and a letter among the date digits is enough to reject
    // it.
    EXPECT_TRUE(looks_like_master_record("00719651202  0500283    45706"));
    EXPECT_FALSE(looks_like_master_record("id,date,o3"));
    EXPECT_FALSE(looks_like_master_record("0071965120x  0500283    45706"));
    EXPECT_TRUE(looks_like_plain_ground_csv("ID,Date,O3\n7,2001-01-01,300\n"));
    EXPECT_TRUE(looks_like_plain_ground_csv("name,date,o3"));
    EXPECT_FALSE(looks_like_plain_ground_csv("#PLATFORM\n"));
}

// A file's form is told by its first line with more than blanks, a byte order mark
// and the extended CSV's comments, from the bytes read once: a pipe is read as a
// file is. Comments before anything but an extended CSV's first table are a fault.
TEST(GroundReaders, FormsToldAfterCommentsAndMarksFromOneReading) {
    const std::string extended_body =
        "#CONTENT\nClass,Category\nWOUDC,TotalOzone\n#PLATFORM\nType,ID\nSTN,053\n#DAILY\nDate,ColumnO3\n2005-01-02,300\n";
    // A comment line before a master record is refused rather than skipped. Comments are allowed
    // only ahead of an extended CSV.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> records;
        const char* saying = nullptr;
    } cases[] = {
        {"extended CSV after comments", "* station software 2.1\n\n*\n" + extended_body, {"53 2005-1-2 300 ?"}},
        {"extended CSV after a byte order mark", "\xEF\xBB\xBF" + extended_body, {"53 2005-1-2 300 ?"}},
        {"extended CSV after a mark and a comment", "\xEF\xBB\xBF* comment\n" + extended_body, {"53 2005-1-2 300 ?"}},
        {"plain CSV after a mark", "\xEF\xBB\xBFid,date,o3\n53,2005-01-02,300\n", {"53 2005-1-2 300 ?"}},
        {"master file after blank lines", "\n\n05320050102  0500300    45706\n", {"53 2005-1-2 300 DS"}},
        {"master file after a comment", "* comment\n05320050102  0500300    45706\n", {}, "a comment line (*) in"},
    };
    const testing::TempDir folder;
    for (const auto& c : cases) {
        // Each case is read from a regular file and then from a pipe, named through /dev/fd, to
        // show the form is told from one pass over the bytes.
        for (const bool piped : {false, true}) {
            std::string path = (folder / "ground.txt").string();
            testing::write_file(path, c.text);
            int ends[2] = {-1, -1};
            if (piped) {
                // The whole text is written before anything reads it, so it must fit in the pipe's
                // buffer. The texts here are a few hundred bytes at most.
                ASSERT_EQ(::pipe(ends), 0);
                ASSERT_EQ(::write(ends[1], c.text.data(), c.text.size()), static_cast<ssize_t>(c.text.size()));
                ::close(ends[1]);
                path = "/dev/fd/" + std::to_string(ends[0]);
            }
            const Outcome outcome = outcome_of([&](const TakeGroundRecord& take) { read_ground_file(path, take); });
            // outcome_of catches the RunFailure, so the read end is closed on failure as well.
            if (piped) ::close(ends[0]);
            const std::string what = std::string(c.what) + (piped ? ", from a pipe" : "");
            EXPECT_EQ(outcome.records, c.records) << what;
            if (c.saying == nullptr) {
                EXPECT_EQ(outcome.status, 0) << what << ": " << outcome.diagnostic;
            } else {
                EXPECT_EQ(outcome.status, 4) << what;
                EXPECT_NE(outcome.diagnostic.find(c.saying), std::string::npos) << what << ": " << outcome.diagnostic;
            }
        }
    }
}

// A master file of `count` records of station 7, one a day from 1950 on, with the
// records at the lines in `faulty` (1-based) given a letter in their station.
std::string master_file(long count, const std::vector<long>& faulty = {}) {
    std::string text;
    for (long line = 1; line <= count; ++line) {
        const long year = 1950 + (line - 1) / 365;
        const long day = (line - 1) % 365;
        char record[64];
        // The result is 30 characters plus NUL, which fits in 64 bytes. 200 + line%300 stays
        // within 200-499, so the three amount columns are always filled.
        std::snprintf(record, sizeof record, "007%04ld%02ld%02ld  0500%03ld    45706\n", year, day / 28 % 12 + 1, day % 28 + 1, 200 + line % 300);
        // A letter in column 2 makes the station invalid, so the fault is expected at "column 2"
        // of that line.
        if (std::find(faulty.begin(), faulty.end(), line) != faulty.end()) record[1] = 'x';
        text += record;
    }
    return text;
}

// A large master file is read by two readers at once: together they hand on every
// record once, in the file's order, and a fault in the second half is reported at
// its true line, after any fault in the first; without a second thread one reader
// reads it all.
TEST(GroundReaders, LargeMasterFileInHalves) {
    const testing::TempDir folder;
    constexpr long records = 300000;  // 9 MB
    struct HalvesCase {
        std::vector<long> faulty;
        bool halves_stand;
        const char* place;
    };
    const HalvesCase cases[] = {
        {{}, true, nullptr},
        {{250000}, false, "line 250000, column 2"},
        {{1000, 250000}, false, "line 1000, column 2"},
        {{records}, false, "line 300000, column 2"},
    };
    for (const HalvesCase& c : cases) {
        const std::string path = (folder / "master.txt").string();
        testing::write_file(path, master_file(records, c.faulty));
        std::vector<std::string> first;
        std::vector<std::string> second;
        const TakeGroundRecord take_first = [&](const GroundRecord& record) { first.push_back(shown(record)); };
        const TakeGroundRecord take_second = [&](const GroundRecord& record) { second.push_back(shown(record)); };
        try {
            // The EXPECTs sit inside the try, so a thrown fault skips them and the catch checks
            // its place instead.
            EXPECT_EQ(read_ground_file(path, take_first, &take_second), c.halves_stand);
            EXPECT_EQ(c.place, nullptr) << "no fault reported";
        } catch (const RunFailure& failure) {
            ASSERT_NE(c.place, nullptr) << failure.diagnostic;
            EXPECT_EQ(failure.status, 4);
            EXPECT_NE(failure.diagnostic.find(c.place), std::string::npos) << failure.diagnostic;
            // After a fault, the records handed on are partial, so there is no comparison.
            continue;
        }
        EXPECT_GT(first.size(), 0u);
        EXPECT_GT(second.size(), 0u);
        // The first reader's records followed by the second's must equal one reader's records in
        // order. This holds only if the first half is the file's beginning and no record is split
        // between the halves or handed on twice.
        first.insert(first.end(), second.begin(), second.end());
        std::vector<std::string> one_reader;
        // Without a second callback, the file is read by one reader, and this serves as the
        // reference order.
        read_ground_file(path, [&](const GroundRecord& record) { one_reader.push_back(shown(record)); });
        EXPECT_EQ(one_reader.size(), static_cast<std::size_t>(records));
        EXPECT_EQ(first, one_reader);
    }
    // Without a second thread, one reader reads it all.
    const std::string path = (folder / "master.txt").string();
    testing::write_file(path, master_file(records, {}));
    long first = 0;
    long second = 0;
    const TakeGroundRecord take_second = [&](const GroundRecord&) { ++second; };
    // While `failures` is alive, the first thread creation fails with EAGAIN. The read must then
    // fall back to one reader, return false, and never call take_second.
    const testing::SystemFailures failures({{sys::Call::thread, 1, EAGAIN}});
    EXPECT_FALSE(read_ground_file(
        path, [&](const GroundRecord&) { ++first; }, &take_second));
    EXPECT_EQ(first, records);
    EXPECT_EQ(second, 0);
}

// A line is read whole or refused: a CR that ends no line is a fault at its column
// (it would cut the line, and a CR-only file would give its first record only), and
// a line longer than the reader keeps is refused, never cut.
TEST(GroundReaders, LinesNeverCutNorEndedByALoneCarriageReturn) {
    // The record is 29 columns long, so a character right after it is at column 30. With 1000
    // blanks after it, the "J" lands at column 1030. 1048577 is the first column past the 1048576
    // characters the reader keeps.
    const std::string record = "05319870302  0500300    45706";
    const struct {
        const char* why;
        std::string text;
        std::size_t records;
        const char* place = nullptr;
        const char* saying = nullptr;
    } cases[] = {
        {"CR LF line ends", record + "\r\n" + record + "\r\n", 2},
        {"a CR before the end of the file", record + "\n" + record + "\r", 2},
        {"CR-only line ends", record + "\r" + record + "\r" + record + "\r", 0, "line 1, column 30", "a carriage return inside a line"},
        {"a CR inside a value", "#PLATFORM\nType,ID\nSTN,053\n#DAILY\nDate,ColumnO3\n2005-01-02,3\r04\n", 0, "line 6, column 13",
         "a carriage return inside a line"},
        {"1000 blanks and more", record + std::string(1000, ' ') + "JUNK\n", 0, "line 1, column 1030", "text after column 29"},
        {"more than the reader keeps", record + std::string(1100000, ' ') + "JUNK\n", 0, "line 1, column 1048577",
         "a line longer than 1048576 characters"},
    };
    const testing::TempDir folder;
    for (const auto& c : cases) {
        const std::string path = (folder / "ground.txt").string();
        testing::write_file(path, c.text);
        const Outcome outcome = outcome_of([&](const TakeGroundRecord& take) { read_ground_file(path, take); });
        EXPECT_EQ(outcome.records.size(), c.records) << c.why;
        if (c.place == nullptr) {
            EXPECT_EQ(outcome.status, 0) << c.why << ": " << outcome.diagnostic;
            continue;
        }
        EXPECT_EQ(outcome.status, 4) << c.why;
        EXPECT_NE(outcome.diagnostic.find(c.place), std::string::npos) << c.why << ": " << outcome.diagnostic;
        EXPECT_NE(outcome.diagnostic.find(c.saying), std::string::npos) << c.why << ": " << outcome.diagnostic;
        // The diagnostic stays short even for a line over 1 MB, so only a part of the line is
        // quoted.
        EXPECT_LT(outcome.diagnostic.size(), 1000u) << c.why << ": the part of a long line around its fault";
    }
}

// A ground file that another program shortens while it is read fails the run, in
// every form, and in both halves of a large master file; the values past the cut
// would be missing without a word.
TEST(GroundReaders, ShortenedWhileReadFailsTheRun) {
    const testing::TempDir folder;
    const struct {
        const char* form;
        std::string text;
        bool in_halves;
        // cut_at is the size the file is given in the middle of the read. 3,000,000 is the end of
        // record 100,000, since each record is 30 bytes. 3,000,007 falls inside the next record.
        std::size_t cut_at;
    } cases[] = {
        {"master file", master_file(1000), false, 10000},
        {"master file in halves", master_file(300000), true, 3'000'000},
        {"master file in halves, cut through a record", master_file(300000), true, 3'000'007},
        {"extended CSV", "#PLATFORM\nType,ID\nSTN,007\n#DAILY\nDate,ColumnO3\n" + std::string(50000, '\n') + "1965-12-02,283\n", false, 100},
        {"plain CSV", "id,date,o3\n7,1965-12-02,283\n" + std::string(50000, '\n'), false, 100},
    };
    for (const auto& c : cases) {
        const std::string path = (folder / "ground.txt").string();
        testing::write_file(path, c.text);
        bool cut = false;
        // std::exchange returns false only on the first call, so the file is shortened once
        // however many records follow.
        const TakeGroundRecord take = [&](const GroundRecord&) {
            if (!std::exchange(cut, true)) std::filesystem::resize_file(path, c.cut_at);
        };
        const TakeGroundRecord take_second = [](const GroundRecord&) {};
        try {
            // The second callback is given only in the halved cases, so the other cases are read
            // by one reader.
            read_ground_file(path, take, c.in_halves ? &take_second : nullptr);
            // Reaching this line means the shortened file was read without a failure, which every
            // case must refuse.
            ADD_FAILURE() << c.form << ": read as if whole";
        } catch (const RunFailure& failure) {
            // Being shortened during the read gives status 12, which is distinct from the status 4
            // of a malformed record.
            EXPECT_EQ(failure.status, 12) << c.form;
            EXPECT_NE(failure.diagnostic.find("cannot read " + path + ": another program shortened it"), std::string::npos)
                << c.form << ": " << failure.diagnostic;
        }
    }
}

}  // namespace
}  // namespace ozone
