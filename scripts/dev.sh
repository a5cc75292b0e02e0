#!/usr/bin/env bash
# One entry point for a fresh Debian machine:
#   bash scripts/dev.sh run    install what the editor needs, build it, start it
#   bash scripts/dev.sh test   install what the tests need, build everything, run every test
# As root, missing Debian packages are installed with apt-get; otherwise the
# script names them and stops. QUORLE_BUILD_DIR changes the build directory,
# QUORLE_JOBS the parallelism, QUORLE_WERROR=1 makes warnings errors.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bash scripts/dev.sh run|test
  run    install what the editor needs, build the program and its message
         library, and start the editor
  test   install what the tests need, build everything, and run every test
EOF
}

mode=${1-run}
case "$mode" in
  run|test) ;;
  -h|--help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  usage >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORLE_BUILD_DIR:-"$here/build"}
jobs=${QUORLE_JOBS:-$(nproc)}

# Package names without a version in them, so that they hold on every
# current Debian release. The program links ncursesw and libcsv, its tools
# libxlsxwriter, libzip and expat (xlsx), and builds with CLI11,
# nlohmann-json and gettext's msgfmt (its message catalogue).
packages=(g++ cmake ninja-build pkg-config libncurses-dev libcli11-dev nlohmann-json3-dev
          libcsv-dev gettext libxlsxwriter-dev libzip-dev libexpat1-dev)
if [ "$mode" = test ]; then
  # The tests and benchmarks; the locales and terminal descriptions the tests
  # run under, tmux for the editor in a terminal, groff for the manual page;
  # dpkg-dev and file for the package cpack makes; clang and its run-time
  # libraries for the fuzz targets; openpyxl, a reader and writer of xlsx
  # of its own; xmllint (libxml2-utils), a reader of Moodle XML of its own;
  # jsonschema for the JSON form's schema; zsh and fish for
  # their completions; Qt 6 Widgets and a Japanese fixed-pitch font for the desktop
  # window (quorle-window), and an X server with xdotool and xclip for its
  # test on a real display.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev locales ncurses-term tmux groff-base
             dpkg-dev file clang libclang-rt-dev python3-openpyxl libxml2-utils python3-jsonschema zsh fish qt6-base-dev
             fonts-ipafont-gothic xvfb xdotool xclip)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  else
    echo "quorle needs these Debian packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

werror=OFF
[ "${QUORLE_WERROR:-}" = 1 ] && werror=ON

case "$mode" in
  run)
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLE_WERROR=$werror \
      -DQUORLE_TESTS=OFF -DQUORLE_BENCH=OFF >/dev/null
    cmake --build "$build" --parallel "$jobs" --target quorle quorle_messages
    exec "$build/app/quorle" ;;
  test)
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLE_WERROR=$werror \
      -DQUORLE_TESTS=ON -DQUORLE_BENCH=ON -DQUORLE_WINDOW=ON >/dev/null
    cmake --build "$build" --parallel "$jobs"
    cd "$build"
    ctest --output-on-failure --parallel "$jobs" ;;
esac
