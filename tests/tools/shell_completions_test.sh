#!/usr/bin/env bash
# The zsh and fish completions of quorle (made by the build like the bash
# one): fish completes command lines with its own `complete -C`; zsh's
# file is read by zsh and the specifications it gives _arguments and
# _values for each tool are compared.
#   shell_completions_test.sh ZSH_COMPLETION FISH_COMPLETION FORMAT_NAMES_PROGRAM
set -u
zsh_file=$1 fish_file=$2
formats=$("$3")  # in the order of the table
sorted_formats=$(tr ' ' '\n' <<<"$formats" | sort | tr '\n' ' ' | sed 's/ $//')
[[ $formats == *csv*xlsx* ]] || { echo "FAILED: $3 printed '$formats'" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
touch quiz.Q quiz.S1 quiz.NO other.Q notes.txt
mkdir sets
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
sorted() { sort | tr '\n' ' ' | sed 's/ $//'; }

if command -v fish >/dev/null; then
  fish_expect() {  # fish_expect "words..." "command line"
    local got
    got=$(fish --no-config -c "source $(printf %q "$fish_file"); complete -C $(printf %q "$2")" |
          cut -f1 | sorted)
    [[ $got == "$1" ]] || fail "fish completing '$2': got '$got', wanted '$1'"
  }
  fish_expect "check export import list" "quorle "
  fish_expect "--help --version --window" "quorle --"
  fish_expect "$sorted_formats" "quorle export quiz --format "
  fish_expect "$sorted_formats" "quorle import quiz in.csv -f "
  fish_expect "cp932 utf-8" "quorle import quiz in.csv --encoding "
  fish_expect "--bom --encoding --format --help --keep-marks --output --strict" "quorle export quiz --"
  fish_expect "--append --dry-run --encoding --format --help --replace --separator --skip-others" "quorle import --"
  fish_expect "--brief --help" "quorle list quiz --"
  fish_expect "--help --quiet" "quorle check --"
  fish_expect "other quiz sets/" "quorle check "
  fish_expect "quiz" "quorle list q"
else
  fail "no fish"
fi

if command -v zsh >/dev/null; then
  zsh -n "$zsh_file" || fail "zsh cannot read $zsh_file"
  [[ $(head -1 "$zsh_file") == "#compdef quorle" ]] || fail "$zsh_file does not begin with #compdef"
  # The specifications for each tool, as zsh expands them.
  zsh_specs() {  # zsh_specs TOOL
    zsh -f -c 'compdef() { :; }
      _arguments() { print -rl -- "$@"; }; _values() { print -rl -- "$@"; }
      words=(quorle $1); CURRENT=$((${#words} + 1)); [[ -z $1 ]] && CURRENT=2
      source $0' "$zsh_file" "$1"
  }
  zsh_expect() {  # zsh_expect TOOL "an option line"
    zsh_specs "$1" | grep -qxF -- "$2" || fail "zsh, $1: no '$2' in: $(zsh_specs "$1" | tr '\n' ' ')"
  }
  zsh_expect "" "check[report every problem of the sets]"
  zsh_expect "" "--version[show the version]"
  zsh_expect "" "--window[edit in a desktop window of its own]"
  for tool in export import; do
    zsh_expect $tool "(-f --format)-f[the format]:format:($formats)"
    zsh_expect $tool "(-f --format)--format[the format]:format:($formats)"
    zsh_expect $tool "(-e --encoding)--encoding[the encoding]:encoding:(utf-8 cp932)"
  done
  zsh_expect export "(-o --output)-o[the file to write, - for the standard output]:file:_files"
  zsh_expect export "--keep-marks[keep the choices' marks]"
  zsh_expect import "(--replace)--append[add the questions after the set's last]"
  zsh_expect import "(-n --dry-run)--dry-run[check only; write nothing]"
  zsh_expect check "(-q --quiet)--quiet[say nothing: the exit status only]"
  zsh_expect list "(-b --brief)-b[one line a question]"
else
  fail "no zsh"
fi
[[ $failures -eq 0 ]]
