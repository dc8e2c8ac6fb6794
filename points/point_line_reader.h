#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

// The point file cannot be opened: "Cannot open file "<absolute path>". <cause>".
class PointFileOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The point file is not valid UTF-8:
// "No mapping for the Unicode character exists in the target multi-byte code page".
class PointFileDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reading the open point file fails (an I/O error, not its end):
// "Cannot read file "<absolute path>". <cause>".
class PointFileReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Delivers a UTF-8 point file line by line. The file is read in 4096-byte blocks, each checked
// strictly as UTF-8 when it is first needed (a character that straddles two blocks is checked
// whole); a byte-order mark at the very start is dropped. Lines end at LF, CR LF or a lone CR;
// text after the last line end is a last line. A failing read is an error, never the end of the
// file: a run on a failing disk must not finish as if the file were shorter.
class PointLineReader {
 public:
  PointLineReader() = default;
  PointLineReader(const PointLineReader&) = delete;
  PointLineReader& operator=(const PointLineReader&) = delete;
  ~PointLineReader();  // closes; never throws

  // Throws PointFileOpenError; nothing has been read then.
  void Open(const std::string& path);
  // True once every character has been delivered. Throws PointFileDecodingError and
  // PointFileReadError.
  bool EndOfStream();
  // The next line without its line end; call only while EndOfStream() is false.
  // Throws PointFileDecodingError and PointFileReadError.
  std::string ReadLine();
  // Releases the file; a second call does nothing.
  void Close();

 private:
  // True while a character remains to be delivered; reads and checks blocks as needed.
  bool EnsureAvailable();
  // Reads and checks the next block. Called only when every checked character has been delivered.
  void FillBuffer();
  void CloseDescriptor() noexcept;

  int fd_ = -1;                     // owned; -1 when closed
  std::string path_;                // as given to Open, for the read error's message
  std::unique_ptr<char[]> buffer_;  // the bytes held back from the last block, then one block
  std::size_t pos_ = 0;             // next character to deliver
  std::size_t checkedEnd_ = 0;      // end of the bytes checked as whole characters
  std::size_t bufferEnd_ = 0;       // end of the bytes read; a cut-short character may precede it
  bool atFileEnd_ = true;
  bool atFileStart_ = false;  // the byte-order mark is looked for in the first block only
  bool failed_ = false;       // the file is not UTF-8: every later read fails as well
  int readError_ = 0;         // errno of a failed read: every later read fails as well
};
