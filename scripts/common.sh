# Shared by run.sh and test.sh: installs the Debian packages the build needs,
# skipping apt entirely when every one of them is already there.
TOVREL_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libsqlite3-dev libgtest-dev fonts-dejavu-core locales)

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

# Configures and builds into the given folder; further arguments go to cmake.
tovrel_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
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
