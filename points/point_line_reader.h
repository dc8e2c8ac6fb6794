#pragma once

#include <cstdio>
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

// Delivers a UTF-8 point file line by line. The file is read in 4096-byte blocks, each checked
// strictly as UTF-8 when it is first needed (a character that straddles two blocks is checked
// whole); a byte-order mark at the very start is dropped. Lines end at LF, CR LF or a lone CR;
// text after the last line end is a last line; a read failure counts as the end of the file.
class PointLineReader {
 public:
  PointLineReader() = default;
  PointLineReader(const PointLineReader&) = delete;
  PointLineReader& operator=(const PointLineReader&) = delete;
  ~PointLineReader();  // closes; never throws

  // Throws PointFileOpenError; nothing has been read then.
  void Open(const std::string& path);
  // True once every character has been delivered. Throws PointFileDecodingError.
  bool EndOfStream();
  // The next line without its line end; call only while EndOfStream() is false.
  // Throws PointFileDecodingError.
  std::string ReadLine();
  // Releases the file; a second call does nothing.
  void Close();

 private:
  // ... members of the implementation
};
