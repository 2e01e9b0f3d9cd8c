// SPDX-License-Identifier: Apache-2.0
// The pending outputs alone: names the file system takes for one file, and a commit
// that puts every earlier output back when a rename fails, each failure of the system
// injected through the seam.
#include "sites/commit/pending_outputs.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "support/system_failures.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

namespace fs = std::filesystem;
using testing::InjectedFailure;
using testing::SystemFailures;
using testing::TempDir;

// Every entry of `folder`, hidden ones included.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// On a file system that folds letter case, "A.txt" and "a.txt" are one file; here the
// same name twice stands for it.
TEST(PendingOutputs, NamesThatAreOneFileAreFoundAtTheReservation) {
    TempDir dir;
    PendingOutputs outputs;
    std::pair<std::size_t, std::size_t> clash{9, 9};
    EXPECT_THROW(outputs.add_folder((dir / "out").string(), {"a.txt", "b.txt", "a.txt"},
                                    [&](std::size_t first, std::size_t again) {
                                        clash = {first, again};
                                        return RunFailure{4, "same"};
                                    }),
                 RunFailure);
    EXPECT_EQ(clash, (std::pair<std::size_t, std::size_t>{0, 2}));
    outputs.discard();
    EXPECT_FALSE(fs::exists(dir / "out")) << "the folder the run made is gone again";
}

// Earlier outputs out/a.txt, out/b.txt and x.csv, each replaced by a new one, reserved
// and written; returns the temporary folder.
std::string replace_three_outputs(const TempDir& dir, PendingOutputs& outputs) {
    dir.fill({{"out/", ""}, {"out/a.txt", "old a"}, {"out/b.txt", "old b"}, {"x.csv", "old x"}});
    const std::string temporary = outputs.add_folder((dir / "out").string(), {"a.txt", "b.txt"}, nullptr);
    const PendingFile& csv = outputs.add_file((dir / "x.csv").string());
    testing::write_file(fs::path(temporary) / "a.txt", "new a");
    testing::write_file(fs::path(temporary) / "b.txt", "new b");
    EXPECT_EQ(::write(csv.fd, "new x", 5), 5);
    return temporary;
}

TEST(PendingOutputs, CommitPutsEveryOutputInPlaceOrNone) {
    TempDir dir;
    {
        PendingOutputs outputs;
        const std::string temporary = replace_three_outputs(dir, outputs);
        // b.txt was removed from the temporary folder: its rename fails.
        fs::remove(fs::path(temporary) / "b.txt");
        EXPECT_THROW(outputs.commit(), RunFailure);
        outputs.discard();
    }
    EXPECT_EQ(dir.read("out/a.txt"), "old a");
    EXPECT_EQ(dir.read("out/b.txt"), "old b");
    EXPECT_EQ(dir.read("x.csv"), "old x");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    PendingOutputs outputs;
    const std::string temporary = outputs.add_folder((dir / "out").string(), {"a.txt"}, nullptr);
    testing::write_file(fs::path(temporary) / "a.txt", "new a");
    outputs.commit();
    EXPECT_TRUE(outputs.discard()) << "committed";
    EXPECT_EQ(dir.read("out/a.txt"), "new a");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
}

// Three outputs that replace earlier ones: the folder's a.txt and b.txt, then x.csv.
// Each is renamed in that order, its earlier file first linked aside as a backup.
TEST(PendingOutputs, CommitThroughEveryFailureOfTheSystem) {
    struct Case {
        const char* why;
        std::vector<InjectedFailure> failures;
        bool committed;
    };
    const Case cases[] = {
        {"the first rename fails: nothing changed yet", {{sys::Call::rename, 1, EIO}}, false},
        {"the second rename fails: the first output is put back", {{sys::Call::rename, 2, EIO}}, false},
        {"the last rename fails: the file output's backup link is removed, not left behind", {{sys::Call::rename, 3, ENOSPC}}, false},
        {"no hard links here: each earlier output is renamed aside instead", {{sys::Call::link, 1, EPERM, true}}, true},
        {"no hard links and the third rename aside fails", {{sys::Call::link, 1, EPERM, true}, {sys::Call::rename, 5, EXDEV}}, false},
        {"no hard links and the last rename into place fails: its earlier file is renamed back",
         {{sys::Call::link, 1, EPERM, true}, {sys::Call::rename, 6, EIO}},
         false},
        {"the permission bits cannot be carried over: the commit goes on", {{sys::Call::set_mode, 1, EPERM, true}}, true},
        {"a file's data cannot be made durable: nothing is renamed", {{sys::Call::sync, 1, EIO}}, false},
        {"closing a file fails: its data may be lost, nothing is renamed", {{sys::Call::close, 1, EIO}}, false},
        {"the folders' entries cannot be made durable: every output is put back", {{sys::Call::sync, 2, EIO}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        {
            PendingOutputs outputs;
            replace_three_outputs(dir, outputs);
            std::optional<SystemFailures> failures(std::in_place, c.failures);
            if (c.committed) {
                EXPECT_NO_THROW(outputs.commit());
            } else {
                try {
                    outputs.commit();
                    ADD_FAILURE() << "the commit went through";
                } catch (const RunFailure& failure) {
                    EXPECT_EQ(failure.status, 12);
                    EXPECT_NE(failure.diagnostic.find(std::strerror(c.failures.back().error)), std::string::npos) << failure.diagnostic;
                }
            }
            failures.reset();
            outputs.discard();
        }
        const std::string state = c.committed ? "new " : "old ";
        EXPECT_EQ(dir.read("out/a.txt"), state + "a");
        EXPECT_EQ(dir.read("out/b.txt"), state + "b");
        EXPECT_EQ(dir.read("x.csv"), state + "x");
        EXPECT_EQ(entries(dir / "out"), (std::set<std::string>{"a.txt", "b.txt"})) << "nothing left in the folder";
        EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"out", "x.csv"})) << "nothing left beside the file";
    }
}

// A folder output's earlier files that this run does not write again go with the
// commit, all or none: removed when every output is in place, put back when any
// rename fails after their removal.
TEST(PendingOutputs, EarlierOutputsRemovedWithTheCommitOrKept) {
    const struct {
        const char* why;
        std::vector<InjectedFailure> failures;
        bool committed;
    } cases[] = {
        {"committed: the earlier output is gone", {}, true},
        {"the last rename fails, after the removal: the earlier output is put back", {{sys::Call::rename, 4, EIO}}, false},
        {"the removal itself fails: nothing changed", {{sys::Call::rename, 3, EACCES}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        {
            PendingOutputs outputs;
            replace_three_outputs(dir, outputs);
            dir.write("out/gone.txt", "an earlier series");
            outputs.remove_with_folder({"gone.txt"});
            std::optional<SystemFailures> failures(std::in_place, c.failures);
            if (c.committed) {
                EXPECT_NO_THROW(outputs.commit());
            } else {
                EXPECT_THROW(outputs.commit(), RunFailure);
            }
            failures.reset();
            outputs.discard();
        }
        EXPECT_EQ(dir.read("out/a.txt"), c.committed ? "new a" : "old a");
        EXPECT_EQ(entries(dir / "out"),
                  c.committed ? (std::set<std::string>{"a.txt", "b.txt"}) : (std::set<std::string>{"a.txt", "b.txt", "gone.txt"}));
        if (!c.committed) {
            EXPECT_EQ(dir.read("out/gone.txt"), "an earlier series");
        }
    }
}

// A folder that turns read-only from the third rename on (the CSV's): the undo cannot
// put the first two outputs back either. The failure says which outputs hold this
// run's result and where their earlier content is, which the clean-up keeps.
TEST(PendingOutputs, AnUndoThatFailsSaysWhatHoldsWhat) {
    TempDir dir;
    std::string diagnostic;
    {
        PendingOutputs outputs;
        replace_three_outputs(dir, outputs);
        const SystemFailures failures({{sys::Call::rename, 3, EROFS, true}});
        try {
            outputs.commit();
            ADD_FAILURE() << "the commit went through";
        } catch (const RunFailure& failure) {
            diagnostic = failure.diagnostic;
        }
        outputs.discard();
    }
    EXPECT_NE(diagnostic.find("cannot write " + (dir / "x.csv").string() + ": Read-only file system; putting the earlier outputs back failed too: "),
              std::string::npos)
        << diagnostic;
    EXPECT_NE(diagnostic.find("out/a.txt (its earlier content is "), std::string::npos) << diagnostic;
    EXPECT_NE(diagnostic.find("hold this run's result, every other output its earlier content"), std::string::npos) << diagnostic;
    EXPECT_EQ(dir.read("out/a.txt"), "new a") << "as the message says";
    EXPECT_EQ(dir.read("out/b.txt"), "new b") << "as the message says";
    EXPECT_EQ(dir.read("x.csv"), "old x");
    const std::size_t kept = diagnostic.find("out/a.txt (its earlier content is ") + std::string("out/a.txt (its earlier content is ").size();
    EXPECT_EQ(testing::read_file(diagnostic.substr(kept, diagnostic.find(')', kept) - kept)), "old a") << "kept where the message says";
}

}  // namespace
}  // namespace ozone
