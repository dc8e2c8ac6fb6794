#!/usr/bin/env bash
# Makes the Debian package of a build folder, unpacks it into a temporary root and checks what a
# user gets: programs that run from there, a valid desktop entry and metainfo, the icon and a man
# page for every program.
# Usage: check_package.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check_package: $*" >&2
  exit 1
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
[ "$(dpkg-deb -f "$deb" Package)" = tovrel-density ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
for library in libqt6widgets6 libsqlite3-0 libproj25 libgdal libc6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
for program in tovrel-density tovrel-density-cli tovrel-density-map tovrel-density-import tovrel-density-sweep; do
  [ -x "$bin/$program" ] || fail "no $program in the package"
done
for program in tovrel-bench tovrel-make-survey; do
  [ ! -e "$bin/$program" ] || fail "$program is not for users but is in the package"
done
# The companion's GIS module (PROJ and GDAL), which it finds from its own folder.
module=$root/usr/lib/tovrel-density/tovrel-density-gis.so
[ -f "$module" ] || fail "no GIS module in the package"
for program in "$bin"/* "$module"; do
  # A path into the build folder would make the installed program load the build's libraries.
  if readelf -d "$program" | grep -Eq 'R(UN)?PATH'; then
    fail "$(basename "$program") carries an RPATH"
  fi
done

# The unpacked companion on its own, not the build's.
"$bin/tovrel-density-cli" --version | grep -qF "$version" || fail "--version does not say $version"
"$bin/tovrel-density-cli" --quiet "$source/examples/survey.txt" "$work/survey_tovrel.dat" >"$work/run.log"
[ "$(wc -l <"$work/survey_tovrel.dat")" -eq 2001 ] || fail "the example's result file is not 2001 lines"
# The unpacked map program draws that result without a display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/tovrel-density-map" \
  "$work/survey_tovrel.dat" "$work/map.png" --size 800x500 || fail "the map program failed"
file "$work/map.png" | grep -q "PNG image data, 800 x 500" || fail "the map is not an 800 x 500 PNG"

# The unpacked import turns a small station table into a point file, with PROJ's database of the
# system and without the network.
printf 'station,lon,lat,h,g\nGS1,22,-30,1000,979000\nGS2,22.01,-30.01,1010,979001\n' >"$work/stations.csv"
"$bin/tovrel-density-import" "$work/stations.csv" "$work/stations.txt" --station station --lon lon \
  --lat lat --height h --gravity g --crs-to "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m" \
  2>"$work/import.log" || { cat "$work/import.log" >&2; fail "the import failed"; }
[ "$(wc -l <"$work/stations.txt")" -eq 3 ] || fail "the import's point file is not 3 lines"
[ -f "$work/stations_stations.csv" ] || fail "the import wrote no station map"
[ -f "$work/stations.prj" ] || fail "the import wrote no .prj beside the point file"
# The unpacked companion writes a GeoPackage through the system's GDAL, in the import's CRS, with
# the package's GIS module.
"$bin/tovrel-density-cli" --quiet "$source/examples/survey.txt" "$work/survey_gis.dat" --crs 32734 \
  --gpkg "$work/survey.gpkg" 2>"$work/gis.log" >/dev/null || { cat "$work/gis.log" >&2; fail "--gpkg failed"; }
[ -s "$work/survey.gpkg" ] || fail "the companion wrote no GeoPackage"

desktop-file-validate "$root/usr/share/applications/tovrel-density.desktop"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" ||
  { cat "$work/appstream.log" >&2; fail "the metainfo does not validate"; }
grep -q '<project_license>MIT</project_license>' "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "the metainfo does not name the MIT licence"
for size in 16 24 32 48 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/tovrel-density.png
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "no ${size}x$size icon"
done

# The licences in Debian's machine-readable copyright format, the project's own first.
copyright=$root/usr/share/doc/tovrel-density/copyright
[ -f "$copyright" ] || fail "no $copyright"
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in Debian's machine-readable format"
for stanza in 'Files: \*' 'Files: view/viridis.cpp' 'License: MIT' 'License: CC0-1.0'; do
  grep -q "^$stanza\$" "$copyright" || fail "the copyright file lacks \"$stanza\""
done

# Every program has a man page: the window's written by hand, which renders without a warning, and
# the command-line programs' from help2man, with their options.
for program in "$bin"/*; do
  name=$(basename "$program")
  page=$root/usr/share/man/man1/$name.1.gz
  [ -f "$page" ] || fail "no man page for $name"
  zcat "$page" | grep -q "^\.TH \"\?${name^^}\"\? \"\?1" || fail "$page is not a man page of $name"
  if [ "$name" = tovrel-density ]; then
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1) || fail "$page does not render"
    [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
    continue
  fi
  zcat "$page" | grep -qF -- '\-\-version' || fail "the man page of $name lacks its options"
done
echo "$(basename "$deb") checked"
