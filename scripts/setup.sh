# shellcheck shell=bash
# Shared by ./play and ./test (sourced, not run): installs the Debian packages the build
# needs and configures and builds a CMake preset. Everything comes from Debian's archive.

SF_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What each is for: docs/architecture.md. clang builds the content loader's fuzz target.
SF_PACKAGES=(cmake g++ make pkg-config nlohmann-json3-dev libstb-dev libgtest-dev libgmock-dev
             libbenchmark-dev libsqlite3-dev libsdl2-dev libtinyobjloader-dev clang git)

sf_jobs() {
  nproc 2>/dev/null || echo 2
}

sf_missing_packages() {
  local p
  for p in "${SF_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

# Installs what is missing when run as root; otherwise prints the command to run and fails.
sf_install_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "setup: this needs Debian 12 (dpkg and apt-get); install the packages by hand: ${SF_PACKAGES[*]}" >&2
    return 1
  fi
  local missing
  missing="$(sf_missing_packages | tr '\n' ' ')"
  missing="${missing% }"
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing $missing"
    # shellcheck disable=SC2086  # one word per package
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
  else
    echo "setup: these Debian packages are missing: $missing" >&2
    echo "Install them, then run this again:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    return 1
  fi
}

# Configures and builds one preset of CMakePresets.json (release, debug, asan).
sf_build() {
  local preset="$1"
  (cd "$SF_ROOT" && cmake --preset "$preset" && cmake --build --preset "$preset" -j"$(sf_jobs)")
}
