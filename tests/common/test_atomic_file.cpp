#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/scratch_folder.h"
#include "support/test_os.h"

namespace tessivo {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.path(name); }
    void put(const std::string& name, const std::string& bytes) const { dir_.write(name, bytes); }
    std::string content(const std::string& name) const { return dir_.read(name); }
    size_t entries() const { return dir_.entry_count(); }
    static unsigned mode(const std::string& p) { return test::mode_of(p); }

    test::ScratchFolder dir_;
    // Initialised from dir_, so it has to stay declared after it.
    const fs::path& root_ = dir_.root();
};

// The two texts differ in length as well as in words, so a mix or a cut-off write equals neither.
const std::string OLD = "{\n  \"old\": \"content\"\n}";
const std::string NEW = "{\n  \"new\": \"content, a bit longer than before\"\n}";

TEST_F(AtomicFile, CreatesANewFileAsAPlainCreateWould) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoModeBits);
    const auto previous = ::umask(027);
    const auto written = atomic_write_file(path("new.json"), NEW);
    ::umask(previous);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(content("new.json"), NEW);
    EXPECT_EQ(mode(path("new.json")), 0640u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, ReplacesTheWholeContentAndKeepsTheMode) {
    // Longer than NEW, so writing over the old bytes without shortening the file would leave a
    // tail of x. Mode 0604 is not what a common umask gives (022 would make 0644), so finding it
    // afterwards shows it was taken from the old file.
    put("f.json", std::string(4096, 'x'));
    ::chmod(path("f.json").c_str(), 0604);
    ASSERT_TRUE(atomic_write_file(path("f.json"), NEW).ok());
    EXPECT_EQ(content("f.json"), NEW);
    if (!test::kWindows) { EXPECT_EQ(mode(path("f.json")), 0604u); }
    EXPECT_EQ(entries(), 1u);

    ASSERT_TRUE(atomic_write_file(path("f.json"), "").ok());
    EXPECT_EQ(content("f.json"), "");
}

// A crash after any step leaves the old or the new content, never a mix or
// an empty file, and the next save still works.
TEST_F(AtomicFile, InterruptedSaveLeavesOldOrNewContent) {
    // The rename is the switch from old to new: stopping at any step before it must leave OLD in
    // place.
    const std::pair<AtomicWriteStep, const std::string*> cases[] = {
        {AtomicWriteStep::TempCreated, &OLD},
        {AtomicWriteStep::DataWritten, &OLD},
        {AtomicWriteStep::DataSynced, &OLD},
        {AtomicWriteStep::Renamed, &NEW},
    };
    for (const auto& [dies_after, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(dies_after));
        put("config.json", OLD);
        ::chmod(path("config.json").c_str(), 0640);
        std::vector<AtomicWriteStep> reached;
        // Returning false ends the save at that step and makes it report failure. After Renamed
        // that means an error although NEW is already on disk, so a failed result does not prove
        // the old content is still there.
        const auto written = atomic_write_file(path("config.json"), NEW, [&](AtomicWriteStep step) {
            reached.push_back(step);
            return step != dies_after;
        });
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(reached.back(), dies_after);
        EXPECT_EQ(content("config.json"), *expected);
        // This must hold even when the save ends right after the rename, so the mode has to be on
        // the temporary file before it takes the final name.
        if (!test::kWindows) { EXPECT_EQ(mode(path("config.json")), 0640u); }

        // The stopped save may have left its temporary file, and this process is still the same
        // one, so the next save has to succeed beside it. That is also why the entries are not
        // counted here.
        ASSERT_TRUE(atomic_write_file(path("config.json"), OLD).ok());
        EXPECT_EQ(content("config.json"), OLD);
    }
}

TEST_F(AtomicFile, SymlinkStaysALinkAndItsFinalTargetGetsTheContent) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoSymlinks);
    fs::create_directories(root_ / "a" / "b");
    put("a/b/real.json", OLD);
    ::chmod(path("a/b/real.json").c_str(), 0600);
    fs::create_symlink("b/real.json", root_ / "a" / "hop.json");  // relative to its own folder
    fs::create_symlink(root_ / "a" / "hop.json", root_ / "link.json");

    // The path takes two hops: link.json leads to a/hop.json, whose b/real.json counts from a and
    // ends at a/b/real.json. A rename onto link.json itself would replace the link with a regular
    // file.
    ASSERT_TRUE(atomic_write_file(path("link.json"), NEW).ok());
    EXPECT_TRUE(fs::is_symlink(root_ / "link.json"));
    EXPECT_TRUE(fs::is_symlink(root_ / "a" / "hop.json"));
    EXPECT_EQ(content("a/b/real.json"), NEW);
    EXPECT_EQ(mode(path("a/b/real.json")), 0600u);
    EXPECT_EQ(fs::directory_iterator(root_ / "a" / "b")->path().filename(), "real.json");
}

TEST_F(AtomicFile, DanglingSymlinkCreatesItsTarget) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoSymlinks);
    fs::create_symlink("target.json", root_ / "link.json");
    ASSERT_TRUE(atomic_write_file(path("link.json"), NEW).ok());
    EXPECT_TRUE(fs::is_symlink(root_ / "link.json"));
    EXPECT_EQ(content("target.json"), NEW);
}

TEST_F(AtomicFile, SymlinkLoopFails) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoSymlinks);
    fs::create_symlink("b.json", root_ / "a.json");
    fs::create_symlink("a.json", root_ / "b.json");
    // Each link leads to the other, so resolving has to give up; the expected text is the system's
    // message for ELOOP.
    const auto written = atomic_write_file(path("a.json"), NEW);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "Too many levels of symbolic links");
}

// Root ignores permission bits on open(); a file with no write bit at all
// still counts as read-only.
TEST_F(AtomicFile, ReadOnlyFileIsNotReplaced) {
    put("ro.json", OLD);
    ::chmod(path("ro.json").c_str(), 0444);
    // On POSIX a rename needs write permission on the folder, not on the file it replaces, so the
    // save has to check the file's own mode or it would replace this one.
    const auto written = atomic_write_file(path("ro.json"), NEW);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "Permission denied");
    EXPECT_EQ(content("ro.json"), OLD);
    EXPECT_EQ(mode(path("ro.json")), 0444u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, ReadOnlyTargetBehindASymlinkIsNotReplaced) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoSymlinks);
    put("ro.json", OLD);
    ::chmod(path("ro.json").c_str(), 0400);
    fs::create_symlink("ro.json", root_ / "link.json");
    const auto written = atomic_write_file(path("link.json"), NEW);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "Permission denied");
    EXPECT_EQ(content("ro.json"), OLD);
}

TEST_F(AtomicFile, FolderWithoutWritePermissionFailsForOrdinaryUsers) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoModeBits);
    if (test::running_as_root()) GTEST_SKIP() << "root may write into any folder";
    fs::create_directory(root_ / "locked");
    put("locked/f.json", OLD);
    ::chmod(path("locked").c_str(), 0555);
    const auto written = atomic_write_file(path("locked/f.json"), NEW);
    ::chmod(path("locked").c_str(), 0755);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "Permission denied");
    EXPECT_EQ(content("locked/f.json"), OLD);
}

#ifndef _WIN32  // POSIX modes and users
// Writable but not readable: the folder cannot be opened to sync it, yet the
// file holds the new content, so the save worked.
TEST_F(AtomicFile, AFolderThatCannotBeReadStillTakesTheSave) {
    fs::create_directory(root_ / "write-only");
    put("write-only/f.json", OLD);
    const auto save = [&] { return atomic_write_file(path("write-only/f.json"), NEW).ok(); };
    bool saved = false;
    if (test::running_as_root()) {
        // Root reads any folder: the save runs as nobody, who owns the folder.
        constexpr uid_t nobody = 65534;
        ASSERT_EQ(::chown(path("write-only").c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(path("write-only/f.json").c_str(), nobody, nobody), 0);
        ::chmod(path("write-only").c_str(), 0300);
        const pid_t child = ::fork();
        if (child == 0) ::_exit(::setgid(nobody) == 0 && ::setuid(nobody) == 0 && save() ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        ::chmod(path("write-only").c_str(), 0300);
        saved = save();
    }
    ::chmod(path("write-only").c_str(), 0755);
    EXPECT_TRUE(saved);
    EXPECT_EQ(content("write-only/f.json"), NEW);
}
#endif

TEST_F(AtomicFile, MissingFolderOrAFolderAsTargetFails) {
    fs::create_directory(root_ / "dir.json");
    const std::pair<std::string, std::string> cases[] = {
        {path("missing/f.json"), "No such file or directory"},
        {path("dir.json"), "Is a directory"},
    };
    for (const auto& [target, message] : cases) {
        const auto written = atomic_write_file(target, NEW);
        ASSERT_FALSE(written.ok()) << target;
        EXPECT_EQ(written.error().message, message);
    }
    // The one entry is dir.json: the missing folder was not created and no temporary file stayed
    // behind.
    EXPECT_EQ(entries(), 1u);
    EXPECT_TRUE(fs::is_empty(root_ / "dir.json"));
}

TEST_F(AtomicFile, RelativePathInTheWorkingFolder) {
    const auto previous = fs::current_path();
    // A bare name has no folder part, so the temporary file has to go into the working folder.
    fs::current_path(root_);
    const auto written = atomic_write_file("plain.json", NEW);
    fs::current_path(previous);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(content("plain.json"), NEW);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, StartUpCleanupRemovesOnlyItsOwnDeadLeftovers) {
    const std::string dead = std::to_string(test::finished_process_id());
    const std::string self = std::to_string(test::current_process_id());
    put("config.json", OLD);
    put("elsewhere.txt", OLD);
    // A name counts when it is a dot, the file name, ".tmp-", the id of a finished process, a dash
    // and a number, with nothing after it. The kept rows each break one part, such as no leading
    // dot, an empty id or number, an x before the id, or a trailing .bak or -1.
    std::vector<std::pair<std::string, bool>> files = {
        // name, removed
        {".config.json.tmp-" + dead + "-0", true},   {".config.json.tmp-" + dead + "-4711", true},
        {".config.json.tmp-" + self + "-0", false},   // a save of this very process
        {".mapping.json.tmp-" + dead + "-0", false},  // another file's
        {"config.json.tmp-" + dead + "-0", false},   {".config.json.tmp-" + dead + "-0.bak", false},
        {".config.json.tmp-" + dead + "-", false},   {".config.json.tmp--0", false},
        {".config.json.tmp-x" + dead + "-0", false}, {".config.json.tmp-" + dead + "-0-1", false},
    };
    if (!test::kWindows) files.emplace_back(".config.json.tmp-1-0", false);  // init's, always running
    for (const auto& [name, removed] : files) put(name, "partial");
    // Matching names that are not regular files are never touched.
    fs::create_directory(root_ / (".config.json.tmp-" + dead + "-1"));
    if (!test::kWindows) fs::create_symlink(root_ / "elsewhere.txt", root_ / (".config.json.tmp-" + dead + "-2"));

    // Only the -0 and -4711 files of the dead process count; the folder and the link with matching
    // names do not.
    EXPECT_EQ(remove_stale_temp_files(path("config.json")), 2u);
    for (const auto& [name, removed] : files) EXPECT_EQ(fs::exists(root_ / name), !removed) << name;
    EXPECT_TRUE(fs::is_directory(root_ / (".config.json.tmp-" + dead + "-1")));
    if (!test::kWindows) { EXPECT_TRUE(fs::is_symlink(root_ / (".config.json.tmp-" + dead + "-2"))); }
    EXPECT_EQ(content("elsewhere.txt"), OLD);
    EXPECT_EQ(content("config.json"), OLD);
    EXPECT_EQ(remove_stale_temp_files(path("config.json")), 0u);
}

// Temporary files sit next to the file a symlink leads to, and are found there.
TEST_F(AtomicFile, StartUpCleanupFollowsTheSymlinkToWhereSavesWrite) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoSymlinks);
    fs::create_directories(root_ / "real");
    put("real/config.json", OLD);
    fs::create_symlink(root_ / "real" / "config.json", root_ / "config.json");
    const std::string leftover = "real/.config.json.tmp-" + std::to_string(test::finished_process_id()) + "-3";
    put(leftover, "partial");
    // Refusing the first step leaves a temporary file carrying the id of this running process.
    ASSERT_FALSE(atomic_write_file(path("config.json"), NEW, [](AtomicWriteStep) { return false; }).ok());

    // The path given is the link's, so it must be resolved first: beside the link there is nothing
    // to remove and the result would be 0.
    EXPECT_EQ(remove_stale_temp_files(path("config.json")), 1u);
    EXPECT_FALSE(fs::exists(root_ / leftover));
    // The one this process just left is live as far as the cleanup can tell.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "real"), fs::directory_iterator()), 2);
    // A folder that does not exist means nothing to clean, not an error.
    EXPECT_EQ(remove_stale_temp_files(path("missing/config.json")), 0u);
}

}  // namespace
}  // namespace tessivo
