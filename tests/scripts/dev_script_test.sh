#!/usr/bin/env bash
# scripts/dev.sh with apt-get, dpkg-query, id, cmake and ctest replaced by
# stand-ins that write down how they were called: what each word installs,
# configures and builds, and that a word it does not know stops it before
# anything is installed or built.
#
#   dev_script_test.sh SCRIPT
set -uo pipefail

script=${1:?the path of scripts/dev.sh}
work=$(mktemp -d /tmp/quorle-dev-script-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=1
}

# The stand-ins. QUORLE_FAKE_INSTALLED lists the packages dpkg-query finds,
# QUORLE_FAKE_UID is the user id.
stubs=$work/bin
mkdir -p "$stubs"
for tool in apt-get cmake ctest; do
  cat >"$stubs/$tool" <<EOF
#!/bin/sh
echo "$tool \$*" >>"$work/log"
EOF
done
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE
for p in $QUORLE_FAKE_INSTALLED; do
  [ "$p" = "$3" ] && { printf 'install ok installed'; exit 0; }
done
exit 1
EOF
cat >"$stubs/id" <<'EOF'
#!/bin/sh
echo "$QUORLE_FAKE_UID"
EOF
chmod +x "$stubs"/*

build=$work/build
mkdir -p "$build/app"
cat >"$build/app/quorle" <<EOF
#!/bin/sh
echo "quorle \$*" >>"$work/log"
EOF
chmod +x "$build/app/quorle"

run_packages=(g++ cmake ninja-build pkg-config libncurses-dev libcli11-dev nlohmann-json3-dev
              libcsv-dev gettext libxlsxwriter-dev libzip-dev libexpat1-dev)
test_packages=("${run_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev locales ncurses-term
               tmux groff-base dpkg-dev file clang libclang-rt-dev python3-openpyxl libxml2-utils python3-jsonschema zsh
               fish qt6-base-dev fonts-ipafont-gothic xvfb xdotool xclip)

# run_script UID INSTALLED ARGS...: the status; the calls in $work/log, the
# output in $work/out and $work/err.
run_script() {
  local uid=$1 installed=$2
  shift 2
  : >"$work/log"
  QUORLE_FAKE_UID=$uid QUORLE_FAKE_INSTALLED=$installed QUORLE_BUILD_DIR=$build QUORLE_JOBS=3 \
    PATH="$stubs:$PATH" bash "$script" "$@" >"$work/out" 2>"$work/err" </dev/null
}

# Words it does not take: the usage on standard error, status 2, nothing
# installed, configured or built, whoever runs it and whatever is missing.
for args in "foo" "tests" "run extra" "test --verbose" "''" "-x"; do
  eval "set -- $args"
  run_script 0 "" "$@"
  status=$?
  [ $status -eq 2 ] || fail "dev.sh $args exited $status"
  head -n1 "$work/err" | grep -q '^usage: bash scripts/dev.sh run|test$' ||
    fail "dev.sh $args printed: $(cat "$work/err")"
  [ ! -s "$work/log" ] || fail "dev.sh $args ran: $(cat "$work/log")"
  [ ! -s "$work/out" ] || fail "dev.sh $args printed on standard output: $(cat "$work/out")"
done
run_script 0 "" --help
status=$?
[ $status -eq 0 ] && grep -q '^usage: ' "$work/out" && [ ! -s "$work/log" ] ||
  fail "dev.sh --help exited $status, ran: $(cat "$work/log")"

# What each word installs as root when nothing is there, then configures,
# builds and starts: the editor alone for run, everything for test.
check_word() {
  local word=$1 want_packages=$2 want_configure=$3 want_build=$4 want_last=$5
  run_script 0 "" $word
  local status=$?
  [ $status -eq 0 ] || fail "dev.sh $word exited $status: $(cat "$work/err")"
  local installed
  installed=$(sed -n 's/^apt-get install -y -q //p' "$work/log")
  [ "$installed" = "$want_packages" ] ||
    fail "dev.sh $word installed: $installed
wanted: $want_packages"
  grep -q '^apt-get update' "$work/log" || fail "dev.sh $word installed without apt-get update"
  local name
  for name in $installed; do
    [[ $name =~ -[0-9]+(\.[0-9]+)*(-dev)?$ ]] && fail "dev.sh $word installs $name, a versioned name"
  done
  grep -q "^cmake -S .* -B $build .*$want_configure" "$work/log" ||
    fail "dev.sh $word configured: $(grep '^cmake -S' "$work/log")"
  grep -qx "cmake --build $build --parallel 3$want_build" "$work/log" ||
    fail "dev.sh $word built: $(grep '^cmake --build' "$work/log")"
  [ "$(tail -n1 "$work/log")" = "$want_last" ] || fail "dev.sh $word ended with: $(tail -n1 "$work/log")"
}
check_word run "${run_packages[*]}" "-DQUORLE_TESTS=OFF -DQUORLE_BENCH=OFF" \
  " --target quorle quorle_messages" "quorle "
check_word "" "${run_packages[*]}" "-DQUORLE_TESTS=OFF -DQUORLE_BENCH=OFF" \
  " --target quorle quorle_messages" "quorle "
check_word test "${test_packages[*]}" "-DQUORLE_TESTS=ON -DQUORLE_BENCH=ON -DQUORLE_WINDOW=ON" "" \
  "ctest --output-on-failure --parallel 3"

# What is there already is not installed again.
run_script 0 "${test_packages[*]}" test
grep -q '^apt-get' "$work/log" && fail "dev.sh test with everything there ran apt-get"
run_script 0 "g++ cmake gettext" run
[ "$(sed -n 's/^apt-get install -y -q //p' "$work/log")" = "ninja-build pkg-config libncurses-dev libcli11-dev nlohmann-json3-dev libcsv-dev libxlsxwriter-dev libzip-dev libexpat1-dev" ] ||
  fail "dev.sh run with some there installed: $(grep '^apt-get install' "$work/log")"

# Another user is told what to install, and nothing is built.
run_script 1000 "g++" run
status=$?
[ $status -eq 1 ] || fail "dev.sh run as another user exited $status"
grep -q 'sudo apt-get install cmake ninja-build' "$work/err" || fail "dev.sh run as another user said: $(cat "$work/err")"
[ ! -s "$work/log" ] || fail "dev.sh run as another user ran: $(cat "$work/log")"

[ $failures -eq 0 ] || exit 1
echo "dev.sh checked"
