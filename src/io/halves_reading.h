// SPDX-License-Identifier: Apache-2.0
// A large input read in two halves at the same time, the second on a thread of its
// own, with the outcome of one pass: the second half's records count only when the
// first half's reading ends exactly where the second begins, at a record's end (a
// grid file's day, a line), and the second read without a warning or a failure;
// otherwise the first reader goes on through the second half itself, so that the
// records, warnings and failures are those of one pass in file order, with true line
// numbers. The grid files of both programs and the ground master file are read so.
#pragma once

#include <system_error>
#include <thread>

#include "io/system.h"

namespace ozone {

// The five steps of a reading in halves, each the caller's own.
//   read_second(): reads the second half into a store of its own; whether it read
//     without a warning. Runs on the new thread; its failures are dropped, as the first
//     reader meets them again in order.
//   read_first_to_start(): reads the first half; whether it stopped exactly at the
//     second half's start, at a record's end.
//   keep_second(): adds the second half's records to the first's.
//   go_on(): reads on from where the first half stopped, to the end.
//   refused(): called inside the handler of the std::system_error of a thread that
//     cannot start; may rethrow it, or read in one pass.
// Returns whether the second half's days were kept.
template <typename ReadSecond, typename ReadFirst, typename KeepSecond, typename GoOn, typename Refused>
bool read_in_halves(ReadSecond read_second, ReadFirst read_first_to_start, KeepSecond keep_second, GoOn go_on, Refused refused) {
    bool second_clean = false;
    std::thread second_reader;
    try {
        second_reader = sys::start_thread([&] {
            try {
                second_clean = read_second();
            } catch (...) {
                // The first half's reader meets the same fault and reports it in order.
            }
        });
    } catch (const std::system_error&) {
        refused();
        return false;
    }
    bool stopped = false;
    try {
        stopped = read_first_to_start();
    } catch (...) {
        second_reader.join();
        throw;
    }
    second_reader.join();
    if (!stopped) return false;
    if (second_clean) {
        keep_second();
        return true;
    }
    go_on();
    return false;
}

}  // namespace ozone
