// The settings file: read from a file of the input's bytes, decoded, and put into the window's
// fields and back. The record's bytes survive encoding (all but the gaps), and fields that convert
// again give the same paths, columns and minimum, and radii that render to the same text.

#include <cstring>
#include <string>

#include "app/cfg_file.h"
#include "app/cfg_number_text.h"
#include "app/cfg_record.h"
#include "fuzz/fuzz_support.h"

namespace {

bool InGap(std::size_t offset) {
  return (offset >= 510 && offset < 512) || (offset >= 556 && offset < kCfgRecordSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzInput input(data, size);
  const char separator = input.Byte() % 2 == 0 ? '.' : ',';
  const std::string_view bytes = input.Rest();

  const MemoryFile file(bytes);
  CfgRecord record;
  const CfgReadResult read = ReadCfgFile(file.Path(), record);
  FUZZ_CHECK(read ==
             (bytes.size() >= kCfgRecordSize ? CfgReadResult::kRead : CfgReadResult::kFailed));
  if (read != CfgReadResult::kRead) return 0;

  const CfgBytes encoded = EncodeCfgRecord(record);
  for (std::size_t i = 0; i < kCfgRecordSize; ++i) {
    FUZZ_CHECK(encoded[i] == (InGap(i) ? 0 : static_cast<unsigned char>(bytes[i])));
  }

  const CfgFields fields = CfgFieldsFromRecord(record, separator);
  CfgRecord again;
  if (!FillCfgRecord(fields, separator, again)) return 0;
  FUZZ_CHECK(CfgPathFieldText(again.poc_path) == fields.pocPath);
  FUZZ_CHECK(CfgPathFieldText(again.out_path) == fields.outPath);
  FUZZ_CHECK(again.min_points == record.min_points);
  FUZZ_CHECK(again.col_gx == record.col_gx && again.col_gy == record.col_gy &&
             again.col_bod == record.col_bod && again.col_nte == record.col_nte &&
             again.col_faa == record.col_faa && again.col_pom == record.col_pom);
  FUZZ_CHECK(RenderCfgNumber(again.inradius, separator) == fields.inradius);
  FUZZ_CHECK(RenderCfgNumber(again.outradius, separator) == fields.outradius);
  return 0;
}
