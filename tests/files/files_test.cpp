#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_error.h"
#include "files/read_file.h"
#include "files/replace_file.h"
#include "files/run_files.h"
#include "files/temporary_registry.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every pair of a run's files that names one file, by each way two names can lead there, and the
// pairs that do not.
TEST(RunFiles, FindsEveryPairThatNamesOneFile) {
  const TestFolder folder("tovrel_run_files");
  const fs::path dir = folder.Path();
  WriteText(dir / "in.txt", "1 2 3 4 5 6\n");
  fs::create_hard_link(dir / "in.txt", dir / "hard.txt");
  fs::create_symlink(dir / "in.txt", dir / "soft.txt");
  fs::create_directory(dir / "sub");
  fs::create_directory_symlink(dir / "sub", dir / "sublink");
  const std::string in = (dir / "in.txt").string();
  const struct {
    std::string output;
    std::string other;
    bool otherIsOutput;
    bool clash;
  } cases[] = {
      {in, in, false, true},
      {(dir / "." / "in.txt").string(), in, false, true},
      {(dir / "sub" / ".." / "in.txt").string(), in, false, true},
      {(dir / "hard.txt").string(), in, false, true},
      {(dir / "soft.txt").string(), in, false, true},
      {(dir / "out.csv").string(), (dir / "." / "out.csv").string(), true, true},
      {(dir / "sub" / "new.csv").string(), (dir / "sublink" / "new.csv").string(), true, true},
      {(dir / "out.csv").string(), (dir / "out.gpkg").string(), true, false},
      {(dir / "out.csv").string(), in, false, false},
      // A temporary of an output is one of the run's files too.
      {(dir / "o.csv").string(), (dir / ".o.part.csv").string(), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + " / " + c.other);
    RunFiles files;
    files.ReplacedOutput(c.output, "the output");
    if (c.otherIsOutput) {
      files.ReplacedOutput(c.other, "the other output");
    } else {
      files.Input(c.other, "the input");
    }
    const std::optional<std::string> clash = files.FindClash();
    EXPECT_EQ(clash.has_value(), c.clash) << clash.value_or("");
    if (clash) {
      EXPECT_NE(clash->find(" are one file; each output needs a file of its own"),
                std::string::npos);
    }
  }
  // Two inputs may be one file; a pair its program checks itself is left alone.
  RunFiles inputs;
  inputs.Input(in, "a");
  inputs.Input((dir / "hard.txt").string(), "b");
  inputs.Output(in, "c");
  inputs.AllowPair("a", "c");
  inputs.AllowPair("b", "c");
  EXPECT_FALSE(inputs.FindClash());
}

TEST(ReplacingFile, ReplacesWholeAndKeepsTheMode) {
  const TestFolder folder("tovrel_replace");
  const fs::path target = folder.Path() / "out.csv";
  WriteText(target, "old");
  ::chmod(target.c_str(), 0640);
  {
    ReplacingFile file(target.string());
    file.Write("new ");
    EXPECT_EQ(ReadBytes(target), "old");
    EXPECT_TRUE(fs::exists(folder.Path() / ".out.part.csv"));
    EXPECT_EQ(RegisteredTemporaryCount(), 1);
    file.Write("bytes");
    file.Commit();
  }
  EXPECT_EQ(ReadBytes(target), "new bytes");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(fs::exists(folder.Path() / ".out.part.csv"));
  EXPECT_EQ(RegisteredTemporaryCount(), 0);
}

TEST(ReplacingFile, LeavesTheOutputAsItWasUnlessCommitted) {
  const TestFolder folder("tovrel_replace");
  const fs::path target = folder.Path() / "out.csv";
  WriteText(target, "old");
  {
    ReplacingFile file(target.string());
    file.Write("half");
  }
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
  EXPECT_EQ(RegisteredTemporaryCount(), 0);
}

// A write-protected output (even for root), a folder and a missing folder are refused before
// anything is made; the output stays as it was.
TEST(ReplacingFile, RefusesWhatCannotBeReplaced) {
  const TestFolder folder("tovrel_replace");
  const fs::path locked = folder.Path() / "locked.gpkg";
  WriteText(locked, "keep");
  ::chmod(locked.c_str(), 0444);
  fs::create_directory(folder.Path() / "dir.csv");
  const struct {
    fs::path path;
    std::string cause;
  } cases[] = {
      {locked, "Permission denied"},
      {folder.Path() / "dir.csv", "Is a directory"},
      {folder.Path() / "none" / "a.csv", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      CheckReplaceable(c.path.string());
      ADD_FAILURE() << "not refused";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Error by opening file " + c.path.string() + ": " + c.cause);
    }
    EXPECT_THROW(WriteFileReplacing(c.path.string(), "new"), FileError);
  }
  EXPECT_EQ(ReadBytes(locked), "keep");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

// A symbolic link stays a link: the file it leads to gets the new bytes, its temporary beside it.
TEST(ReplacingFile, WritesThroughASymbolicLink) {
  const TestFolder folder("tovrel_replace");
  fs::create_directory(folder.Path() / "real");
  WriteText(folder.Path() / "real" / "a.csv", "old");
  fs::create_symlink(folder.Path() / "real" / "a.csv", folder.Path() / "link.csv");
  WriteFileReplacing((folder.Path() / "link.csv").string(), "new");
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "link.csv"));
  EXPECT_EQ(ReadBytes(folder.Path() / "real" / "a.csv"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "real"), fs::directory_iterator()),
            1);
}

// A device is written in place, never replaced.
TEST(ReplacingFile, WritesADeviceInPlace) {
  WriteFileReplacing("/dev/null", "bytes");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// On a file system that fills up, the write fails with the full disk named, the old file stays
// whole and no temporary is left. Needs a small tmpfs: only where this process may mount one.
TEST(ReplacingFile, AFullDiskLeavesTheOldFile) {
  const TestFolder folder("tovrel_full");
  const fs::path mountPoint = folder.Path() / "disk";
  fs::create_directory(mountPoint);
  if (::geteuid() != 0 ||
      ::mount("tovrel", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  const fs::path target = mountPoint / "out.csv";
  WriteText(target, "old");
  std::string cause;
  try {
    WriteFileReplacing(target.string(), std::string(1 << 20, 'x'));
  } catch (const FileError& error) {
    cause = error.what();
  }
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_FALSE(fs::exists(mountPoint / ".out.part.csv"));
  ::umount(mountPoint.c_str());
  EXPECT_NE(cause.find("Error by writing file " + target.string() + ": "), std::string::npos)
      << cause;
  EXPECT_NE(cause.find("(the disk is full)"), std::string::npos) << cause;
}

TEST(ReadWholeFile, ReadsUpToItsLimit) {
  const TestFolder folder("tovrel_read");
  const fs::path path = folder.Path() / "a.prj";
  WriteText(path, std::string(100, 'a'));
  EXPECT_EQ(ReadWholeFile(path.string(), 100).size(), 100u);
  EXPECT_THROW(ReadWholeFile(path.string(), 99), FileError);
  try {
    ReadWholeFile((folder.Path() / "none").string(), 10);
    ADD_FAILURE();
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find(": No such file or directory"), std::string::npos);
  }
}

}  // namespace
