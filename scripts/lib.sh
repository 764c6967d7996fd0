# Shared set-up steps of the run and test commands. Sourced, not run.
# Everything here is idempotent: a second call finds the work done and moves on.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DATA_DIR="$ROOT/.data"
DB_DIR="$DATA_DIR/mariadb"
BUILD_DIR="${ROVALT_BUILD_DIR:-$ROOT/build}"

# Debian packages the run needs (building the executable, the page's window, demo-bank, and the
# private MariaDB); installed only when missing.
RUN_PACKAGES=(
  ninja-build pkg-config g++ make
  libcpp-httplib-dev libmariadb-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
  libxlsxwriter-dev libzip-dev libexpat1-dev libre2-dev libcurl4-openssl-dev libssl-dev libpugixml-dev
  libhowardhinnant-date-dev tzdata
  libgtk-3-dev libwebkit2gtk-4.1-dev
  mariadb-server mariadb-client
  xdg-utils
)
# What the test command needs beside them: the test libraries, the window's screen and its
# tools, the browser, the workbook readers and the load and file checkers.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev
  xvfb xauth x11-apps x11-utils imagemagick chromium python3 python3-openpyxl python3-xlrd
  curl wrk procps libxml2-utils
)

say() { printf '\033[1;34m==>\033[0m %s\n' "$*"; }
die() { printf '\033[1;31mERROR:\033[0m %s\n' "$*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

version_ge() {  # version_ge HAVE NEED
  [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n1)" = "$2" ]
}

# Tools that Debian 12 does not provide in a usable version must already be on the machine.
check_tools() {
  local missing=()
  if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
    local nv; nv="$(node --version | sed 's/^v//')"
    version_ge "$nv" 20.0.0 || missing+=("Node.js >= 20 with npm (found $nv; Debian 12's nodejs 18 is too old) — install it from the Node.js project's Debian packages or a version manager")
  else
    missing+=("Node.js >= 20 with npm — install it from the Node.js project's Debian packages or a version manager")
  fi
  if command -v cmake >/dev/null 2>&1; then
    local cv; cv="$(cmake --version | head -n1 | awk '{print $3}')"
    version_ge "$cv" 3.25.0 || missing+=("CMake >= 3.25 (found $cv) — apt-get install cmake on Debian 12, or a newer CMake from its project")
  else
    missing+=("CMake >= 3.25 — apt-get install cmake (Debian 12 ships 3.25)")
  fi
  if command -v g++ >/dev/null 2>&1; then
    local gv; gv="$(g++ -dumpfullversion 2>/dev/null || g++ -dumpversion)"
    version_ge "$gv" 12.0.0 || missing+=("g++ >= 12 (found $gv) — apt-get install g++ on Debian 12")
  else
    missing+=("g++ >= 12 — apt-get install g++ (Debian 12 ships 12.2)")
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    printf '\033[1;31mMissing tools:\033[0m\n' >&2
    printf '  - %s\n' "${missing[@]}" >&2
    exit 1
  fi
}

# install_packages [test]: the run's packages, and with "test" the test command's as well.
install_packages() {
  local want=("${RUN_PACKAGES[@]}") need=()
  [ "${1:-}" = test ] && want+=("${TEST_PACKAGES[@]}")
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
  if [ ${#need[@]} -eq 0 ]; then return 0; fi
  say "Installing Debian packages: ${need[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" \
    || die "apt-get install failed"
}

# The page: its npm packages (from package-lock.json, only when they changed) and its build
# into web/dist, which the C++ build then carries inside the executable.
build_web() {
  local web="$ROOT/web" stamp="$ROOT/web/node_modules/.rovalt-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$web/package-lock.json" "$stamp"; then
    say "Installing the page's npm packages (npm ci)"
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error) || die "npm ci failed"
    cp "$web/package-lock.json" "$stamp"
  fi
  say "Building the page (Vite) into web/dist"
  (cd "$web" && npm run --silent build >/dev/null) || die "the page's build failed"
}

# build [all]: the run's targets only (the executable with the page inside, and demo-bank), or
# with "all" every target, the test suites and the benchmarks included. A build folder first
# configured by the run leaves the suites out (their libraries are test packages); "all" turns
# them on in the same folder.
build() {
  local what="${1:-run}"
  build_web
  say "Building (CMake + Ninja) in $BUILD_DIR"
  # No debug info: with it every test executable carries its own copy and the
  # build alone outgrows a small CI disk. Developers wanting -g configure their own.
  local suites=OFF
  [ "$what" = all ] && suites=ON
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DROVALT_BUILD_TESTS="$suites" -DROVALT_BUILD_BENCH="$suites" >/dev/null \
      || die "cmake configure failed"
  elif [ "$what" = all ] && { ! grep -q '^ROVALT_BUILD_TESTS:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" ||
                              ! grep -q '^ROVALT_BUILD_BENCH:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; }; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -DROVALT_BUILD_TESTS=ON -DROVALT_BUILD_BENCH=ON >/dev/null \
      || die "cmake configure failed"
  fi
  if [ "$what" = all ]; then
    cmake --build "$BUILD_DIR" -j "$(nproc)" || die "build failed"
  else
    cmake --build "$BUILD_DIR" -j "$(nproc)" --target rovalt demo-bank || die "build failed"
  fi
}

random_secret() { head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n'; }
