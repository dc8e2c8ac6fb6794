#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Coordinates between two coordinate reference systems, by PROJ. A CRS is named in one of the
// forms of crs/crs.h: "EPSG:32734" (a bare "32734" is read as that), a PROJ string such as
// "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m", or WKT; never by a name, which PROJ would match
// loosely. Axes are in the order of a map whatever
// the CRS declares: longitude before latitude, easting before northing. PROJ's database is read
// from the system's installation; nothing is fetched from the network.

// A CRS that PROJ does not know, or no way between two of them.
class CrsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TransformedPoint {
  double x = 0;
  double y = 0;
};

class CoordinateTransform {
 public:
  // From `from` to `to`. Throws CrsError.
  static CoordinateTransform Between(std::string_view from, std::string_view to);
  // From `from` to the geographic CRS of its own datum (longitude, latitude in degrees). Throws
  // CrsError.
  static CoordinateTransform ToGeographic(std::string_view from);

  CoordinateTransform(CoordinateTransform&&) noexcept;
  CoordinateTransform& operator=(CoordinateTransform&&) noexcept;
  ~CoordinateTransform();

  // The point in the target CRS, or nothing when it lies outside what the transform can handle;
  // `problem` then holds PROJ's reason.
  std::optional<TransformedPoint> Apply(double a, double b, std::string& problem) const;

 private:
  struct Handles;
  explicit CoordinateTransform(std::unique_ptr<Handles> handles) noexcept;
  std::unique_ptr<Handles> handles_;
};

// What a CRS gives as its first two coordinates.
enum class CrsKind {
  kGeographic,  // longitude and latitude, degrees
  kProjected,   // easting and northing on a map projection
  kGeocentric,  // X, Y and Z from the Earth's centre
  kOther,       // vertical, engineering, temporal and the like
};

// The kind of the CRS `name`. A bound CRS (a PROJ string with +towgs84, say) is of the kind of
// the CRS it binds, a compound one of the kind of its horizontal part. Throws CrsError.
CrsKind KindOfCrs(std::string_view name);

// Why the CRS `name` cannot be that of a point file's x and y in metres (crs/crs.h's
// Crs::MisfitForMetres: "a compound CRS, a horizontal CRS with heights"); empty when it can.
// Throws CrsError.
std::string MisfitForMetres(std::string_view name);

// "a geographic CRS", "a projected CRS", "a geocentric CRS" or "neither a geographic nor a
// projected CRS".
const char* DescribeCrsKind(CrsKind kind);

// "EPSG:326zz" or "EPSG:327zz": the WGS 84 UTM zone (1 to 60, north or south) that holds the
// longitude and latitude, in degrees.
std::string UtmCrsFor(double longitudeDeg, double latitudeDeg);

// The centre of the longitudes, in degrees from -180 to 180: the direction of the mean of their
// unit vectors on the circle, so that a survey across the antimeridian (179 and -179) is centred
// at 180, not at 0. 0 when there are none or they cancel out.
double CircularMeanLongitude(const std::vector<double>& longitudesDeg);
