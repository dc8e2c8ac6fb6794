/*
 * Turns the raw bytes of a table into UTF-8 text or throws a TableError that says what to do.
 * DecodeTableBytes resolves the encoding's name, turns away UTF-16 and zero bytes, and then
 * follows the named encoding or, without a name, tries UTF-8 first and Windows-1252 second. That
 * order matters: Windows-1252 gives a meaning to nearly every byte, so it can hardly fail and
 * would hide a UTF-8 table if tried first.
 */
#include "import/table_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "import/table_reader.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr char kAdvice[] = "save it as UTF-8 (\"CSV UTF-8\" in a spreadsheet) or as Windows-1252";

// The owner of an iconv descriptor.
class Converter {
 public:
  // iconv_open takes the target encoding first.
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  // A copy would close the same descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (Valid()) ::iconv_close(cd_);
  }
  // iconv_open signals failure with -1 cast to the handle type, not with a null pointer.
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

// The 1-based line of the byte at `offset`; lines end at LF, CR LF or a lone CR, as the table
// reader counts them.
std::size_t LineOf(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
    }
  }
  return line;
}

std::string ByteText(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// `offset` must lie inside `text`, since the byte there is read.
std::string Where(std::string_view text, std::size_t offset) {
  return "byte " + ByteText(static_cast<unsigned char>(text[offset])) + " on line " +
         std::to_string(LineOf(text, offset));
}

// `bytes` from Windows-1252 into UTF-8, by the C library's iconv. Throws TableError at a byte
// that Windows-1252 leaves undefined, its message beginning with `refusal`.
std::string FromWindows1252(const std::string& bytes, const char* refusal) {
  const Converter converter("UTF-8", "WINDOWS-1252");
  if (!converter.Valid()) {
    throw TableError(std::string("cannot convert from Windows-1252: ") + std::strerror(errno));
  }
  // Each byte becomes at most three of UTF-8 (U+20AC, the euro sign, and the like).
  std::string text(bytes.size() * 3, '\0');
  // iconv wants a non-const pointer but does not write to the input.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* out = text.data();
  std::size_t outLeft = text.size();
  if (::iconv(converter.Get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
    // iconv stops at the byte it cannot convert and leaves it in the count: 6 of 10 bytes left
    // means offset 4.
    const std::size_t offset = bytes.size() - inLeft;
    if (errno == EILSEQ || errno == EINVAL) {
      throw TableError(std::string(refusal) + ": " + Where(bytes, offset) +
                       " has no character in Windows-1252; " + kAdvice);
    }
    throw TableError(std::string("cannot convert from Windows-1252: ") + std::strerror(errno));
  }
  // Cuts the unused room: a lone ä has 3 bytes reserved, takes 2 and leaves 1.
  text.resize(text.size() - outLeft);
  return text;
}

// The character of Windows-1252 that the byte at `offset` stands for, in UTF-8.
std::string Windows1252Character(const std::string& bytes, std::size_t offset) {
  try {
    return FromWindows1252(bytes.substr(offset, 1), "");
  } catch (const TableError&) {
    // An undefined byte gives an empty string here; the conversion of the whole table then throws
    // with the full message.
    return {};
  }
}

}  // namespace

std::string CanonicalEncodingName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "utf-8" || lower == "utf8") return kUtf8Encoding;
  if (lower == "windows-1252" || lower == "cp1252") return kWindows1252Encoding;
  return {};
}

std::size_t FirstInvalidUtf8(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The length of the sequence and the range of its second byte, which rules out overlong
    // forms, surrogates and code points beyond U+10FFFF (RFC 3629, section 4).
    std::size_t length = 0;
    // The usual range of a continuation byte, narrowed below for four lead bytes. E0 9F BF would
    // be an overlong U+07FF, ED A0 80 the surrogate U+D800, F0 8F BF BF an overlong U+FFFF and F4
    // 90 80 80 U+110000.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // A continuation byte without a lead, C0 and C1 (overlong in any case) or F5 and above.
      return i;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= text.size()) return i;
      const unsigned char next = byte(i + k);
      // Reports the lead byte, not the one that broke the sequence: for E4 6E, "än" in
      // Windows-1252, that is the E4, the byte worth showing to the user.
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

DecodedTable DecodeTableBytes(std::string bytes, std::string_view name) {
  const std::string encoding = name.empty() ? std::string() : CanonicalEncodingName(name);
  // An empty result means an unknown name only if a name was given; without one the bytes decide.
  if (!name.empty() && encoding.empty()) {
    throw TableError("'" + std::string(name) + "' is not an encoding the import reads (" +
                     kUtf8Encoding + " or " + kWindows1252Encoding + ")");
  }
  const std::string_view view(bytes);
  // The little-endian mark of UTF-32 also begins with FF FE and ends here; the big-endian one
  // begins with zero bytes and is caught by the next test.
  if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
    throw TableError(
        "the table is UTF-16 (its byte order mark says so), which the import does "
        "not read; " +
        std::string(kAdvice));
  }
  // Must come before the UTF-8 check, which accepts a zero byte as ASCII.
  if (const std::size_t zero = view.find('\0'); zero != std::string_view::npos) {
    throw TableError(
        "the table is not text in UTF-8 or Windows-1252: it holds a zero byte on "
        "line " +
        std::to_string(LineOf(view, zero)) + " (UTF-16 has one in nearly every other byte); " +
        kAdvice);
  }
  const bool utf8Bom = view.starts_with(kUtf8Bom);
  if (encoding == kWindows1252Encoding) {
    // Windows-1252 would read the mark as three characters in front of the first column name.
    if (utf8Bom) {
      throw TableError(
          "the table begins with the byte order mark of UTF-8, so it is not "
          "Windows-1252 (--encoding windows-1252); give --encoding utf-8");
    }
    return {FromWindows1252(bytes, "not Windows-1252 (--encoding windows-1252)"), {}};
  }
  const std::size_t invalid = FirstInvalidUtf8(view);
  // `view` points into `bytes` and must not be used after this move. A UTF-8 byte order mark stays
  // in the text.
  if (invalid == std::string_view::npos) return {std::move(bytes), {}};
  if (encoding == kUtf8Encoding) {
    throw TableError("not UTF-8 (--encoding utf-8): " + Where(view, invalid) +
                     " does not begin or continue a character of UTF-8; --encoding windows-1252 "
                     "reads a table saved as Windows-1252");
  }
  // The mark settles the encoding, so there is no fallback to Windows-1252 and the bad byte is an
  // error.
  if (utf8Bom) {
    throw TableError("the table begins with the byte order mark of UTF-8, but " +
                     Where(view, invalid) + " does not begin or continue a character of UTF-8; " +
                     kAdvice);
  }
  DecodedTable decoded;
  const std::string character = Windows1252Character(bytes, invalid);
  decoded.text = FromWindows1252(bytes, "neither UTF-8 nor Windows-1252");
  decoded.note = "not UTF-8 (" + Where(view, invalid) +
                 "); read as Windows-1252, in which it is '" + character +
                 "' (--encoding utf-8 or windows-1252 names the encoding outright)";
  return decoded;
}
