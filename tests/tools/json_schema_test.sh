#!/usr/bin/env bash
# The JSON form's schema (docs/quorle-set.schema.json, installed beside the
# help file) against the program: what export writes is valid, and each
# document the reader refuses for its shape the schema refuses too, checked
# by python3-jsonschema.   json_schema_test.sh PROGRAM PYTHON SCHEMA
set -u
program=$1 python=$2 schema=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export LC_ALL=C.UTF-8
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

valid() {  # valid FILE: 0 when the schema takes it
  "$python" - "$schema" "$1" <<'PY'
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
try:
    jsonschema.Draft202012Validator(schema).validate(json.load(open(sys.argv[2], encoding="utf-8")))
except jsonschema.ValidationError as e:
    print(e.message, file=sys.stderr)
    sys.exit(1)
PY
}

# A set of Japanese texts, commas, quotes, colons and a 255-byte text.
long=$(printf 'あ%.0s' $(seq 127))x
printf '%s\n' 'なぞなぞ: 上は大水,"風呂, ""湯""",火山,雨,雷,台風,1' \
  "$long,a,b,c,d,e,ふろ" >in.csv
"$program" import quiz in.csv >/dev/null || fail "import of the set"
"$program" export quiz -o quiz.json || fail "export"
valid quiz.json || fail "the export is not valid against the schema"
# Without the numbers, which import does not look at: both take it.
"$python" -c 'import json,sys; d=json.load(open("quiz.json")); [q.pop("number") for q in d["questions"]]; json.dump(d, open("bare.json","w"))'
valid bare.json || fail "a document without numbers is not valid"
"$program" import other bare.json -n >/dev/null || fail "import refuses a document without numbers"

# Documents of the wrong shape: the reader refuses each, so does the schema.
q='"question": "q", "choices": ["a", "b", "c", "d", "e"], "answer": "1"'
refused=(
  '[]'
  '{}'
  '{"questions": {}}'
  '{"questions": ["q"]}'
  "{\"questions\": [{$q}], \"title\": \"x\"}"
  "{\"questions\": [{$q, \"hint\": \"x\"}]}"
  '{"questions": [{"question": "q", "choices": ["a", "b", "c", "d", "e"]}]}'
  '{"questions": [{"choices": ["a", "b", "c", "d", "e"], "answer": "1"}]}'
  '{"questions": [{"question": "q", "answer": "1"}]}'
  '{"questions": [{"question": "q", "choices": ["a", "b", "c", "d"], "answer": "1"}]}'
  '{"questions": [{"question": "q", "choices": ["a", "b", "c", "d", "e", "f"], "answer": "1"}]}'
  '{"questions": [{"question": "q", "choices": ["a", "b", "c", "d", 5], "answer": "1"}]}'
  '{"questions": [{"question": 1, "choices": ["a", "b", "c", "d", "e"], "answer": "1"}]}'
  '{"questions": [{"question": "q", "choices": "a", "answer": "1"}]}'
  '{"questions": [{"question": "q", "choices": ["a", "b", "c", "d", "e"], "answer": ""}]}'
  '{"questions": [{"question": "q", "choices": ["a", "", "c", "d", "e"], "answer": "1"}]}'
)
for doc in "${refused[@]}"; do
  printf '%s\n' "$doc" >doc.json
  "$program" import fresh doc.json -n >/dev/null 2>&1 && fail "import takes $doc"
  valid doc.json 2>/dev/null && fail "the schema takes $doc"
done
[[ $failures -eq 0 ]]
