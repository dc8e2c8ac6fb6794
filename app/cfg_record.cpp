/*
 * Converts the settings record to and from its fixed byte image, and keeps the path fields well
 * formed. Encoding and decoding visit the same members at offsets taken from the struct, so a new
 * member has to be added to both or it is lost in one direction. Signed integers and doubles are
 * first turned into unsigned values of the same width and then split or joined by shifts, which
 * gives the same bytes whatever the machine's byte order.
 */
#include "app/cfg_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The lowest byte goes first and the cast drops the higher bits: 560, which is 0x230, becomes 48,
// 2, 0, 0.
void PutUint32(CfgBytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

void PutUint64(CfgBytes& bytes, std::size_t offset, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

std::uint32_t GetUint32(const CfgBytes& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    // Widened before the shift: a byte of 128 or more moved up by 24 bits would not fit a signed
    // int.
    value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
  }
  return value;
}

std::uint64_t GetUint64(const CfgBytes& bytes, std::size_t offset) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) {
    // The 64-bit cast is required, since shifting an int by 32 or more is undefined.
    value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
  }
  return value;
}

// The conversion wraps modulo 2^32, so -1 is stored as four bytes of 255, and GetInt32 turns them
// back into -1.
void PutInt32(CfgBytes& bytes, std::size_t offset, std::int32_t value) {
  PutUint32(bytes, offset, static_cast<std::uint32_t>(value));
}

std::int32_t GetInt32(const CfgBytes& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(GetUint32(bytes, offset));
}

// The bit pattern is copied, not the value converted, so infinities, NaNs and negative zero
// survive the round trip.
void PutDouble(CfgBytes& bytes, std::size_t offset, double value) {
  PutUint64(bytes, offset, std::bit_cast<std::uint64_t>(value));
}

double GetDouble(const CfgBytes& bytes, std::size_t offset) {
  return std::bit_cast<double>(GetUint64(bytes, offset));
}

}  // namespace

CfgBytes EncodeCfgRecord(const CfgRecord& record) {
  // No later step writes the gaps at 510 to 511 and 556 to 559; their zeros come from this
  // initialisation.
  CfgBytes bytes{};
  std::memcpy(bytes.data() + offsetof(CfgRecord, poc_path), record.poc_path.data(),
              kCfgPathFieldSize);
  std::memcpy(bytes.data() + offsetof(CfgRecord, out_path), record.out_path.data(),
              kCfgPathFieldSize);
  PutDouble(bytes, offsetof(CfgRecord, inradius), record.inradius);
  PutDouble(bytes, offsetof(CfgRecord, outradius), record.outradius);
  PutInt32(bytes, offsetof(CfgRecord, min_points), record.min_points);
  PutInt32(bytes, offsetof(CfgRecord, col_gx), record.col_gx);
  PutInt32(bytes, offsetof(CfgRecord, col_gy), record.col_gy);
  PutInt32(bytes, offsetof(CfgRecord, col_bod), record.col_bod);
  PutInt32(bytes, offsetof(CfgRecord, col_nte), record.col_nte);
  PutInt32(bytes, offsetof(CfgRecord, col_faa), record.col_faa);
  PutInt32(bytes, offsetof(CfgRecord, col_pom), record.col_pom);
  return bytes;
}

// Any 560 bytes decode, as no value is checked. Users of the record must expect column indices
// outside 0 to 25, radii that are not finite and paths without a NUL.
CfgRecord DecodeCfgRecord(const CfgBytes& bytes) {
  CfgRecord record;
  std::memcpy(record.poc_path.data(), bytes.data() + offsetof(CfgRecord, poc_path),
              kCfgPathFieldSize);
  std::memcpy(record.out_path.data(), bytes.data() + offsetof(CfgRecord, out_path),
              kCfgPathFieldSize);
  record.inradius = GetDouble(bytes, offsetof(CfgRecord, inradius));
  record.outradius = GetDouble(bytes, offsetof(CfgRecord, outradius));
  record.min_points = GetInt32(bytes, offsetof(CfgRecord, min_points));
  record.col_gx = GetInt32(bytes, offsetof(CfgRecord, col_gx));
  record.col_gy = GetInt32(bytes, offsetof(CfgRecord, col_gy));
  record.col_bod = GetInt32(bytes, offsetof(CfgRecord, col_bod));
  record.col_nte = GetInt32(bytes, offsetof(CfgRecord, col_nte));
  record.col_faa = GetInt32(bytes, offsetof(CfgRecord, col_faa));
  record.col_pom = GetInt32(bytes, offsetof(CfgRecord, col_pom));
  return record;
}

bool SetCfgPathField(CfgPathField& field, std::string_view text) {
  // Checked before the field is touched. 254 bytes still leave one for the NUL, 255 do not; an
  // inner NUL would make CfgPathFieldText stop early.
  if (text.size() > kCfgPathMaxBytes || text.find('\0') != std::string_view::npos) {
    return false;
  }
  // Clears what a longer earlier path left behind and supplies the closing NUL.
  field.fill('\0');
  std::copy(text.begin(), text.end(), field.begin());
  return true;
}

std::string CfgPathFieldText(const CfgPathField& field) {
  // The search is bounded by the field, so a field without a NUL does not run on into the next
  // member.
  const auto end = std::find(field.begin(), field.end(), '\0');
  return std::string(field.begin(), end);
}
