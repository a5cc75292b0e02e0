// Aiken, the one-line-per-item multiple-choice format of learning
// platforms. No Debian library reads or writes it; the format is a handful
// of line rules, written out here.
//
// As written, one block per question and an empty line after each:
//
//   question text
//   A. choice 1
//   B. choice 2
//   C. choice 3
//   D. choice 4
//   E. choice 5
//   ANSWER: B
//
// choice k standing under the letter k of A to E, the answer "k" (half- or
// full-width) as that letter; lines end in LF.
//
// As read: blocks of lines between blank lines; each is a question line,
// the five choices "A." to "E." (or "A)" to "E)") in that order, and
// "ANSWER:" with one of the letters (the word and the letter in any case); blanks at the
// ends of a text are no part of it, and a choice is never empty; LF or
// CR LF end a line. The answer becomes "1" to "5".

#include <cctype>
#include <string>

#include "tools/format_parts.h"
#include "tools/i18n.h"

namespace quorle::tools::formats {
namespace {

constexpr std::string_view kAnswerWord = "ANSWER:";

bool startsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

}  // namespace

std::string writeAiken(const std::vector<ExportQuestion>& questions) {
  std::string out;
  for (const ExportQuestion& q : questions) {
    out += q.texts[0];
    out += '\n';
    for (std::size_t c = 0; c < 5; ++c) {
      out += static_cast<char>('A' + c);
      out += ". ";
      out += q.texts[1 + c];
      out += '\n';
    }
    out += kAnswerWord;
    out += ' ';
    out += static_cast<char>('A' + choiceNamedBy(q.texts[6]).value_or(0));
    out += "\n\n";
  }
  return out;
}

ReadResult readAiken(std::string_view input) {
  ReadResult out;
  const std::vector<TextLine> lines = splitLines(input);
  std::size_t i = 0;
  QuestionCount questions;
  while (i < lines.size()) {
    if (isBlankLine(input, lines[i])) {
      ++i;
      continue;
    }
    if (questions.stopsAt(out, lines[i].begin)) break;
    // One block: up to the next blank line.
    std::size_t end = i;
    while (end < lines.size() && !isBlankLine(input, lines[end])) ++end;
    Record record;
    record.begin = lines[i].begin;
    bool whole = true;
    const auto text = [&](const TextLine& line, std::size_t from, std::size_t index) {
      std::size_t b = from, e = line.end;
      trimBlanks(input, b, e);
      record.texts[index] = std::string(input.substr(b, e - b));
      record.spans[index] = TextSpan{b, e, Escapes::None};
    };
    text(lines[i], lines[i].begin, 0);
    for (std::size_t c = 0; c < 5 && whole; ++c) {
      const std::size_t at = i + 1 + c;
      const char letter = static_cast<char>('A' + c);
      if (at >= end) {
        out.problems.push_back(
            {at < lines.size() ? lines[at].begin : input.size(), false,
             fill(tr("the question ends here, before its choice {1}"), {std::string(1, letter)})});
        whole = false;
        break;
      }
      const TextLine& line = lines[at];
      std::size_t b = line.begin, e = line.end;
      trimBlanks(input, b, e);
      const std::string_view content = input.substr(b, e - b);
      if (content.size() < 2 || content[0] != letter || (content[1] != '.' && content[1] != ')')) {
        out.problems.push_back(
            {b, false, fill(tr("here the choice \"{1}.\" is expected"), {std::string(1, letter)})});
        whole = false;
        break;
      }
      text(line, b + 2, 1 + c);
      if (record.texts[1 + c].empty()) {
        out.problems.push_back(
            {b, false, fill(tr("the choice \"{1}.\" is empty"), {std::string(1, letter)})});
        whole = false;
      }
    }
    if (whole) {
      const std::size_t at = i + 6;
      if (at >= end) {
        out.problems.push_back({at < lines.size() ? lines[at].begin : input.size(), false,
                                tr("the question ends here, before its \"ANSWER:\" line")});
        whole = false;
      } else {
        const TextLine& line = lines[at];
        std::size_t b = line.begin, e = line.end;
        trimBlanks(input, b, e);
        std::string_view content = input.substr(b, e - b);
        std::size_t letterAt = b + kAnswerWord.size();
        while (letterAt < e && (input[letterAt] == ' ' || input[letterAt] == '\t')) ++letterAt;
        const char letter = static_cast<char>(
            std::toupper(static_cast<unsigned char>(letterAt < e ? input[letterAt] : ' ')));
        if (!startsWithWord(content, kAnswerWord) || letterAt + 1 != e || letter < 'A' ||
            letter > 'E') {
          out.problems.push_back(
              {b, false, tr("here \"ANSWER:\" and the letter of the right choice (A to E) are "
                            "expected")});
          whole = false;
        } else {
          record.texts[6] = std::string(1, static_cast<char>('1' + (letter - 'A')));
          record.spans[6] = TextSpan{letterAt, letterAt + 1, Escapes::None};
          if (at + 1 < end) {
            out.problems.push_back(
                {lines[at + 1].begin, false,
                 tr("a line after \"ANSWER:\" (questions are apart by an empty line)")});
            whole = false;
          }
        }
      }
    }
    if (whole) out.records.push_back(std::move(record));
    i = end;
  }
  return out;
}

}  // namespace quorle::tools::formats
