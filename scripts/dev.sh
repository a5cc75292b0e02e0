#!/usr/bin/env bash
# One entry point for a fresh Debian machine:
#   bash scripts/dev.sh run    install what is missing, build, start the editor
#   bash scripts/dev.sh test   install what is missing, build, run every test
# As root, missing Debian packages are installed with apt-get; otherwise the
# script names them and stops.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORLE_BUILD_DIR:-"$here/build"}
mode=${1:-run}

# The program links ncursesw and libcsv and builds with CLI11, nlohmann-json
# and gettext's msgfmt (its message catalogue), so `run` needs those too.
packages=(g++ cmake ninja-build pkg-config libncurses-dev libcli11-dev nlohmann-json3-dev
          libcsv-dev gettext libgtest-dev libgmock-dev libbenchmark-dev tmux locales)
if [ "$mode" = test ]; then
  packages+=(clang libclang-rt-14-dev groff-base ncurses-term)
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
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLE_WERROR=$werror >/dev/null
cmake --build "$build" --parallel "$(nproc)"

case "$mode" in
  run)
    exec "$build/app/quorle" ;;
  test)
    cd "$build"
    ctest --output-on-failure --parallel "$(nproc)" ;;
  *)
    echo "usage: $0 run|test" >&2; exit 2 ;;
esac
