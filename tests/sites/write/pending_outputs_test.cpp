// SPDX-License-Identifier: Apache-2.0
// The pending outputs alone: names the file system takes for one file, and a commit
// that puts every earlier output back when a rename fails.
#include "sites/write/pending_outputs.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace ozone {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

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

TEST(PendingOutputs, CommitPutsEveryOutputInPlaceOrNone) {
    TempDir dir;
    dir.fill({{"out/", ""}, {"out/a.txt", "old a"}, {"out/b.txt", "old b"}, {"x.csv", "old x"}});
    {
        PendingOutputs outputs;
        const std::string temporary = outputs.add_folder((dir / "out").string(), {"a.txt", "b.txt"}, nullptr);
        const PendingFile& csv = outputs.add_file((dir / "x.csv").string());
        testing::write_file(fs::path(temporary) / "a.txt", "new a");
        ASSERT_EQ(::write(csv.fd, "new x", 5), 5);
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

}  // namespace
}  // namespace ozone
