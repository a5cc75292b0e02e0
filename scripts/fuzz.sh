#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets under fuzz/ with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/, then runs each of them.
#
#   bash scripts/fuzz.sh                   every target for 10 seconds (the CI run)
#   bash scripts/fuzz.sh --long 600        every target for 600 seconds
#   bash scripts/fuzz.sh --jobs 4 ...      up to 4 targets at a time (default 1)
#   bash scripts/fuzz.sh fuzz_load ...     only the targets named
#   bash scripts/fuzz.sh --list            the targets, one a line
#
# QUORLE_WERROR=1 makes warnings errors (as CI does); QUORLE_FUZZ_BUILD_DIR
# changes the build directory.
#
# Each target's corpus grows in build-fuzz/corpus/<target>/ (seeded from
# fuzz/corpus/<target>/ on every run), its log goes to build-fuzz/logs/, and
# what it finds (a crash, a failed check, a leak, an input that takes longer
# than 10 seconds) to build-fuzz/findings/<target>-*. The script fails when
# any target found something.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORLE_FUZZ_BUILD_DIR:-"$here/build-fuzz"}
seconds=10
jobs=1
list=0
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --long) seconds=${2:?--long takes a number of seconds}; shift 2 ;;
    --jobs) jobs=${2:?--jobs takes a number}; shift 2 ;;
    --list) list=1; shift ;;
    -h|--help) sed -n '2,19p' "${BASH_SOURCE[0]}"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) only+=("$1"); shift ;;
  esac
done

for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is missing (apt-get install clang)" >&2; exit 1; }
done

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
werror=OFF
[ "${QUORLE_WERROR:-}" = 1 ] && werror=ON
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORLE_FUZZ=ON -DQUORLE_BENCH=OFF -DQUORLE_WERROR=$werror -DCMAKE_CXX_FLAGS="$flags" >/dev/null
mapfile -t targets < <(find "$here/fuzz" -maxdepth 1 -name '*_fuzz.cpp' -printf '%f\n' |
                       sed 's/_fuzz\.cpp$//; s/^/fuzz_/' | sort)
if [ $list = 1 ]; then printf '%s\n' "${targets[@]}"; exit 0; fi
if [ ${#only[@]} -gt 0 ]; then
  for t in "${only[@]}"; do
    printf '%s\n' "${targets[@]}" | grep -qx "$t" || { echo "fuzz.sh: no target $t" >&2; exit 2; }
  done
  targets=("${only[@]}")
fi
cmake --build "$build" --target "${targets[@]}" --parallel "$(nproc)"

mkdir -p "$build/corpus" "$build/logs" "$build/findings"

# The longest input of a target, in bytes.
max_len() {
  case "$1" in
    fuzz_read_line|fuzz_load) echo 140000 ;;  # lines up to and past 32768 bytes
    fuzz_import_*) echo 90000 ;;              # documents up to and past the string space
    *) echo 4096 ;;
  esac
}

run_one() {
  local t=$1 name=${1#fuzz_}
  local corpus="$build/corpus/$name" seeds="$here/fuzz/corpus/$name"
  mkdir -p "$corpus"
  local dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  local status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len "$t")" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" "${dirs[@]}" >"$build/logs/$t.log" 2>&1 || status=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$' || true)
  if [ $status -eq 0 ]; then
    printf '%-26s ok      %6ss %12s runs  corpus %s\n' "$t" "$seconds" "${runs:-?}" \
      "$(find "$corpus" -type f | wc -l)"
  else
    printf '%-26s FOUND   see %s\n' "$t" "$build/logs/$t.log"
    grep -E 'check failed|ERROR: |SUMMARY: ' "$build/logs/$t.log" | head -5 | sed 's/^/    /'
  fi
  return $status
}

failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$jobs" -le 1 ]; then
    run_one "$t" || failed=1
    continue
  fi
  run_one "$t" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
