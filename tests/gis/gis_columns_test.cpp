/*
 * Checks how columns of the result table become fields of a GIS layer. GpkgFieldName must give
 * every column a name that stays unique when case is ignored, and CsvColumnKind must give each
 * listed column its field type. The first test lowers the names with Lower and collects them in a
 * set, so that a clash shows as a failed insert.
 */
#include "gis/gis_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "results/result_format.h"

namespace {

std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char can hold.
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
    // second is false when the lowered name is already in the set; p_nte and P_nte pass only
    // because they become disk_nte and ring_nte.
    EXPECT_TRUE(seen.insert(Lower(name)).second) << column << " -> " << name;
  }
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
  } cases[] = {{"point", GisFieldKind::kReal},     {"x", GisFieldKind::kReal},
               {"P_pom", GisFieldKind::kReal},     {"d", GisFieldKind::kReal},
               {"n", GisFieldKind::kInteger},      {"N", GisFieldKind::kInteger},
               {"passed", GisFieldKind::kInteger}, {"rho_field_n", GisFieldKind::kInteger},
               {"se_d", GisFieldKind::kReal},      {"station", GisFieldKind::kText},
               {"status", GisFieldKind::kText},    {"bouguer_field", GisFieldKind::kReal},
               {"field_note", GisFieldKind::kText}};
  for (const auto& c : cases) EXPECT_EQ(CsvColumnKind(c.column), c.kind) << c.column;
}

}  // namespace
