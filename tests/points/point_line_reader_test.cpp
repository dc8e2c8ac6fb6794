/*
 * Drives the point file reader through Open, EndOfStream, ReadLine and Close, and checks the lines
 * or the exception that come out. Input is either a fixture from the data folder or bytes that
 * GeneratedFile writes to the temporary folder, for cases where the offset of a byte matters.
 * ReadAllLines runs the normal call order once and ExpectDecodingError builds on it; tests that
 * look between the calls hold a reader themselves. Decoding, opening and reading fail with three
 * different exception types, and the last test makes reads fail on purpose.
 */
#include "points/point_line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "points/point_line.h"
#include "tests/failing_read/failing_read.h"

namespace {

using Lines = std::vector<std::string>;

// ExpectDecodingError compares this text whole, so a change of wording in the reader has to be
// made here too.
constexpr char kDecodingMessage[] =
    "No mapping for the Unicode character exists in the target multi-byte code page";
// The block cases below hit a boundary only while this equals the size of the blocks the reader
// loads; with another size they would still pass but test nothing special.
constexpr std::size_t kBlockSize = 4096;

// An empty name yields the data folder itself with a trailing slash, which the open error test
// uses as a path that exists but is no file.
std::string DataFile(const char* name) { return std::string(TOVREL_TEST_DATA) + "/" + name; }

// EndOfStream is asked before each ReadLine, so a file without lines gives an empty list.
// Exceptions pass through to the caller, and the lines gathered so far are lost with them.
Lines ReadAllLines(const std::string& path) {
  PointLineReader reader;
  reader.Open(path);
  Lines lines;
  while (!reader.EndOfStream()) lines.push_back(reader.ReadLine());
  reader.Close();
  return lines;
}

// Files whose bytes must sit at exact offsets from the 4096-byte blocks are written on the fly.
class GeneratedFile {
 public:
  // The process id keeps test processes running side by side apart, and the counter keeps the
  // files of one process apart.
  explicit GeneratedFile(const std::string& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("tovrel_points_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++))) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it,
    // so a reader sees all the bytes. Binary mode keeps CR and LF as given.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  // A copy would share the path, and the first of the two to be destroyed would delete the file
  // under the other.
  GeneratedFile(const GeneratedFile&) = delete;
  GeneratedFile& operator=(const GeneratedFile&) = delete;
  ~GeneratedFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// Lines of several thousand bytes would flood a failure message: long lines show as their ends.
std::string Abbreviate(const Lines& lines) {
  std::string text = "{";
  for (const std::string& line : lines) {
    // A line of 4096 times 'a' shows as "aaaaaaaa...(4096 bytes)...aaaaaaaa". The cut counts bytes
    // and may split a character, which matters little in a failure message.
    text += line.size() <= 40 ? "\"" + line + "\""
                              : "\"" + line.substr(0, 8) + "...(" + std::to_string(line.size()) +
                                    " bytes)..." + line.substr(line.size() - 8) + "\"";
    text += " ";
  }
  return text + "}";
}

void ExpectDecodingError(const std::string& path) {
  try {
    ReadAllLines(path);
    ADD_FAILURE() << "no decoding error";
  } catch (const PointFileDecodingError& error) {
    EXPECT_STREQ(error.what(), kDecodingMessage);
  }
}

// A byte-order mark vanishes at the start of a file but stays as three bytes inside the text. The
// literal for that case is in two parts because 'b' is a hex digit and would otherwise join the
// \xBF escape.
TEST(PointLineReader, DeliversTheLinesOfEachFixture) {
  const struct {
    const char* file;
    Lines expected;
  } cases[] = {
      {"empty_point_file.txt", {}},
      {"bom_only.txt", {}},
      {"last_line_without_end.txt", {"a", "last line"}},
      {"crlf_at_end.txt", {"a", "b"}},
      {"cr_cr_line_ends.txt", {"a", "", "b"}},
      {"bom_then_point_line.txt", {"1 2 3 4 5 6"}},
      {"bom_inside_text.txt",
       {"a",
        "\xEF\xBB\xBF"
        "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ReadAllLines(DataFile(c.file)), c.expected);
  }
}

// A mark left in front of the "1" would make the first field no number, and the parse would fail.
TEST(PointLineReader, FirstLineAfterTheByteOrderMarkParsesAsWithout) {
  PointLineReader reader;
  reader.Open(DataFile("bom_then_point_line.txt"));
  ASSERT_FALSE(reader.EndOfStream());
  PointRecord record;
  ASSERT_TRUE(ParsePointLine(reader.ReadLine(), '.', {0, 1, 2, 3, 4, 5}, record));
  EXPECT_EQ(record.x, 1);
  EXPECT_EQ(record.pom, 6);
  EXPECT_TRUE(reader.EndOfStream());
}

TEST(PointLineReader, RejectsFilesThatAreNotUtf8) {
  for (const char* file :
       {"utf16le_with_bom.txt", "lone_e9_in_heading.txt", "char_cut_short_at_end.txt"}) {
    SCOPED_TRACE(file);
    ExpectDecodingError(DataFile(file));
  }
}

// The valid row mixes characters of two, three and four bytes and ends with F4 8F BF BF, the last
// code point U+10FFFF. One step further, F4 90 80 80 would decode to 0x110000. E0 9F BF would be
// 0x7FF, which fits in two bytes, and ED A0 80 would be 0xD800.
TEST(PointLineReader, DecodesStrictly) {
  const struct {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF", true},
      {"\x80", false},              // a continuation byte alone
      {"\xC0\x80", false},          // overlong NUL
      {"\xE0\x9F\xBF", false},      // overlong three-byte form
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xE2\x82"
       "a",
       false},  // a character cut short inside the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const GeneratedFile file(c.bytes);
    if (c.valid) {
      // The decoded text comes back as the same UTF-8 bytes, in a single line.
      EXPECT_EQ(ReadAllLines(file.path()), Lines{c.bytes});
    } else {
      ExpectDecodingError(file.path());
    }
  }
}

TEST(PointLineReader, JoinsWhatTheBlockBoundarySplits) {
  const std::string euro = "\xE2\x82\xAC";
  const std::string clef = "\xF0\x9D\x84\x9E";
  // With 4095 letters, the next byte is the last of the first block: the euro sign leaves one byte
  // there and two in the second block. The mark, 4091 letters and two bytes of the clef also make
  // 4096. A CR in that last place ends the line by itself, yet an LF opening the next block must
  // not add an empty line.
  const struct {
    const char* what;
    std::string bytes;
    Lines expected;
  } cases[] = {
      {"three-byte character across the boundary",
       std::string(kBlockSize - 1, 'a') + euro + "\nb",
       {std::string(kBlockSize - 1, 'a') + euro, "b"}},
      {"four-byte character across the boundary, after a byte-order mark",
       "\xEF\xBB\xBF" + std::string(kBlockSize - 5, 'a') + clef,
       {std::string(kBlockSize - 5, 'a') + clef}},
      {"CR at the end of a block, LF at the start of the next",
       std::string(kBlockSize - 1, 'a') + "\r\nb",
       {std::string(kBlockSize - 1, 'a'), "b"}},
      {"lone CR at the end of a block",
       std::string(kBlockSize - 1, 'a') + "\rb",
       {std::string(kBlockSize - 1, 'a'), "b"}},
      {"CR LF as the last bytes of a full block",
       std::string(kBlockSize - 2, 'a') + "\r\n",
       {std::string(kBlockSize - 2, 'a')}},
      {"a line longer than several blocks",
       std::string(3 * kBlockSize + 7, 'a') + "\nb\n",
       {std::string(3 * kBlockSize + 7, 'a'), "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GeneratedFile file(c.bytes);
    const Lines lines = ReadAllLines(file.path());
    // EXPECT_EQ would print both lists in full on a failure, so only the truth of the comparison
    // goes to the macro and Abbreviate supplies the text.
    EXPECT_TRUE(lines == c.expected)
        << Abbreviate(lines) << " instead of " << Abbreviate(c.expected);
  }
}

TEST(PointLineReader, FailsWhenTheBlockWithTheBadByteIsFirstNeeded) {
  // The second block starts with a good line; the bad byte after it fails the whole block.
  const GeneratedFile file(std::string(kBlockSize - 1, 'a') + "\n" + "good\n\xE9\n");
  PointLineReader reader;
  reader.Open(file.path());
  ASSERT_FALSE(reader.EndOfStream());
  EXPECT_EQ(reader.ReadLine(), std::string(kBlockSize - 1, 'a'));
  // The first line ended exactly with its block, so the reader must load the second block to tell
  // whether more follows. The "good" line in it is never delivered.
  EXPECT_THROW(reader.EndOfStream(), PointFileDecodingError);
  EXPECT_THROW(reader.ReadLine(), PointFileDecodingError);  // and stays failed
}

TEST(PointLineReader, OpenErrorNamesTheAbsolutePathAndTheCause) {
  const std::string cwd = std::filesystem::current_path().string();
  // The expected path is absolute with "name/.." folded away, although that folder does not exist,
  // and a single space counts as a file name. The folder case expects DataFile("") unchanged, so
  // the test data path must itself be absolute.
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {"no_such_folder/../no_such_file.txt",
       "Cannot open file \"" + cwd + "/no_such_file.txt\". No such file or directory"},
      {" ", "Cannot open file \"" + cwd + "/ \". No such file or directory"},
      {DataFile(""), "Cannot open file \"" + DataFile("") + "\". Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PointLineReader reader;
    try {
      reader.Open(c.path);
      ADD_FAILURE() << "opened";
    } catch (const PointFileOpenError& error) {
      EXPECT_EQ(error.what(), c.expected);
    }
    // After a failed Open the reader reports the end instead of throwing.
    EXPECT_TRUE(reader.EndOfStream());
  }
}

TEST(PointLineReader, ReadsTheFileAgainAfterClose) {
  PointLineReader reader;
  // The first pass leaves the line "b" unread, so the second shows that nothing of it survives
  // Close. Closing twice must do no harm.
  for (int pass = 0; pass < 2; ++pass) {
    reader.Open(DataFile("crlf_at_end.txt"));
    ASSERT_FALSE(reader.EndOfStream());
    EXPECT_EQ(reader.ReadLine(), "a");
    reader.Close();
    reader.Close();
    EXPECT_TRUE(reader.EndOfStream());
  }
}

// A failing disk: the lines of the blocks read before the failure come, then the error, and it
// stays (the file must not look shorter than it is).
TEST(PointLineReader, AFailingReadIsAnErrorNotTheEnd) {
  const struct {
    off_t failAt;
    Lines before;
  } cases[] = {
      {0, {}},
      {kBlockSize, {"first", std::string(kBlockSize - 13, 'x')}},
  };
  // The first line takes 6 bytes, the second 4083 and its CR LF 2, which makes 4091; "split" fills
  // the block to 4096. When the second block fails, that half line must not be handed out as a
  // line.
  const GeneratedFile file("first\n" + std::string(kBlockSize - 13, 'x') +
                           "\r\nsplit line\nlast\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failAt);
    FailReadsOf(file.path(), c.failAt, 1, EIO);
    PointLineReader reader;
    // Open stands outside the try block: even when the read at offset 0 fails, the error has to
    // come from the calls after it.
    reader.Open(file.path());
    Lines lines;
    const std::string expected = "Cannot read file \"" + file.path() + "\". " + std::strerror(EIO);
    try {
      while (!reader.EndOfStream()) lines.push_back(reader.ReadLine());
      ADD_FAILURE() << "no error";
    } catch (const PointFileReadError& error) {
      EXPECT_EQ(error.what(), expected);
    }
    EXPECT_EQ(lines, c.before) << Abbreviate(lines);
    StopFailingReads();
    // Reads would succeed again by now, so this throw comes from a failure the reader has kept.
    EXPECT_THROW(reader.EndOfStream(), PointFileReadError);
    reader.Close();
    // A new reader gets all four lines, which shows that the file was whole.
    EXPECT_EQ(ReadAllLines(file.path()).size(), 4u);
  }
}

}  // namespace
