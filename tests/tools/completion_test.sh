#!/usr/bin/env bash
# The bash completion of quorle: each case completes a command line and
# compares the words offered.   completion_test.sh COMPLETION_FILE
set -u
file=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
touch quiz.Q quiz.S1 quiz.NO other.Q notes.txt
mkdir sets

# shellcheck source=/dev/null
source "$file"
failures=0
expect() {  # expect "words..." -- the command line, the last word being completed
  local want=$1; shift; shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quorle 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
  if [[ $got != "$want" ]]; then
    echo "completing '$*': got '$got', wanted '$want'" >&2
    failures=$((failures + 1))
  fi
}

expect "--help --version --window check export import list" -- quorle ""
expect "--help --version --window" -- quorle --
expect "--window" -- quorle --w
expect "" -- quorle --window ""
expect "aiken csv gift json moodle tsv xlsx" -- quorle export quiz --format ""
expect "cp932 utf-8" -- quorle import quiz in.csv -e ""
expect "--bom --encoding --format --help --keep-marks --output --strict" -- quorle export quiz --
expect "--append --dry-run --encoding --format --help --replace --separator --skip-others" -- quorle import --
expect "';' ," -- quorle import quiz in.csv --separator ""
expect "" -- quorle import quiz --separator ";" in.csv ""
expect "other quiz sets" -- quorle check ""
expect "other quiz sets" -- quorle check quiz ""
expect "quiz" -- quorle list q
expect "" -- quorle list quiz ""
expect "notes.txt other.Q quiz.NO quiz.Q quiz.S1 sets" -- quorle import quiz ""
expect "" -- quorle import quiz in.csv ""
expect "quiz" -- quorle export --format csv q
[[ $failures -eq 0 ]]
