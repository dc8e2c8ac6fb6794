#pragma once

#include <string_view>

// The station map that tovrel-density-import writes beside a point file and that
// tovrel-density-cli reads to name the points of its CSV: CSV after RFC 4180 (tables/csv.h),
// comma-separated, CR LF line ends, a header row. The importer writes the columns
//   point,station,<the two coordinate columns of the table, named as there>,same_xy_as,readings
// point is the point number of the point file (a whole number), station the station's name as
// the table has it, the coordinates as the table wrote them; same_xy_as is, for a station whose
// x and y an earlier station of the point file already has, the point number of the first of
// them (empty otherwise); readings is how many rows of the table were averaged into the point
// (1 unless the importer ran with --repeats mean). A reader needs only point and station, found
// in any order and any case; it ignores the other columns.

inline constexpr std::string_view kStationMapPointColumn = "point";
inline constexpr std::string_view kStationMapStationColumn = "station";
inline constexpr std::string_view kStationMapSameXyColumn = "same_xy_as";
inline constexpr std::string_view kStationMapReadingsColumn = "readings";
inline constexpr char kStationMapDelimiter = ',';
inline constexpr std::string_view kStationMapLineEnd = "\r\n";
