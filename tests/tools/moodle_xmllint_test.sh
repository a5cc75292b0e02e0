#!/usr/bin/env bash
# Moodle XML against a reader of its own: xmllint (Debian's libxml2-utils)
# finds the export well-formed, valid against the schema of what the
# export writes (moodle_export.rng), and reads back through XPath the
# texts as the set holds them; a question made by hand the way Moodle
# exports it imports.   moodle_xmllint_test.sh PROGRAM SCHEMA
set -euo pipefail
program=$1
schema=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export LC_ALL=C.UTF-8
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Japanese, commas, quotes, colons, XML's own characters, a run of blanks
# inside a text, and a text of the longest (255 bytes in CP932).
long=$(printf 'な%.0s' $(seq 127))x
{
  echo 'number,question,choice1,choice2,choice3,choice4,choice5,answer'
  echo '1,"なぞなぞ、""一"": 上は大水","a < b & c",it'"'"'s,x:y,"<![CDATA[",]]>,3'
  echo "2,$long,$long,a  b,c,d,e,５"
} > in.csv
"$program" import quiz in.csv || fail "the CSV was not imported"
"$program" export quiz -o quiz.xml 2>err.txt || fail "no Moodle XML was exported"
[[ -s err.txt ]] && fail "the export warned: $(cat err.txt)"

xmllint --noout quiz.xml || fail "the export is not well-formed XML"
xmllint --noout --relaxng "$schema" quiz.xml 2>lint.txt || fail "the export is not valid: $(cat lint.txt)"

xpath() { xmllint --xpath "$1" quiz.xml; }
[[ $(xpath 'count(/quiz/question)') == 2 ]] || fail "not two questions"
[[ $(xpath 'count(/quiz/question[count(answer)=5])') == 2 ]] || fail "a question without five answers"
[[ $(xpath 'count(/quiz/question[count(answer[@fraction="100"])=1])') == 2 ]] ||
  fail "a question without exactly one right answer"
[[ $(xpath 'count(/quiz/question[1]/answer[3][@fraction="100"])') == 1 ]] || fail "question 1: not choice 3 right"
[[ $(xpath 'count(/quiz/question[2]/answer[5][@fraction="100"])') == 1 ]] || fail "question 2: not choice 5 right"
want=('なぞなぞ、"一": 上は大水' 'a < b & c' "it's" 'x:y' '<![CDATA[' ']]>')
got=("$(xpath 'string(/quiz/question[1]/questiontext/text)')")
for n in 1 2 3 4 5; do got+=("$(xpath "string(/quiz/question[1]/answer[$n]/text)")"); done
for i in "${!want[@]}"; do
  [[ ${got[$i]} == "${want[$i]}" ]] || fail "text $i read by xmllint as '${got[$i]}', not '${want[$i]}'"
done
[[ $(xpath 'string(/quiz/question[2]/questiontext/text)') == "$long" ]] || fail "the longest text"
[[ $(xpath 'string(/quiz/question[2]/answer[2]/text)') == 'a  b' ]] || fail "a run of blanks"

# Exported, imported again, exported: the same bytes (the answer "５" names
# choice 5 and comes back "5", as in GIFT and Aiken).
"$program" import again quiz.xml || fail "quorle's own Moodle XML was not imported"
"$program" export again -o again.xml
cmp -s quiz.xml again.xml || fail "the Moodle XML did not come back as the set was"
"$program" export again | tr -d '\r' | grep -q '^2,.*,5$' || fail "the answer ５ did not come back as 5"

# A question as Moodle exports it, written by xmllint from a tree of its own
# making (--format re-indents it): what Moodle writes is read.
cat > moodle.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<quiz><question type="category"><category><text>$course$/top/なぞ</text></category></question>
<question type="multichoice"><name><text>上は大水</text></name>
<questiontext format="html"><text><![CDATA[<p dir="ltr">上は大水、下は大火事&nbsp;&lt;なに&gt;</p>]]></text></questiontext>
<single>true</single>
<answer fraction="0" format="html"><text><![CDATA[<p>風呂</p>]]></text></answer>
<answer fraction="100" format="html"><text>鍋</text></answer>
<answer fraction="0.0000000" format="html"><text>川</text></answer>
<answer fraction="0" format="plain_text"><text>海 &amp; 山</text></answer>
<answer fraction="0" format="html"><text>空</text></answer>
</question></quiz>
XML
xmllint --format moodle.xml > formatted.xml || fail "xmllint cannot format the hand-made Moodle XML"
"$program" import theirs formatted.xml || fail "the Moodle XML was not imported"
"$program" list theirs > list.txt
grep -q '上は大水、下は大火事 <なに>' list.txt || fail "the html question text: $(cat list.txt)"
grep -q '②鍋' list.txt && grep -q '④海 & 山' list.txt && grep -q 'answer: 2' list.txt ||
  fail "the answers: $(cat list.txt)"

# Another kind of question is told by its name and line, and nothing is
# written, unless --skip-others leaves it out.
sed 's|<question type="multichoice"><name><text>上は大水|<question type="truefalse"><name><text>真偽</text></name></question>\n&|' \
  moodle.xml > others.xml
if "$program" import others others.xml 2>err.txt; then fail "a true-false question was taken"; fi
grep -q 'others.xml:3: error: question "真偽" (truefalse)' err.txt || fail "the other question: $(cat err.txt)"
[[ -e others.Q ]] && fail "a refused import wrote the set"
"$program" import others others.xml --skip-others 2>err.txt || fail "--skip-others: $(cat err.txt)"
grep -q 'others.xml:3: warning: question "真偽"' err.txt || fail "--skip-others told nothing: $(cat err.txt)"
[[ $("$program" list others --brief | wc -l) == 1 ]] || fail "--skip-others did not take the question"

# A choice with a blank at its end: exported without it, with a warning and
# exit 0; --strict refuses it as before.
printf '%s\n' 'q,a,b ,c,d,e,1' > blank.csv
"$program" import blank blank.csv || fail "the CSV with a blank was not imported"
"$program" export blank -o blank.xml 2>err.txt || fail "an edge blank refused the export: $(cat err.txt)"
grep -q 'warning: question 1, choice 2: a blank at its start or end' err.txt || fail "no warning: $(cat err.txt)"
[[ $(xmllint --xpath 'string(/quiz/question/answer[2]/text)' blank.xml) == b ]] || fail "the blank went out"
rm -f blank.xml
if "$program" export blank -o blank.xml --strict 2>err.txt; then fail "--strict took an edge blank"; fi
[[ -e blank.xml ]] && fail "--strict wrote the file"

[[ $failures -eq 0 ]]
