# shellcheck shell=bash
# Shared by ./play and ./test (sourced, not run): installs the Debian packages the build
# needs and configures and builds a CMake preset. Everything comes from Debian's archive.

SF_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What each is for: docs/architecture.md. clang builds the content loader's fuzz target.
SF_PACKAGES=(cmake g++ make pkg-config nlohmann-json3-dev libstb-dev libgtest-dev libgmock-dev
             libbenchmark-dev libsqlite3-dev libpixman-1-dev libsdl2-dev libtinyobjloader-dev clang git)
# The web build (./play web, ./test) and the browser tests (./test). node and npm are taken
# from Debian only when the machine has none on its PATH (some images bring a newer node
# whose package conflicts with Debian's npm).
SF_WEB_PACKAGES=(emscripten binaryen)
command -v node >/dev/null 2>&1 || SF_WEB_PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || SF_WEB_PACKAGES+=(npm)
SF_BROWSER_TEST_PACKAGES=(chromium)
# scripts/lint.sh (CI): layout and naming of the lines a change touches.
SF_LINT_PACKAGES=(clang-format clang-tidy)

sf_jobs() {
  nproc 2>/dev/null || echo 2
}

sf_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

# Installs what is missing of SF_PACKAGES and the packages named as arguments when run as
# root; otherwise prints the command to run and fails.
sf_install_packages() {
  local wanted=("${SF_PACKAGES[@]}" "$@")
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "setup: this needs Debian 12 (dpkg and apt-get); install the packages by hand: ${wanted[*]}" >&2
    return 1
  fi
  local missing
  missing="$(sf_missing_packages "${wanted[@]}" | tr '\n' ' ')"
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
# `sf_build PRESET [TARGET...]`: everything of the preset, or only the targets named (and what
# they need).
sf_build() {
  local preset="$1"
  shift
  local targets=()
  [ "$#" -gt 0 ] && targets=(--target "$@")
  (cd "$SF_ROOT" && cmake --preset "$preset" && cmake --build --preset "$preset" -j"$(sf_jobs)" "${targets[@]}")
}

# The web build (build/web/): Debian's emscripten, offline (no emscripten ports), with
# node finding Debian's own modules. Its loader needs node without the experimental fetch.
# What a host serves is build/web/dist (frontends/web/dist.js makes it after the link).
sf_build_web() {
  (cd "$SF_ROOT" &&
    NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release \
      -DSF_BUILD_TESTS=OFF -DSF_BUILD_BENCH=OFF -DSF_BUILD_DESKTOP=OFF >/dev/null &&
    NODE_PATH=/usr/share/nodejs cmake --build build/web -j"$(sf_jobs)" --target web_dist)
}

# The browser tests' one npm package (playwright-core, pinned in tests/web/package-lock.json),
# from the npm registry into build/browser-tests/node_modules, outside the source tree; it
# drives Debian's Chromium.
sf_install_browser_test_packages() {
  local dir="$SF_ROOT/build/browser-tests"
  mkdir -p "$dir"
  cp "$SF_ROOT/tests/web/package.json" "$SF_ROOT/tests/web/package-lock.json" "$dir/"
  (cd "$dir" && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error; })
}
