#!/usr/bin/env bash
# Checks the Debian package: its name and fields, that it holds exactly the
# program's files with their modes, that its Depends line names the package
# of every library its executables and the message library link, and that the
# program extracted into a scratch root (never the machine's own /usr) finds
# its tools, message library, help file and catalogue from its own location.
#
#   package_test.sh --version V --source DIR [--deb FILE | --cpack CPACK --build DIR]
#                   [--libdir usr/lib/...] [--locales DIR] [--work DIR] [--completion FILE]
#
# --deb takes a made package; --cpack and --build make one first from that
# build tree (into the work folder). The folders default to the package's
# layout: usr/bin, usr/share/quorle, ..., and --libdir to usr/lib/quorle.
# --completion is the bash completion the build made (default: the build
# tree's completions/quorle).
# --locales is a LOCPATH that holds ja_JP.UTF-8, for the Japanese messages;
# the editor is run under tmux when tmux is there. --window-deb takes the
# desktop window's package, quorle-window, which cpack also makes from a
# build with the window: it is checked the same way, and `quorle --window`
# is run from the scratch root on Qt's offscreen platform.
set -uo pipefail

version= source= deb= cpack= build= work= locales= window_deb= completion=
bindir=usr/bin libdir=usr/lib/quorle datadir=usr/share/quorle mandir=usr/share/man
localedir=usr/share/locale completiondir=usr/share/bash-completion/completions
docdir=usr/share/doc/quorle
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version=$2 ;;
    --source) source=$2 ;;
    --deb) deb=$2 ;;
    --window-deb) window_deb=$2 ;;
    --cpack) cpack=$2 ;;
    --build) build=$2 ;;
    --work) work=$2 ;;
    --locales) locales=$2 ;;
    --completion) completion=$2 ;;
    --bindir) bindir=$2 ;;
    --libdir) libdir=$2 ;;
    --datadir) datadir=$2 ;;
    --mandir) mandir=$2 ;;
    --localedir) localedir=$2 ;;
    --completiondir) completiondir=$2 ;;
    --docdir) docdir=$2 ;;
    *) echo "package_test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
[ -n "$version" ] && [ -n "$source" ] || { echo "package_test.sh: --version and --source are needed" >&2; exit 2; }

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=1
}

if [ -z "$work" ]; then
  work=$(mktemp -d /tmp/quorle-package-XXXXXX)
  trap 'rm -rf "$work"' EXIT
else
  rm -rf "$work"
  mkdir -p "$work"
fi

if [ -z "$deb" ]; then
  [ -n "$cpack" ] && [ -n "$build" ] || { echo "package_test.sh: give --deb, or --cpack and --build" >&2; exit 2; }
  if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAILED: cpack -G DEB" >&2
    exit 1
  fi
  debs=("$work"/cpack/quorle_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAILED: cpack made ${debs[*]}" >&2; exit 1; }
  deb=${debs[0]}
  others=$(find "$work/cpack" -maxdepth 1 -name '*.deb' ! -name 'quorle_*.deb' ! -name 'quorle-window_*.deb')
  [ -z "$others" ] || { echo "FAILED: cpack made $others" >&2; exit 1; }
  window_debs=("$work"/cpack/quorle-window_*.deb)
  [ -f "${window_debs[0]}" ] && window_deb=${window_debs[0]}
fi
[ -f "$deb" ] || { echo "FAILED: no package $deb" >&2; exit 1; }

arch=$(dpkg --print-architecture)

# The name, and the fields.
name=$(basename "$deb")
[[ $name =~ ^quorle_${version//./\\.}-[0-9A-Za-z.+~]+_${arch}\.deb$ ]] ||
  fail "the package is named $name, not quorle_${version}-REVISION_${arch}.deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorle ] || fail "Package: $(field Package)"
[ "quorle_$(field Version)_$(field Architecture).deb" = "$name" ] ||
  fail "Version $(field Version), Architecture $(field Architecture), for $name"
for f in Maintainer Section Priority Description Depends; do
  [ -n "$(field "$f")" ] || fail "the $f field is empty"
done
[ "$(field Suggests)" = bash-completion ] || fail "Suggests: $(field Suggests)"
[[ $(field Maintainer) =~ ^[^\<\>]+\ \<[^\<\>@]+@[^\<\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"

# Exactly these files, owned by root, with these modes; every other entry a
# folder on the way to one of them.
cat >"$work/want" <<EOF
-rwxr-xr-x root/root ./$bindir/quorle
-rwxr-xr-x root/root ./$libdir/quorle-tools
-rw-r--r-- root/root ./$libdir/libquorle-messages.so
-rw-r--r-- root/root ./$datadir/quorle-help.txt
-rw-r--r-- root/root ./$mandir/man1/quorle.1.gz
-rw-r--r-- root/root ./$localedir/ja/LC_MESSAGES/quorle.mo
-rw-r--r-- root/root ./$completiondir/quorle
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_quorle
-rw-r--r-- root/root ./usr/share/fish/vendor_completions.d/quorle.fish
-rw-r--r-- root/root ./$datadir/quorle-set.schema.json
-rw-r--r-- root/root ./$docdir/copyright
-rw-r--r-- root/root ./$docdir/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/lintian/overrides/quorle
EOF
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$work/listing"
grep -v '^d' "$work/listing" | sort >"$work/files"
sort "$work/want" | diff -u - "$work/files" >&2 || fail "the package's files (- wanted, + found)"
while read -r mode owner path; do
  [ "$mode $owner" = "drwxr-xr-x root/root" ] || fail "folder $path: $mode $owner"
  grep -qF " ${path}" "$work/want" || fail "folder $path leads to none of the files"
done < <(grep '^d' "$work/listing")

root=$work/root
mkdir -p "$root"
dpkg-deb -x "$deb" "$root" || { echo "FAILED: dpkg-deb -x" >&2; exit 1; }
program=$root/$bindir/quorle

# Every library the program, the tools' program and the message library
# link comes from a package the Depends line names.
depends=$(field Depends)
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
# The editor alone loads no Qt.
grep -q '^libqt' <<<"$depends_names" && fail "quorle depends on Qt: $depends"
owner_of() {
  local path=$1 p
  [ -n "$path" ] || return 1
  for p in "$path" "$(realpath "$path" 2>/dev/null)" "${path#/usr}" "/usr$path"; do
    [ -n "$p" ] || continue
    dpkg-query -S "$p" 2>/dev/null | grep -v '^diversion' | head -n1 | sed 's/:.*//' | grep . && return 0
  done
  return 1
}
# needs_depended ELF...: each library they link belongs to a package in
# $depends_names.
needs_depended() {
for elf in "$@"; do
  needed=$(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || fail "$elf links nothing"
  for so in $needed; do
    # "libc.so.6 => /lib/.../libc.so.6 (...)", but the dynamic linker by its
    # path alone: "/lib64/ld-linux-x86-64.so.2 (...)".
    path=$(ldd "$elf" | awk -v so="$so" '
      $1 == so && $2 == "=>" { print $3; exit }
      $1 ~ /^\// { n = split($1, part, "/"); if (part[n] == so) { print $1; exit } }')
    pkg=$(owner_of "$path") || { fail "$so ($path) of $(basename "$elf") belongs to no package"; continue; }
    grep -qxF "$pkg" <<<"$depends_names" ||
      fail "$so of $(basename "$elf") comes from $pkg, which Depends ($depends) leaves out"
  done
done
}
needs_depended "$program" "$root/$libdir/quorle-tools" "$root/$libdir/libquorle-messages.so"

# The libraries of the exchange formats are the tools' program's alone:
# the editor starts without them.
for so in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  case $so in
    libxlsxwriter*|libzip*|libexpat*|libxml2*|libcsv*) fail "the editor links $so, a library of the tools" ;;
  esac
done
readelf -d "$root/$libdir/quorle-tools" | grep -q 'NEEDED.*\[libxlsxwriter' ||
  fail "the tools' program does not link libxlsxwriter"

# The compressed and copied files are the sources' texts.
gzip -dc "$root/$mandir/man1/quorle.1.gz" | cmp -s - "$source/docs/quorle.1" ||
  fail "quorle.1.gz is not docs/quorle.1"
gzip -dc "$root/$docdir/changelog.Debian.gz" | cmp -s - "$source/packaging/deb/changelog" ||
  fail "changelog.Debian.gz is not packaging/deb/changelog"
cmp -s "$root/$docdir/copyright" "$source/packaging/deb/copyright" ||
  fail "copyright is not packaging/deb/copyright"
# Debian's machine-readable format, with the licence of LICENSE word for word
# (the stand-alone Expat paragraph, its continuation lines undone).
head -n1 "$root/$docdir/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in Debian's machine-readable format"
sed -n '/^License: Expat$/,/^$/{/^License:/d;/^$/d;s/^ \.$//;s/^ //;p}' "$root/$docdir/copyright" |
  cmp -s - <(sed 1,2d "$source/LICENSE") ||
  fail "the copyright file's MIT licence is not that of LICENSE"
cmp -s "$root/$completiondir/quorle" "${completion:-$build/completions/quorle}" ||
  fail "the completion is not the one the build made"
for made in zsh/vendor-completions/_quorle fish/vendor_completions.d/quorle.fish; do
  cmp -s "$root/usr/share/$made" "$(dirname "${completion:-$build/completions/quorle}")/$(basename "$made")" ||
    fail "the completion $made is not the one the build made"
done
cmp -s "$root/$datadir/quorle-set.schema.json" "$source/docs/quorle-set.schema.json" ||
  fail "the JSON form's schema is not docs/quorle-set.schema.json"

# The program, run from the scratch root in a question set's folder.
set_dir=$work/set
mkdir -p "$set_dir"
run() {  # run ENV... -- ARGS...: status, then stdout and stderr in $work/out and $work/err
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  (cd "$set_dir" && env "${env[@]}" "$program" "$@" >"$work/out" 2>"$work/err")
}
run LC_ALL=C.UTF-8 -- --version || fail "quorle --version exited $?"
[ "$(cat "$work/out")" = "quorle $version" ] || fail "quorle --version printed: $(cat "$work/out")"
run LC_ALL=C.UTF-8 -- --help || fail "quorle --help exited $?"
head -n1 "$work/out" | grep -q '^usage: quorle' || fail "quorle --help printed: $(head -n3 "$work/out")"
run LC_ALL=C.UTF-8 -- foo
status=$?
[ $status -eq 2 ] || fail "quorle foo exited $status"

# A set made by import, checked, listed and exported back: the export is the
# document imported, byte for byte.
printf '%s\r\n' 'number,question,choice1,choice2,choice3,choice4,choice5,answer' \
  '1,お風呂に入ると?,風呂,火山,"海, 山",森,空,1' \
  '2,question two,a,b,c,d,e,5' >"$set_dir/in.csv"
run LC_ALL=C.UTF-8 -- import quiz in.csv || fail "import exited $?: $(cat "$work/err")"
for ext in Q S1 S2 S3 S4 S5 A NO; do
  [ -f "$set_dir/quiz.$ext" ] || fail "import made no quiz.$ext"
done
run LC_ALL=C.UTF-8 -- check quiz || fail "check of the imported set exited $?: $(cat "$work/out")"
# Nothing found: the one line is the room the set has left.
[ "$(wc -l <"$work/out")" -eq 1 ] &&
  grep -qx "quiz: 2 of 300 questions; [0-9,]* of 65,530 bytes of the editor's text space ([0-9]* %)" \
    "$work/out" || fail "check of the imported set found: $(cat "$work/out")"
run LC_ALL=C.UTF-8 -- list quiz 1 || fail "list exited $?"
grep -q '③海, 山' "$work/out" || fail "list printed: $(cat "$work/out")"
run LC_ALL=C.UTF-8 -- export quiz -o out.csv || fail "export exited $?: $(cat "$work/err")"
cmp -s "$set_dir/out.csv" "$set_dir/in.csv" || fail "the export is not the document imported"
printf 'x\r\n\x1a' >"$set_dir/quiz.S3"
run LC_ALL=C.UTF-8 -- check quiz
status=$?
[ $status -eq 0 ] && grep -q '^quiz\.S3:2: warning: line missing' "$work/out" ||
  fail "check of a short quiz.S3 exited $status: $(cat "$work/out")"

# The catalogue: Japanese where the locale is.
if [ -n "$locales" ]; then
  run LOCPATH="$locales" LC_ALL=ja_JP.UTF-8 -- foo
  grep -q 'quorle: ツール foo はありません' "$work/err" || fail "in Japanese quorle foo said: $(cat "$work/err")"
fi

# The editor in a terminal: a set of 301 questions stops the load with error
# 9, whose message comes from the message library; F1 shows its topic from the
# help file.
if command -v tmux >/dev/null; then
  for ext in Q S1 S2 S3 S4 S5 A; do
    for i in $(seq 301); do printf 'x\r\n'; done >"$set_dir/big.$ext"
    printf '\x1a' >>"$set_dir/big.$ext"
  done
  printf ' 301\r\n\x1a' >"$set_dir/big.NO"
  sock=$(mktemp -u /tmp/quorle-package-tmux-XXXXXX)
  printf 'set -g remain-on-exit on\nset -g status off\n' >"$work/tmux.conf"
  tmux_() { tmux -u -S "$sock" -f "$work/tmux.conf" "$@"; }
  tmux_ new-session -d -x 80 -y 24 \
    "cd '$set_dir' && env LANG=C.UTF-8 LC_ALL=C.UTF-8 '$program'; echo \$? >'$work/editor-status'"
  # Waits up to 10 seconds for the text on the screen.
  wait_for() {
    local i
    for i in $(seq 100); do
      tmux_ capture-pane -p 2>/dev/null | grep -qF "$1" && return 0
      sleep 0.1
    done
    return 1
  }
  if wait_for 'ファイル名=?'; then
    tmux_ send-keys big Enter
    wait_for 'エラー[9]' && wait_for '問題ファイル（.Q）が 300 行を超えています。' ||
      fail "no message from the library: $(tmux_ capture-pane -p)"
    tmux_ send-keys F1
    wait_for 'エラー 9：問題ファイル（.Q）が 300 行を超えています' ||
      fail "F1 showed no help topic: $(tmux_ capture-pane -p)"
    tmux_ send-keys Escape
    for i in $(seq 100); do [ -s "$work/editor-status" ] && break; sleep 0.1; done
    [ "$(cat "$work/editor-status" 2>/dev/null)" = 1 ] ||
      fail "the editor ended with $(cat "$work/editor-status" 2>/dev/null): $(tmux_ capture-pane -p)"
  else
    fail "the editor showed no name prompt: $(tmux_ capture-pane -p)"
  fi
  tmux_ kill-server 2>/dev/null
  rm -f "$sock"
fi

# The installed program looks only where it was installed, never where the
# build tree keeps its files (<bindir>/../messages/): with its own tools
# program gone, a look-alike there is not run.
planted=$root/$bindir/../messages
mkdir -p "$planted"
printf '#!/bin/sh\necho PLANTED\n' >"$planted/quorle-tools"
chmod 755 "$planted/quorle-tools"
rm -f "$root/$libdir/quorle-tools"
run LC_ALL=C.UTF-8 -- --version
status=$?
[ $status -eq 2 ] && ! grep -q PLANTED "$work/out" && grep -q 'not installed beside it' "$work/err" ||
  fail "without its tools the package's quorle exited $status: $(cat "$work/out" "$work/err")"

# The desktop window's package: its fields, its files, its dependencies on
# quorle of the same version, a Japanese font and its libraries; then the
# window from the scratch root, found by quorle --window beside the tools.
if [ -n "$window_deb" ]; then
  window_name=$(basename "$window_deb")
  wfield() { dpkg-deb -f "$window_deb" "$1"; }
  [ "$(wfield Package)" = quorle-window ] || fail "Package: $(wfield Package) in $window_name"
  [ "$(wfield Version)" = "$(field Version)" ] || fail "quorle-window's version $(wfield Version)"
  [ "quorle-window_$(wfield Version)_$(wfield Architecture).deb" = "$window_name" ] ||
    fail "the window's package is named $window_name"
  for f in Maintainer Section Priority Description Depends; do
    [ -n "$(wfield "$f")" ] || fail "quorle-window's $f field is empty"
  done
  depends=$(wfield Depends)
  grep -qF "quorle (= $(field Version))" <<<"$depends" ||
    fail "quorle-window does not depend on this quorle: $depends"
  grep -qE 'fonts-(ipafont-gothic|noto-cjk)' <<<"$depends" ||
    fail "quorle-window names no Japanese font: $depends"
  depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
  wdoc=usr/share/doc/quorle-window
  cat >"$work/want-window" <<EOF
-rwxr-xr-x root/root ./$libdir/quorle-window
-rw-r--r-- root/root ./usr/share/applications/quorle.desktop
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/quorle.svg
-rw-r--r-- root/root ./$wdoc/copyright
-rw-r--r-- root/root ./$wdoc/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/lintian/overrides/quorle-window
EOF
  dpkg-deb -c "$window_deb" | awk '{ print $1, $2, $6 }' | grep -v '^d' | sort >"$work/window-files"
  sort "$work/want-window" | diff -u - "$work/window-files" >&2 ||
    fail "quorle-window's files (- wanted, + found)"
  dpkg-deb -x "$window_deb" "$root" || fail "dpkg-deb -x $window_name"
  needs_depended "$root/$libdir/quorle-window"
  cmp -s "$root/$wdoc/copyright" "$source/packaging/deb/copyright" ||
    fail "quorle-window's copyright is not packaging/deb/copyright"
  cmp -s "$root/usr/share/applications/quorle.desktop" "$source/packaging/desktop/quorle.desktop" ||
    fail "quorle.desktop is not packaging/desktop/quorle.desktop"
  gzip -dc "$root/$wdoc/changelog.Debian.gz" | cmp -s - "$source/packaging/deb/changelog" ||
    fail "quorle-window's changelog.Debian.gz is not packaging/deb/changelog"
  # It starts, and ends as its window's closing ends it (SIGTERM): 0, where
  # a window not found would be 2.
  (cd "$set_dir" && exec env LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen "$program" --window \
     </dev/null >"$work/out" 2>"$work/err") &
  window_pid=$!
  # Once the window takes SIGTERM as its closing (SigCgt, bit 15 - 1).
  for _ in $(seq 100); do
    caught=$(awk '/^SigCgt/ { print $2 }' "/proc/$window_pid/status" 2>/dev/null)
    [ -n "$caught" ] && (( (16#$caught >> 14) & 1 )) && break
    sleep 0.1
  done
  kill -TERM "$window_pid" 2>/dev/null
  wait "$window_pid"
  status=$?
  [ $status -eq 0 ] || fail "quorle --window from the package ended with $status: $(cat "$work/err")"
fi

[ $failures -eq 0 ] || exit 1
echo "package checked: $name${window_deb:+ and $(basename "$window_deb")}"
