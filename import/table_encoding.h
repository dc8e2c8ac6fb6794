#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character encoding of a station table. The import works in UTF-8: a table in UTF-8 is read
// as it is, one saved by a program that writes Windows-1252 (a spreadsheet's classic "CSV" on
// Windows in western Europe and the Americas: `Länge (°)`, `Höhe über NN (m)`) is converted, so
// that its column names match and its station names reach the outputs as valid UTF-8.

// The names --encoding takes (ImportOptions::encoding; empty: told from the bytes).
inline constexpr char kUtf8Encoding[] = "utf-8";
inline constexpr char kWindows1252Encoding[] = "windows-1252";

// The canonical name of an encoding a user names: "utf-8" for "utf-8" or "utf8", "windows-1252"
// for "windows-1252" or "cp1252", in any case; empty for any other.
std::string CanonicalEncodingName(std::string_view name);

// The offset of the first byte of `text` that does not begin or continue a well-formed UTF-8
// sequence (RFC 3629: no overlong forms, no surrogates, nothing beyond U+10FFFF), or npos.
std::size_t FirstInvalidUtf8(std::string_view text);

struct DecodedTable {
  std::string text;  // UTF-8
  // What the report says of the encoding when it was told from the bytes and is not UTF-8, "not
  // UTF-8 (byte 0xE4 on line 1); read as Windows-1252, in which it is 'ä' ...". Empty otherwise.
  std::string note;
};

// `bytes` as UTF-8 text. `encoding` is empty (UTF-8 when the bytes are valid UTF-8, Windows-1252
// otherwise, with a note) or a name that CanonicalEncodingName knows. Throws TableError
// (import/table_reader.h) for another name, and when the bytes cannot be the encoding: a byte
// order mark of UTF-16 or UTF-32, a zero byte (which no text table holds, and UTF-16 holds in
// nearly every other byte), a byte that is not UTF-8 under "utf-8", one that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), or a UTF-8 byte order mark before bytes that are not
// UTF-8 or under "windows-1252". The message names the byte and its line.
DecodedTable DecodeTableBytes(std::string bytes, std::string_view encoding);
