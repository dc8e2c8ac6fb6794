#include "store/point_table.h"

#include <cfloat>
#include <charconv>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "points/parse_locale_number.h"

namespace {

constexpr const char* kSchema =
    "create table xyz (x number, y number, nte number, faa number, pom number, PRIMARY KEY (x,y));";
constexpr const char* kBeginTransaction = "begin transaction;";
constexpr const char* kInsert = "insert or ignore into xyz values (?, ?, ?, ?, ?);";
constexpr const char* kCommitTransaction = "commit transaction;";

// The window query format "select x,y,nte,faa,pom from xyz where x >=%lf and x <=%lf and y >=%lf
// and y <= %lf\n", cut at its four conversions.
constexpr std::string_view kWindowParts[] = {
    "select x,y,nte,faa,pom from xyz where x >=", " and x <=", " and y >=", " and y <= ", "\n"};

// "%lf" of the largest finite double: a sign, 309 integer digits, the point and six decimals.
constexpr std::size_t kMaxBoundChars = 1 + (DBL_MAX_10_EXP + 1) + 1 + 6;

constexpr std::size_t WindowQueryCapacity() {
  std::size_t size = 4 * kMaxBoundChars + 1;  // the terminating zero
  for (const std::string_view part : kWindowParts) {
    size += part.size();
  }
  return size;
}

// Holds the window query of any four bounds, so a text never needs cutting.
using WindowQueryBuffer = char[WindowQueryCapacity()];

// Writes the window query with its terminating zero into `buffer` and returns its length.
// std::to_chars with six fixed decimals writes exactly what "%lf" writes in the classic locale,
// whatever locale the process is in.
std::size_t ComposeWindowQuery(WindowQueryBuffer& buffer, double x, double y, double r) {
  const double bounds[4] = {x - r, x + r, y - r, y + r};
  char* out = buffer;
  char* const last = buffer + sizeof buffer - 1;  // kept for the terminating zero
  for (int i = 0; i < 4; ++i) {
    out += kWindowParts[i].copy(out, kWindowParts[i].size());
    const std::to_chars_result written =
        std::to_chars(out, last, bounds[i], std::chars_format::fixed, 6);
    if (written.ec != std::errc()) {
      throw std::length_error("window query longer than its buffer");  // ruled out by its size
    }
    out = written.ptr;
  }
  out += kWindowParts[4].copy(out, kWindowParts[4].size());
  *out = '\0';
  return static_cast<std::size_t>(out - buffer);
}

// SQLite renders a real with '.'; under a comma locale the text is converted as the point file's
// fields are, so the '.' becomes ',' first. Short texts (all that SQLite renders for a number) are
// rewritten on the stack, as this runs for every neighbour of every point.
double ReadValue(const SqliteQuery& query, int column, char decimalSeparator) {
  const char* const text = query.ColumnText(column);
  const std::string_view view = text != nullptr ? text : "";
  if (decimalSeparator != ',') {
    return ParseLocaleNumberOrThrow(view, decimalSeparator);
  }
  char shortText[64];
  std::string longText;
  char* rewritten = shortText;
  if (view.size() > sizeof shortText) {
    longText.resize(view.size());
    rewritten = longText.data();
  }
  for (std::size_t i = 0; i < view.size(); ++i) {
    rewritten[i] = view[i] == '.' ? ',' : view[i];
  }
  return ParseLocaleNumberOrThrow(std::string_view(rewritten, view.size()), ',');
}

}  // namespace

SqliteStatement OpenPointTable(SqliteDb& db) {
  db.OpenDatabase(":memory:");
  db.ExecuteSql(kSchema);
  db.ExecuteSql(kBeginTransaction);
  return db.PrepareStatement(kInsert);
}

void AddPoint(SqliteStatement& insert, const PointRecord& record) {
  insert.BindDouble(1, record.x);
  insert.BindDouble(2, record.y);
  insert.BindDouble(3, record.nte);
  insert.BindDouble(4, record.faa);
  insert.BindDouble(5, record.pom);
  insert.ExecuteUpdate();
  insert.Reset();
}

void FinishLoad(SqliteDb& db, SqliteStatement& insert) {
  insert.Finalize();
  db.ExecuteSql(kCommitTransaction);
}

std::string WindowQueryText(double x, double y, double outerRadiusM) {
  WindowQueryBuffer buffer;
  const std::size_t length = ComposeWindowQuery(buffer, x, y, outerRadiusM);
  return std::string(buffer, length);
}

SqliteQuery QueryWindow(SqliteDb& db, double x, double y, double outerRadiusM) {
  WindowQueryBuffer buffer;
  ComposeWindowQuery(buffer, x, y, outerRadiusM);
  return db.RunQuery(buffer);
}

NeighbourRow ReadNeighbour(SqliteQuery& query, char decimalSeparator) {
  NeighbourRow row;
  row.x = ReadValue(query, 0, decimalSeparator);
  row.y = ReadValue(query, 1, decimalSeparator);
  row.nte = ReadValue(query, 2, decimalSeparator);
  row.faa = ReadValue(query, 3, decimalSeparator);
  row.pom = ReadValue(query, 4, decimalSeparator);
  return row;
}

void ClosePointTable(SqliteDb& db) { db.CloseDatabase(); }
