/*
 * Runs Storage against real files and checks what a call returned, what it left on disk and what
 * it logged. The file tests set up the disk with plain streams, call Storage, then inspect the
 * folder through ReadText and NamesIn, so that Storage is not its own witness. Later tests check
 * how the data and cache folders follow from environment variables. The data folder, the source of
 * temporary names and the simulated crash last beyond a single call, so a test that changes one
 * has to put it back before the next test runs.
 */
#include "engine/platform/Storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/Log.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

// Reads with a plain stream, independent of Storage. A file that cannot be opened gives an empty
// string, so comparing with "" does not prove that the file exists.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
// file is closed before the caller goes on. Existing content is truncated; a missing parent folder
// is not created.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sorted because directory_iterator promises no order, while the tests compare against fixed
// lists. Folders and dot files are listed too, which is how a leftover temporary file, whose name
// starts with a dot, shows up.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and its
// own log capture.
class StorageTest : public testing::Test {
 protected:
  testsupport::TempDir dir_;
  LogCapture log_;
};

TEST_F(StorageTest, WriteThenReadKeepsExactBytes) {
  // The third case gives its length, 3 + 1 + 6 + 2 = 12 bytes, because without it the string would
  // end at the NUL. The last one is 1048576 bytes.
  const std::string cases[] = {
      "",
      "{\"level\":3}\n",
      std::string("nul\0inside\xFF\xFE", 12),
      std::string(1 << 20, 'k'),
  };
  fs::path file = dir_ / "save.json";
  for (const std::string& bytes : cases) {
    ASSERT_TRUE(Storage::WriteWholeFile(file, bytes));
    Storage::ReadResult read = Storage::ReadWholeFile(file);
    // An empty file must give a present but empty value; an absent value is kept for reads that
    // failed.
    ASSERT_TRUE(read.bytes.has_value()) << read.error;
    EXPECT_EQ(*read.bytes, bytes);
    EXPECT_FALSE(read.tooLarge);
  }
  EXPECT_EQ(log_.Entries().size(), 0u);
}

TEST_F(StorageTest, WriteReplacesTheWholeOldContent) {
  fs::path file = dir_ / "settings.json";
  ASSERT_TRUE(Storage::WriteWholeFile(file, "a much longer first version"));
  // The second text is shorter than the first, so an overwrite that did not drop the old tail
  // would leave "short" followed by old bytes.
  ASSERT_TRUE(Storage::WriteWholeFile(file, "short"));
  EXPECT_EQ(ReadText(file), "short");
}

TEST_F(StorageTest, WriteCreatesMissingParentFolders) {
  fs::path file = dir_ / "profiles" / "1" / "progress.json";
  ASSERT_TRUE(Storage::WriteWholeFile(file, "ok"));
  EXPECT_EQ(ReadText(file), "ok");
}

TEST_F(StorageTest, WriteToABareFileNameUsesTheCurrentFolder) {
  // A bare name has an empty parent path, which the write has to treat as the current folder. The
  // current folder belongs to the whole process, so it is restored before the ASSERT, which would
  // leave the test early on failure.
  fs::path previous = fs::current_path();
  fs::current_path(dir_.Path());
  bool written = Storage::WriteWholeFile("bare.txt", "here");
  fs::current_path(previous);
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadText(dir_ / "bare.txt"), "here");
  EXPECT_EQ(log_.Entries().size(), 0u) << "the folder flush should find the current folder";
}

TEST_F(StorageTest, RepeatedWritesLeaveNoTemporaryFiles) {
  fs::path file = dir_ / "save.json";
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Storage::WriteWholeFile(file, std::to_string(i)));
  }
  EXPECT_EQ(NamesIn(dir_.Path()), std::vector<std::string>{"save.json"});
}

// These fail for root too, which is how tests often run in containers.
TEST_F(StorageTest, FailedWriteKeepsWhatWasThereAndCleansUp) {
  struct Case {
    const char* name;
    fs::path target;
    fs::path existing;  // what was there before and must survive
    std::string existingBytes;
    // The system's text for the expected errno. It must appear both in the logged warning and in
    // the error of the quiet write.
    std::string reason;
  };
  // The three targets share this layout, and no case may change it: the folder checks at the end
  // of each round expect exactly these entries.
  fs::create_directories(dir_ / "target-is-folder");
  WriteText(dir_ / "target-is-folder" / "inside.txt", "inside");
  WriteText(dir_ / "blocker", "i am a file");
  const Case cases[] = {
      {"target is a folder", dir_ / "target-is-folder", dir_ / "target-is-folder" / "inside.txt",
       "inside", std::strerror(EISDIR)},
      {"parent is a file", dir_ / "blocker" / "save.json", dir_ / "blocker", "i am a file",
       std::strerror(ENOTDIR)},
      {"grandparent is a file", dir_ / "blocker" / "sub" / "save.json", dir_ / "blocker",
       "i am a file", std::strerror(ENOTDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    EXPECT_FALSE(Storage::WriteWholeFile(c.target, "new content"));
    EXPECT_EQ(ReadText(c.existing), c.existingBytes);
    // An ASSERT, because the next line reads the first log entry and there must be one.
    ASSERT_EQ(log_.CountLevel(LogLevel::Warning), 1);
    const std::string& warning = log_.Entries()[0].message;
    EXPECT_NE(warning.find(c.target.string()), std::string::npos) << warning;
    EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
    // Neither the folder beside the target nor the target folder itself may have gained a
    // temporary file.
    EXPECT_EQ(NamesIn(dir_.Path()), (std::vector<std::string>{"blocker", "target-is-folder"}));
    EXPECT_EQ(NamesIn(dir_ / "target-is-folder"), std::vector<std::string>{"inside.txt"});

    log_.Clear();
    // Same target, same failure, but here the error comes back in the result and the log stays
    // empty. The log was cleared first so that the warning from WriteWholeFile is not counted.
    Storage::WriteResult quiet = Storage::TryWriteWholeFile(c.target, "new content");
    EXPECT_FALSE(quiet.ok);
    EXPECT_NE(quiet.error.find(c.reason), std::string::npos) << quiet.error;
    EXPECT_EQ(log_.Entries().size(), 0u) << "the quiet write leaves the telling to its caller";
  }
}

// The name a write of `target` by this process would use for the random part `token`.
fs::path TemporaryName(const fs::path& target, const char* token) {
  // For save.json, pid 42 and token 0000000000000001 this gives .save.json.tmp-42-0000000000000001
  // in the target's own folder. The number from the name source appears as 16 hex digits, so the
  // tests must spell the token that way.
  return target.parent_path() /
         ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + token);
}

TEST_F(StorageTest, TemporaryNameTakenByAnotherFileIsNeverReused) {
  fs::path file = dir_ / "save.json";
  fs::path taken = TemporaryName(file, "0000000000000001");
  WriteText(taken, "left by a crashed process that had our pid");
  // The first two names collide with the file at `taken` and the third is free, so the write has
  // to ask again twice. Once the list is used up, the last token repeats without end.
  std::vector<std::uint64_t> tokens = {1, 1, 2};
  std::size_t next = 0;
  // The lambda refers to the local `tokens` and `next`, so it must be removed before they go out
  // of scope. The checks up to that point are EXPECTs, which do not leave the test early and skip
  // the reset.
  Storage::SetTemporaryNameSourceForTests(
      [&] { return tokens[std::min(next++, tokens.size() - 1)]; });

  EXPECT_TRUE(Storage::WriteWholeFile(file, "saved"));
  EXPECT_EQ(ReadText(file), "saved");
  EXPECT_EQ(ReadText(taken), "left by a crashed process that had our pid");
  // The file written under token 2 became save.json, so only the foreign file still has a
  // temporary name. The dot sorts before the letter s, hence the order.
  EXPECT_EQ(NamesIn(dir_.Path()),
            (std::vector<std::string>{taken.filename().string(), "save.json"}));

  // A name that stays taken gives up after a few tries instead of looping.
  tokens = {1};
  next = 0;
  EXPECT_FALSE(Storage::WriteWholeFile(file, "lost"));
  EXPECT_EQ(ReadText(file), "saved");
  EXPECT_TRUE(log_.Contains(std::strerror(EEXIST)));
  Storage::SetTemporaryNameSourceForTests(nullptr);
}

TEST_F(StorageTest, StaleTemporaryFilesOfTheTargetAreRemovedAndNothingElse) {
  // 999999999 is above any pid the kernel hands out; pid 1 is always there.
  const std::string dead = "999999999";
  const std::string self = std::to_string(::getpid());
  const std::string alive = "1";
  struct Case {
    std::string name;
    // Whether the cleanup should delete this file; the number of true values is also the count the
    // call must return.
    bool removed;
    bool old = false;
  };
  // Removal needs a full match: leading dot, the target's name, a numeric pid other than 0, and a
  // hex token. Past that, a dead pid or our own is enough, while a file of another live process
  // goes only when it is old. The table expects four removals.
  const Case cases[] = {
      {".save.json.tmp-" + dead + "-00ff00ff00ff00ff", true},
      {".save.json.tmp-" + self + "-0123456789abcdef", true},    // an earlier process, same pid
      {".save.json.tmp-" + dead + "-7", true},                   // the older counter form
      {".save.json.tmp-" + alive + "-0123456789abcdef", false},  // a write that may be running
      {".save.json.tmp-" + alive + "-fedcba9876543210", true, true},  // no write lasts hours
      {".other.json.tmp-" + dead + "-0123456789abcdef", false},       // another file's
      {".save.json.tmp-" + dead, false},
      {".save.json.tmp-x" + dead + "-0123456789abcdef", false},
      {".save.json.tmp-" + dead + "-NOTHEX", false},
      {".save.json.tmp-0-0123456789abcdef", false},
      {"save.json.tmp-" + dead + "-0123456789abcdef", false},
      {"save.json", false},
      {"save.json.bad", false},
  };
  for (const Case& c : cases) {
    WriteText(dir_ / c.name, "x");
    if (c.old) {
      // Moves the modification time back two hours, so that age is the only thing that tells this
      // file from the other one with pid 1.
      fs::last_write_time(dir_ / c.name, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
  }
  fs::create_directory(dir_ / (".save.json.tmp-" + dead + "-aaaaaaaaaaaaaaaa"));  // not a file

  int expected = 0;
  for (const Case& c : cases) expected += c.removed ? 1 : 0;
  EXPECT_EQ(Storage::RemoveStaleTemporaryFiles(dir_ / "save.json"), expected);
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(dir_ / c.name), !c.removed) << c.name;
  }
  // The name fits the pattern for a dead process, yet a folder must stay, and it is not part of
  // the expected count.
  EXPECT_TRUE(fs::is_directory(dir_ / (".save.json.tmp-" + dead + "-aaaaaaaaaaaaaaaa")));
  // A missing folder counts as nothing to remove, not as an error, and logs nothing.
  EXPECT_EQ(Storage::RemoveStaleTemporaryFiles(dir_ / "missing" / "save.json"), 0);
  EXPECT_EQ(log_.Entries().size(), 0u);
}

TEST_F(StorageTest, CopyReplacesTheTargetWithTheWholeSource) {
  std::string big(300000, '\0');
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so NUL and
  // high bytes are copied too.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  WriteText(dir_ / "source", big);
  WriteText(dir_ / "copy", "an older copy");
  Storage::WriteResult copied = Storage::CopyWholeFile(dir_ / "source", dir_ / "copy");
  ASSERT_TRUE(copied.ok) << copied.error;
  EXPECT_EQ(ReadText(dir_ / "copy"), big);
  EXPECT_EQ(NamesIn(dir_.Path()), (std::vector<std::string>{"copy", "source"}));

  // A copy whose source is missing must fail before the target is touched: the earlier copy is
  // still complete afterwards.
  Storage::WriteResult missing = Storage::CopyWholeFile(dir_ / "nothing", dir_ / "copy");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find(std::strerror(ENOENT)), std::string::npos) << missing.error;
  EXPECT_EQ(ReadText(dir_ / "copy"), big);
  EXPECT_EQ(log_.Entries().size(), 0u);
}

TEST_F(StorageTest, SimulatedCrashStopsEveryLaterWriteAndTouchesNothing) {
  fs::path file = dir_ / "save.json";
  // The counter may already include writes of earlier tests in this process, so only the
  // difference is compared below.
  int before = Storage::CompletedWritesForTests();
  // One more write may succeed; from then on writes and copies fail until the limit is lifted with
  // -1. It is lifted before the checks, so that the last write can show that normal work resumes.
  Storage::SimulateCrashAfterWritesForTests(1);
  EXPECT_TRUE(Storage::WriteWholeFile(file, "first"));
  EXPECT_FALSE(Storage::WriteWholeFile(file, "second"));
  EXPECT_FALSE(Storage::CopyWholeFile(file, dir_ / "copy").ok);
  Storage::SimulateCrashAfterWritesForTests(-1);
  EXPECT_EQ(ReadText(file), "first");
  EXPECT_EQ(NamesIn(dir_.Path()), std::vector<std::string>{"save.json"});
  // Only "first" counts: the refused write and the refused copy leave the counter alone.
  EXPECT_EQ(Storage::CompletedWritesForTests() - before, 1);
  EXPECT_TRUE(Storage::WriteWholeFile(file, "after"));
}

TEST_F(StorageTest, FailedWriteInAReadOnlyFolderKeepsTheOldFile) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root";
  }
  fs::path folder = dir_ / "locked";
  fs::path file = folder / "save.json";
  ASSERT_TRUE(Storage::WriteWholeFile(file, "old"));
  // Without the write bit, no entry can be created or renamed in the folder. The old file's own
  // mode is unchanged, so it is the folder that makes the write fail.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

  EXPECT_FALSE(Storage::WriteWholeFile(file, "new"));
  EXPECT_EQ(ReadText(file), "old");
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"save.json"});
  EXPECT_EQ(log_.CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(log_.Contains(file.string()));
  EXPECT_TRUE(log_.Contains(std::strerror(EACCES)));
}

TEST_F(StorageTest, ReadReportsMissingFilesAndFolders) {
  Storage::ReadResult missing = Storage::ReadWholeFile(dir_ / "nothing.json");
  EXPECT_FALSE(missing.bytes.has_value());
  EXPECT_EQ(missing.error, std::strerror(ENOENT));
  EXPECT_FALSE(missing.tooLarge);

  // Only the missing file has a fixed error text. For a folder it is enough that the error is not
  // empty and that tooLarge stays false, so callers can tell it from an oversized file.
  Storage::ReadResult folder = Storage::ReadWholeFile(dir_.Path());
  EXPECT_FALSE(folder.bytes.has_value());
  EXPECT_FALSE(folder.error.empty());
  EXPECT_FALSE(folder.tooLarge);
  EXPECT_EQ(log_.Entries().size(), 0u) << "reading quietly; callers decide what a miss means";
}

TEST_F(StorageTest, ReadRefusesFilesOverTheLimit) {
  struct Case {
    std::size_t size;
    std::size_t maxBytes;
    bool fits;
  };
  // The limit is inclusive: 100 bytes pass a limit of 100 and fail at 99. A limit of 0 means zero
  // bytes, not unlimited, so an empty file passes and one byte does not.
  const Case cases[] = {
      {100, 100, true}, {100, 99, false}, {0, 0, true}, {1, 0, false}, {5000, 1 << 20, true}};
  fs::path file = dir_ / "big.bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, limit " << c.maxBytes);
    WriteText(file, std::string(c.size, 'x'));
    Storage::ReadResult read = Storage::ReadWholeFile(file, c.maxBytes);
    EXPECT_EQ(read.bytes.has_value(), c.fits);
    EXPECT_EQ(read.tooLarge, !c.fits);
    if (c.fits) {
      EXPECT_EQ(read.bytes->size(), c.size);
    } else {
      EXPECT_FALSE(read.error.empty());
    }
  }
}

TEST_F(StorageTest, ExistsMeansARegularFile) {
  WriteText(dir_ / "file", "x");
  fs::create_directory(dir_ / "folder");
  EXPECT_TRUE(Storage::Exists(dir_ / "file"));
  EXPECT_FALSE(Storage::Exists(dir_ / "folder"));
  EXPECT_FALSE(Storage::Exists(dir_ / "missing"));
}

TEST_F(StorageTest, AppendAddsToTheEndAndCreatesFolders) {
  fs::path file = dir_ / "logs" / "events.jsonl";
  ASSERT_TRUE(Storage::AppendToFile(file, "one\n"));
  ASSERT_TRUE(Storage::AppendToFile(file, "two\n"));
  EXPECT_EQ(ReadText(file), "one\ntwo\n");
}

TEST_F(StorageTest, AppendedLinesNeverJoinATornLastLine) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::string after;
  };
  // A newline goes in first only when the file has content that does not end in one: after the
  // torn {"eve the new text starts on its own line. Keep "blank line" last, since the check after
  // the loop builds on its result.
  const Case cases[] = {
      {"no file", std::nullopt, "new\n"},     {"empty file", "", "new\n"},
      {"whole lines", "old\n", "old\nnew\n"}, {"torn line", "old\n{\"eve", "old\n{\"eve\nnew\n"},
      {"blank line", "\n", "\nnew\n"},
  };
  fs::path file = dir_ / "events.jsonl";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the file; "no file" relies on that, because it writes nothing
    // beforehand.
    fs::remove(file);
    if (c.before) WriteText(file, *c.before);
    ASSERT_TRUE(Storage::AppendLinesToFile(file, "new\n"));
    EXPECT_EQ(ReadText(file), c.after);
  }
  // Without read permission the last byte cannot be inspected, but the append must still work.
  // Root could read the file anyway, so the check would prove nothing there.
  if (::geteuid() != 0) {
    fs::permissions(file, fs::perms::owner_write);  // may be added to, not read
    EXPECT_TRUE(Storage::AppendLinesToFile(file, "more\n"));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadText(file), "\nnew\nmore\n");
  }
  EXPECT_EQ(log_.Entries().size(), 0u);
}

TEST_F(StorageTest, FailedAppendWarnsWithThePath) {
  WriteText(dir_ / "blocker", "file");
  fs::path file = dir_ / "blocker" / "events.jsonl";
  EXPECT_FALSE(Storage::AppendToFile(file, "lost\n"));
  EXPECT_EQ(log_.CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(log_.Contains(file.string()));
  // The path runs through a regular file, so no folder can be created; that file must keep its
  // content.
  EXPECT_EQ(ReadText(dir_ / "blocker"), "file");
}

TEST_F(StorageTest, DeleteRemovesOnlyFiles) {
  fs::path file = dir_ / "save.json";
  WriteText(file, "x");
  fs::create_directory(dir_ / "folder");

  EXPECT_TRUE(Storage::DeleteFile(file));
  EXPECT_FALSE(fs::exists(file));
  // Deleting the same path again gives false, so true means that a file was really removed.
  EXPECT_FALSE(Storage::DeleteFile(file));
  EXPECT_FALSE(Storage::DeleteFile(dir_ / "folder"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

using testsupport::ScopedEnv;

class StorageDataFolderTest : public testing::Test {
 protected:
  // The resolved folder is remembered across calls, so it is dropped before and after each test to
  // keep tests from seeing each other's value.
  void SetUp() override { Storage::ResetDataFolderForTests(); }
  void TearDown() override { Storage::ResetDataFolderForTests(); }
};

TEST_F(StorageDataFolderTest, ResolvesFromTheEnvironment) {
  struct Case {
    const char* name;
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    fs::path expected;
  };
  // XDG_DATA_HOME counts only when it is an absolute path; a relative, empty or unset one leads to
  // .local/share under HOME.
  const Case cases[] = {
      {"xdg wins", "/srv/xdg", "/home/player", "/srv/xdg/pianopath"},
      {"relative xdg ignored", "relative/data", "/home/player",
       "/home/player/.local/share/pianopath"},
      {"empty xdg ignored", "", "/home/player", "/home/player/.local/share/pianopath"},
      {"no xdg", std::nullopt, "/home/player", "/home/player/.local/share/pianopath"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    ScopedEnv home("HOME", c.home);
    // Must come after both variables are set, so that the next DataFolder call resolves from them
    // and not from the case before.
    Storage::ResetDataFolderForTests();
    EXPECT_EQ(Storage::DataFolder(), c.expected);
    EXPECT_EQ(Storage::DataPath("save.json"), c.expected / "save.json");
  }
}

TEST(StorageCacheFolderTest, ResolvesFromTheEnvironmentByTheSameRules) {
  struct Case {
    const char* name;
    std::optional<std::string> xdgCacheHome;
    fs::path expected;
  };
  const Case cases[] = {
      {"xdg wins", "/srv/cache", "/srv/cache/pianopath"},
      {"relative xdg ignored", "relative/cache", "/home/player/.cache/pianopath"},
      {"empty xdg ignored", "", "/home/player/.cache/pianopath"},
      {"no xdg", std::nullopt, "/home/player/.cache/pianopath"},
  };
  ScopedEnv home("HOME", "/home/player");
  // There is no reset between the cases, though they expect different folders: CacheFolder has to
  // follow the environment at each call, unlike DataFolder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv xdg("XDG_CACHE_HOME", c.xdgCacheHome);
    EXPECT_EQ(Storage::CacheFolder(), c.expected);
  }
}

TEST_F(StorageDataFolderTest, WithoutHomeFallsBackToTheAccountsHome) {
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  const fs::path& folder = Storage::DataFolder();
  // The account's home differs between machines, so only the shape of the path is checked.
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_EQ(folder.filename(), "pianopath");
}

TEST_F(StorageDataFolderTest, ResolvedOnceUntilResetOrSet) {
  ScopedEnv xdg("XDG_DATA_HOME", "/first");
  EXPECT_EQ(Storage::DataFolder(), "/first/pianopath");
  {
    // Changing the variable alone has no effect on a folder that is already resolved; only the
    // reset makes the new value count.
    ScopedEnv changed("XDG_DATA_HOME", "/second");
    EXPECT_EQ(Storage::DataFolder(), "/first/pianopath");
    Storage::ResetDataFolderForTests();
    EXPECT_EQ(Storage::DataFolder(), "/second/pianopath");
  }
  // Replaces a folder that is already resolved, and is taken as it stands: no pianopath is added,
  // unlike with the environment.
  Storage::SetDataFolder("/from/flag");
  EXPECT_EQ(Storage::DataFolder(), "/from/flag");
  EXPECT_EQ(Storage::DataPath("analytics.jsonl"), "/from/flag/analytics.jsonl");
}

TEST_F(StorageDataFolderTest, FlagFolderWinsOverTheEnvironment) {
  ScopedEnv xdg("XDG_DATA_HOME", "/srv/xdg");
  Storage::SetDataFolder("/custom/data");
  EXPECT_EQ(Storage::DataFolder(), "/custom/data");
}

}  // namespace
}  // namespace engine
