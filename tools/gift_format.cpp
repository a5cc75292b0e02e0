// GIFT, the plain-text question format of learning platforms, for
// multiple-choice questions. No Debian library reads or writes it; what is
// needed of it is written out here.
//
// As written, one question and an empty line after each:
//
//   ::1:: question text {
//   	~choice 1
//   	=choice 2
//   	~choice 3
//   	~choice 4
//   	~choice 5
//   }
//
// the title the question's number, "=" in front of the right choice (the
// one the answer "1" to "5", half- or full-width, names) and "~" in front
// of the others, in the order of the choices; in every text the characters
// ~ = # { } : and the backslash have a backslash in front; lines end in LF.
//
// As read: questions one after the other, each an optional "::title::",
// the question text up to "{", five answers, "}"; lines that begin with
// "//" (after blanks) between questions are comments; blanks and line
// breaks around a text are no part of it; the escapes above and "\n" (a
// line break, which import then refuses) are undone, a backslash before
// any other character is kept. Each answer begins with "=" or "~"; exactly
// one is "=", and its place gives the answer "1" to "5"; none is empty.
// A question text over several lines is joined with blanks (a warning).
// The categories a learning platform writes ("$CATEGORY:" lines) are
// passed over; a text format's mark in front of the question text
// ("[html]", "[moodle]", "[plain]", "[markdown]") is taken off, and the
// text of an html or moodle one made plain (format_parts.h: htmlToPlain).
// Feedback ("#") and weights ("%50%") have no place in a set and are
// refused.

#include <algorithm>
#include <string>

#include "tools/format_parts.h"
#include "tools/i18n.h"
#include "tools/text.h"

namespace quorle::tools::formats {
namespace {

constexpr std::string_view kSpecials = "~=#{}:\\";

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (kSpecials.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class GiftReader {
 public:
  GiftReader(std::string_view input, ReadResult& out) : in_(input), out_(out) {}

  void read() {
    QuestionCount questions;
    while (skipBetweenQuestions()) {
      if (questions.stopsAt(out_, at_)) break;
      if (!question()) {
        // On after the question's closing brace, or at the next blank line.
        skipToRecovery();
      }
    }
  }

 private:
  // Blanks, line breaks and comment lines; false at the end.
  bool skipBetweenQuestions() {
    for (;;) {
      while (at_ < in_.size() && isSpace(in_[at_])) ++at_;
      if (at_ >= in_.size()) return false;
      // Comments, and the categories of a learning platform's export,
      // which a set has no place for.
      if (in_.compare(at_, 2, "//") == 0 || in_.compare(at_, 10, "$CATEGORY:") == 0) {
        const std::size_t lf = in_.find('\n', at_);
        at_ = lf == std::string_view::npos ? in_.size() : lf + 1;
        continue;
      }
      return true;
    }
  }

  void skipToRecovery() {
    while (at_ < in_.size()) {
      if (in_[at_] == '\\') {
        at_ += 2;
        continue;
      }
      if (in_[at_] == '}') {
        ++at_;
        return;
      }
      if (in_[at_] == '\n' && at_ + 1 < in_.size()) {
        std::size_t next = at_ + 1;
        while (next < in_.size() && (in_[next] == ' ' || in_[next] == '\t' || in_[next] == '\r'))
          ++next;
        if (next >= in_.size() || in_[next] == '\n') {
          at_ = next;
          return;
        }
      }
      ++at_;
    }
  }

  void problem(std::size_t at, std::string message) {
    out_.problems.push_back({at, false, std::move(message)});
  }

  // Reads a text up to one of the stop characters (unescaped) and gives it
  // undone, blanks and line breaks at its ends left out.
  // joinLines: a line break in it (with the blanks around it) is one blank,
  // and joined_ tells so.
  std::string text(std::string_view stops, TextSpan& span, bool joinLines = false) {
    std::size_t begin = at_;
    while (begin < in_.size() && isSpace(in_[begin])) ++begin;
    std::string decoded;
    std::size_t i = begin;
    std::size_t lastEnd = begin;  // after the last character that is no blank
    std::size_t decodedEnd = 0;
    while (i < in_.size() && stops.find(in_[i]) == std::string_view::npos) {
      if (in_[i] == '\\' && i + 1 < in_.size()) {
        const char c = in_[i + 1];
        if (c == 'n') {
          decoded += '\n';
          i += 2;
        } else if (kSpecials.find(c) != std::string_view::npos) {
          decoded += c;
          i += 2;
        } else {
          decoded += '\\';  // kept, with the character after it read as it is
          ++i;
        }
        lastEnd = i;
        decodedEnd = decoded.size();
        continue;
      }
      if (joinLines && (in_[i] == '\n' || in_[i] == '\r')) {
        while (!decoded.empty() && (decoded.back() == ' ' || decoded.back() == '\t'))
          decoded.pop_back();
        std::size_t next = i;
        while (next < in_.size() && isSpace(in_[next])) ++next;
        if (next < in_.size() && stops.find(in_[next]) == std::string_view::npos) {
          decoded += ' ';
          joined_ = true;
        }
        i = next;
        continue;
      }
      decoded += in_[i];
      if (!isSpace(in_[i])) {
        lastEnd = i + 1;
        decodedEnd = decoded.size();
      }
      ++i;
    }
    at_ = i;
    decoded.resize(decodedEnd);
    span = TextSpan{begin, lastEnd, Escapes::Gift};
    return decoded;
  }

  bool question() {
    Record record;
    record.begin = at_;
    // The title, not kept.
    if (in_.compare(at_, 2, "::") == 0) {
      at_ += 2;
      TextSpan ignored;
      text(":", ignored);
      if (in_.compare(at_, 2, "::") != 0) {
        problem(record.begin, tr("a title \"::\" that is not closed by \"::\""));
        return false;
      }
      at_ += 2;
    }
    std::size_t textAt = at_;
    while (textAt < in_.size() && isSpace(in_[textAt])) ++textAt;
    // A text format's mark is taken off; an html text made plain.
    bool html = false;
    if (in_.compare(textAt, 1, "[") == 0) {
      const std::size_t close = in_.find(']', textAt);
      // In any case, as export takes it (tools/formats.cpp: cannotHold).
      const std::string marker =
          close == std::string_view::npos || close - textAt > 10
              ? std::string()
              : lowered(in_.substr(textAt, close - textAt + 1));
      if (std::find(kGiftTextFormats.begin(), kGiftTextFormats.end(), marker) !=
          kGiftTextFormats.end()) {
        html = marker == "[html]" || marker == "[moodle]";
        at_ = close + 1;
      }
    }
    joined_ = false;
    record.texts[0] = text("{", record.spans[0], !html);
    if (html) {
      PlainText plain = htmlToPlain(record.texts[0]);
      record.texts[0] = std::move(plain.text);
      joined_ = plain.joined;
    }
    if (joined_)
      out_.warnings.push_back(
          {record.spans[0].begin, false, tr("the question text's lines joined with blanks")});
    if (at_ >= in_.size()) {
      problem(record.begin, tr("a question without \"{\" and its answers"));
      return false;
    }
    const std::size_t braceAt = at_;
    ++at_;  // {
    std::size_t answers = 0;
    std::optional<std::size_t> right;
    for (;;) {
      while (at_ < in_.size() && isSpace(in_[at_])) ++at_;
      if (at_ >= in_.size()) {
        problem(braceAt, tr("the answers are not closed by \"}\""));
        return false;
      }
      const char c = in_[at_];
      if (c == '}') {
        ++at_;
        break;
      }
      if (c != '=' && c != '~') {
        problem(at_, c == '#' ? tr("feedback (\"#\"): the set keeps no feedback")
                              : tr("here an answer beginning with \"=\" or \"~\" is expected"));
        return false;
      }
      const std::size_t answerAt = at_;
      ++at_;
      // Blanks before it change nothing: an answer's text begins after them.
      std::size_t weightAt = at_;
      while (weightAt < in_.size() && isSpace(in_[weightAt])) ++weightAt;
      if (in_.compare(weightAt, 1, "%") == 0) {
        problem(answerAt, tr("a weight (\"%...%\"): an answer is right or wrong"));
        return false;
      }
      TextSpan span;
      std::string answer = text("=~#}", span);
      if (at_ < in_.size() && in_[at_] == '#') {
        problem(at_, tr("feedback (\"#\"): the set keeps no feedback"));
        return false;
      }
      if (answer.empty()) {
        problem(answerAt, tr("an empty answer"));
        return false;
      }
      if (answers < 5) {
        record.texts[1 + answers] = std::move(answer);
        record.spans[1 + answers] = span;
      }
      if (c == '=') {
        if (right) {
          problem(answerAt, tr("a second right answer (\"=\"): one choice is right"));
          return false;
        }
        right = answers;
      }
      ++answers;
    }
    if (answers != 5) {
      problem(braceAt, fill(tr("{1} answers: a question has five choices"),
                            {std::to_string(answers)}));
      return true;
    }
    if (!right) {
      problem(braceAt, tr("no right answer (\"=\")"));
      return true;
    }
    record.texts[6] = std::string(1, static_cast<char>('1' + *right));
    record.spans[6] = TextSpan{braceAt, braceAt, Escapes::None};
    // Nothing but blanks after the closing brace on its line.
    std::size_t after = at_;
    while (after < in_.size() && (in_[after] == ' ' || in_[after] == '\t' || in_[after] == '\r'))
      ++after;
    if (after < in_.size() && in_[after] != '\n') {
      problem(after, tr("text after the closing \"}\" (a question ends with its answers)"));
      return true;
    }
    out_.records.push_back(std::move(record));
    return true;
  }

  std::string_view in_;
  ReadResult& out_;
  std::size_t at_ = 0;
  bool joined_ = false;
};

}  // namespace

std::string writeGift(const std::vector<ExportQuestion>& questions) {
  std::string out;
  for (const ExportQuestion& q : questions) {
    const std::size_t right = choiceNamedBy(q.texts[6]).value_or(0);
    out += "::";
    out += std::to_string(q.number);
    out += ":: ";
    appendEscaped(out, q.texts[0]);
    out += " {\n";
    for (std::size_t c = 0; c < 5; ++c) {
      out += '\t';
      out += c == right ? '=' : '~';
      appendEscaped(out, q.texts[1 + c]);
      out += '\n';
    }
    out += "}\n\n";
  }
  return out;
}

ReadResult readGift(std::string_view input) {
  ReadResult out;
  GiftReader(input, out).read();
  return out;
}

}  // namespace quorle::tools::formats
