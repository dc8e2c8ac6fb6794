#include "gis/gis_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "results/result_format.h"

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST(GpkgFieldName, KeepsEveryColumnDistinctWhenCaseIsIgnored) {
  // The CSV's columns, its station column and the density field's.
  std::vector<std::string> columns(kResultCsvColumns.begin(), kResultCsvColumns.end());
  columns.emplace_back(kResultCsvStationColumn);
  for (const char* field :
       {"rho_field", "rho_field_se", "rho_field_n", "bouguer_reference", "bouguer_field"}) {
    columns.emplace_back(field);
  }
  std::set<std::string> seen;
  for (const std::string& column : columns) {
    const std::string name = GpkgFieldName(column);
    EXPECT_EQ(name, column);
    EXPECT_TRUE(seen.insert(Lower(name)).second) << column << " -> " << name;
  }
  // A CSV written with the former names.
  EXPECT_EQ(GpkgFieldName("p_nte"), "disk_nte");
  EXPECT_EQ(GpkgFieldName("P_nte"), "ring_nte");
  EXPECT_EQ(GpkgFieldName("n"), "disk_n");
  EXPECT_EQ(GpkgFieldName("N"), "ring_n");
  EXPECT_EQ(GpkgFieldName("se_d"), "se_d");
}

TEST(CsvColumnKind, TypesEachColumn) {
  const struct {
    const char* column;
    GisFieldKind kind;
    bool wholePoints;
  } cases[] = {{"point", GisFieldKind::kReal, false},
               {"point", GisFieldKind::kInteger64, true},
               {"x", GisFieldKind::kReal, true},
               {"ring_pom", GisFieldKind::kReal, true},
               {"P_pom", GisFieldKind::kReal, true},
               {"d", GisFieldKind::kReal, true},
               {"disk_n", GisFieldKind::kInteger, true},
               {"ring_n", GisFieldKind::kInteger, false},
               {"n", GisFieldKind::kInteger, true},
               {"N", GisFieldKind::kInteger, true},
               {"passed", GisFieldKind::kInteger, true},
               {"rho_field_n", GisFieldKind::kInteger, true},
               {"se_d", GisFieldKind::kReal, true},
               {"station", GisFieldKind::kText, true},
               {"status", GisFieldKind::kText, true},
               {"field_note", GisFieldKind::kText, true},
               {"bouguer_field", GisFieldKind::kReal, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(CsvColumnKind(c.column, c.wholePoints), c.kind) << c.column;
  }
}

}  // namespace
