# Shared by run.sh and test.sh: installs the Debian packages the build needs,
# skipping apt entirely when every one of them is already there.
# help2man makes the man pages at build time; dpkg-dev and file let CPack find the package's
# dependencies; desktop-file-utils and appstream validate the desktop entry and the metainfo, groff-base
# the window's hand-written man page;
# libproj-dev is PROJ for the import's coordinates, proj-data holds its database (proj.db);
# libgdal-dev is GDAL/OGR for the GeoPackage and GeoTIFF outputs and their gridding, gdal-bin
# its ogrinfo and gdalinfo for a user's (and a test's) look at them;
# clang-14 and libclang-rt-14-dev build the fuzz targets with libFuzzer and the engine's tests
# under ThreadSanitizer with the locking annotations checked.
TOVREL_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libsqlite3-dev libgtest-dev fonts-dejavu-core locales
  help2man dpkg-dev file desktop-file-utils appstream groff-base libproj-dev proj-data libgdal-dev gdal-bin python3-gdal clang-14 libclang-rt-14-dev)

tovrel_install_missing() {
  local missing=()
  local pkg
  for pkg in "${TOVREL_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds into the given folder; further arguments go to cmake. A folder configured
# with another generator or from another source folder is configured afresh. When configuring
# fails, its output is shown. TOVREL_BUILD_TARGETS, when set, names the only targets to build.
tovrel_build() {
  local dir=$1
  shift
  local fresh=()
  if [ -f "$dir/CMakeCache.txt" ]; then
    local generator home
    generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt")
    home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")
    if [ "$generator" != Ninja ] || [ "$home" != "$PWD" ]; then
      echo "$dir was configured with ${generator:-an unknown generator} from ${home:-elsewhere}; configuring it afresh."
      fresh=(--fresh)
    fi
  fi
  local log
  log=$(mktemp)
  if ! cmake "${fresh[@]}" -S . -B "$dir" -G Ninja "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "Configuring $dir failed." >&2
    return 1
  fi
  rm -f "$log"
  local targets=()
  if [ -n "${TOVREL_BUILD_TARGETS:-}" ]; then
    read -r -a targets <<<"$TOVREL_BUILD_TARGETS"
    targets=(--target "${targets[@]}")
  fi
  cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
}

# The tests check the decimal comma under a real locale; de_DE.UTF-8 is made once if missing.
tovrel_ensure_comma_locale() {
  if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "Could not make de_DE.UTF-8; the decimal-comma tests will be skipped."
}
