#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The settings record: exactly what the settings file holds, 560 bytes, little-endian, no header.
// The members mirror the file's fields and gaps with their natural alignment; the file's bytes
// are still written and read field by field (EncodeCfgRecord, DecodeCfgRecord), so the file's
// layout never depends on the compiler's.
inline constexpr std::size_t kCfgRecordSize = 560;
inline constexpr std::size_t kCfgPathFieldSize = 255;  // text and its NUL
inline constexpr std::size_t kCfgPathMaxBytes = kCfgPathFieldSize - 1;

using CfgPathField = std::array<char, kCfgPathFieldSize>;

struct CfgRecord {
  CfgPathField poc_path{};  // offset 0: point-file path, UTF-8, NUL-terminated
  CfgPathField out_path{};  // offset 255: result-file path
  // offset 510: two bytes of alignment gap
  double inradius = 0;          // offset 512, metres
  double outradius = 0;         // offset 520, metres
  std::int32_t min_points = 0;  // offset 528
  std::int32_t col_gx = 0;      // offset 532; column indices: 0 for A to 25 for Z, -1 for none
  std::int32_t col_gy = 0;      // offset 536
  std::int32_t col_bod = 0;     // offset 540
  std::int32_t col_nte = 0;     // offset 544
  std::int32_t col_faa = 0;     // offset 548
  std::int32_t col_pom = 0;     // offset 552
  // offset 556: four bytes of gap, the record's size being a multiple of 8
};

static_assert(sizeof(CfgRecord) == kCfgRecordSize);
static_assert(offsetof(CfgRecord, out_path) == 255);
static_assert(offsetof(CfgRecord, inradius) == 512);
static_assert(offsetof(CfgRecord, outradius) == 520);
static_assert(offsetof(CfgRecord, min_points) == 528);
static_assert(offsetof(CfgRecord, col_gx) == 532);
static_assert(offsetof(CfgRecord, col_pom) == 552);

using CfgBytes = std::array<unsigned char, kCfgRecordSize>;

// The record as the file's 560 bytes; the gaps are written as zeros.
CfgBytes EncodeCfgRecord(const CfgRecord& record);
// The record from the file's 560 bytes; the gaps are ignored.
CfgRecord DecodeCfgRecord(const CfgBytes& bytes);

// Puts `text` and a NUL into `field` and zeros the rest. Returns false, leaving the field as it
// was, when the text does not fit (more than 254 bytes) or holds a NUL of its own: a path is
// never stored cut short.
bool SetCfgPathField(CfgPathField& field, std::string_view text);
// The bytes of `field` up to its first NUL, or all 255 when it holds none.
std::string CfgPathFieldText(const CfgPathField& field);
