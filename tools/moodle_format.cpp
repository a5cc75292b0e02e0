// Moodle XML, the question bank's own file of the learning platform, for
// multiple-choice questions: written as text, read through expat
// (tools/xml_reader.h: no document type, no entity beyond the five of XML
// and character references, nothing loaded from outside).
//
// As written, UTF-8, one question element per question:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <quiz>
//     <question type="multichoice">
//       <name><text>1</text></name>
//       <questiontext format="plain_text"><text>question text</text></questiontext>
//       <defaultgrade>1</defaultgrade>
//       <single>true</single>
//       <shuffleanswers>false</shuffleanswers>
//       <answernumbering>123</answernumbering>
//       <answer fraction="0" format="plain_text"><text>choice 1</text></answer>
//       <answer fraction="100" format="plain_text"><text>choice 2</text></answer>
//       ... the five choices in their order, the right one (the one the
//       answer "1" to "5", half- or full-width, names) at fraction 100
//     </question>
//   </quiz>
//
// the name the question's number. The texts are of Moodle's plain-text
// format, XML-escaped (& < > and the quotes) and nothing more: Moodle
// shows such a text as it is written (it escapes "a < b & c" itself, and
// keeps a run of blanks inside it), where an html text would need every
// special character escaped twice and a run of blanks as &nbsp;, which is
// no blank when it comes back. Moodle's import takes the blanks off the
// ends of every text, so a text's edge blanks are lost in either format.
// The choices are not shuffled and are numbered 1 to 5, as the answer
// names them.
//
// As read: a <quiz> of <question> elements. A category entry
// (type="category") is passed over. A question of type multichoice with
// five answers, one of them at fraction 100 and the others at 0, is taken:
// its question text and the answers' texts in their order, the answer "1"
// to "5" by the place of the right one. Every other question is a problem
// told by its name (or a warning, the question left out, with skipOthers).
// A text's blanks and line breaks at its ends are no part of it; a text
// of the format html or moodle_auto_format is made plain (format_parts.h:
// htmlToPlain); a line break left inside a text is joined with a blank,
// with a warning.

#include <charconv>
#include <string>

#include "runtime/xml_text.h"
#include "tools/format_parts.h"
#include "tools/i18n.h"
#include "tools/text.h"
#include "tools/xml_reader.h"

namespace quorle::tools::formats {
namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmedSpace(std::string_view text) {
  while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A fraction as Moodle writes it ("100", "0", "0.0000000", "33.33333"),
// or nothing.
std::optional<double> fractionOf(std::string_view text) {
  text = trimmedSpace(text);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool isHtml(std::string_view format) {
  return format.empty() || format == "html" || format == "moodle_auto_format";
}

struct Answer {
  std::string format;
  std::string fraction;
  std::string text;
  std::size_t at = 0;
};

struct Question {
  std::string type;
  std::string name;
  std::string textFormat;
  std::string text;
  std::size_t textAt = 0;
  // The first six answers (one more than a question takes), and how many.
  std::vector<Answer> answers;
  std::size_t answerCount = 0;
  std::size_t at = 0;
};

class MoodleReader {
 public:
  MoodleReader(std::string_view input, const ReadSettings& settings, ReadResult& out)
      : in_(input), settings_(settings), out_(out), xml_(input, true) {}

  void read() {
    bool root = false;
    QuestionCount questions;
    while (xml_.next()) {
      if (xml_.isText()) continue;
      if (!root) {
        if (!xml_.isStart("quiz")) {
          problem(xml_.offset(), tr("no Moodle XML: its first element is no <quiz>"));
          return;
        }
        root = true;
        continue;
      }
      if (xml_.isStart("question")) {
        Question q;
        q.at = xml_.offset();
        q.type = xml_.attribute("type").value_or("");
        if (q.type != "category" && questions.stopsAt(out_, q.at)) return;
        if (!question(q)) break;
        if (q.type != "category") take(q);
        if (tooManyProblems(out_, q.at)) return;
      } else if (xml_.isStart("quiz")) {
        problem(xml_.offset(), tr("a <quiz> inside the <quiz>"));
        return;
      } else if (xml_.isEnd("quiz")) {
        root = false;
      }
    }
    if (xml_.failed())
      problem(xml_.failedAt(), tr("no well-formed XML here (or a document type, which is not "
                                  "read): the file cannot be read past this place"));
  }

 private:
  void problem(std::size_t at, std::string message) {
    out_.problems.push_back({at, false, std::move(message)});
  }
  void warning(std::size_t at, std::string message) {
    out_.warnings.push_back({at, false, std::move(message)});
  }

  // Reads the question's element, the reader on its start, to its end;
  // false when the XML ends first.
  bool question(Question& q) {
    std::vector<std::string> path;  // the elements open inside the question
    std::string* text = nullptr;    // where the text node now read goes
    while (xml_.next()) {
      if (xml_.isText()) {
        if (text) *text += xml_.value();
        continue;
      }
      if (xml_.isEnd("question") && path.empty()) return true;
      if (!xml_.isEnd(path.empty() ? std::string_view() : std::string_view(path.back()))) {
        // A start.
        const std::string name(xml_.name());
        if (path.empty() && name == "questiontext") {
          q.textFormat = xml_.attribute("format").value_or("");
        } else if (path.empty() && name == "answer") {
          if (++q.answerCount <= 6)
            q.answers.push_back({xml_.attribute("format").value_or(""),
                                 xml_.attribute("fraction").value_or(""), {}, xml_.offset()});
        } else if (path.size() == 1 && name == "text") {
          if (path[0] == "name") text = &q.name;
          if (path[0] == "questiontext") {
            text = &q.text;
            q.textAt = xml_.offset();
          }
          if (path[0] == "answer" && q.answerCount <= 6) text = &q.answers.back().text;
        }
        path.push_back(name);
        continue;
      }
      path.pop_back();
      text = nullptr;
    }
    return false;
  }

  std::string shownName(const Question& q) {
    const std::string name(trimmedSpace(q.name));
    return name.empty() ? std::string(tr("(no name)")) : Display().utf8(name);
  }

  // The text made plain, a line break inside it joined with a blank (and
  // told).
  std::string plain(std::string_view text, std::string_view format, const Question& q,
                    std::size_t at) {
    PlainText made = isHtml(format) ? htmlToPlain(text) : joinedLines(trimmedSpace(text));
    if (made.joined)
      warning(at, fill(tr("question \"{1}\": a line break inside a text joined with a blank"),
                       {shownName(q)}));
    return std::move(made.text);
  }

  void other(const Question& q, std::string why) {
    std::string message =
        fill(tr("question \"{1}\" ({2}): {3}"), {shownName(q), Display().utf8(q.type), why});
    if (settings_.skipOthers)
      warning(q.at, message + tr(" (left out)"));
    else
      problem(q.at, message + tr(" (--skip-others leaves it out)"));
  }

  void take(const Question& q) {
    if (q.type != "multichoice") {
      other(q, tr("not a multiple-choice question"));
      return;
    }
    if (q.answerCount != 5) {
      other(q, fill(tr("{1} answers: a question has five choices"),
                    {std::to_string(q.answerCount)}));
      return;
    }
    std::optional<std::size_t> right;
    for (std::size_t a = 0; a < 5; ++a) {
      const std::optional<double> fraction = fractionOf(q.answers[a].fraction);
      if (fraction && *fraction == 100 && !right) {
        right = a;
      } else if (!fraction || *fraction != 0) {
        right.reset();
        break;
      }
    }
    if (!right) {
      other(q, tr("not one answer right (fraction 100) and the others wrong (0)"));
      return;
    }
    Record record;
    record.begin = q.at;
    record.texts[0] = plain(q.text, q.textFormat, q, q.textAt);
    record.spans[0] = TextSpan{q.textAt, q.textAt, Escapes::None};
    for (std::size_t a = 0; a < 5; ++a) {
      const Answer& answer = q.answers[a];
      record.texts[1 + a] = plain(answer.text, answer.format, q, answer.at);
      record.spans[1 + a] = TextSpan{answer.at, answer.at, Escapes::None};
      if (record.texts[1 + a].empty()) {
        problem(answer.at, fill(tr("question \"{1}\": an empty answer"), {shownName(q)}));
        return;
      }
    }
    record.texts[6] = std::string(1, static_cast<char>('1' + *right));
    record.spans[6] = TextSpan{q.answers[*right].at, q.answers[*right].at, Escapes::None};
    out_.records.push_back(std::move(record));
  }

  std::string_view in_;
  const ReadSettings& settings_;
  ReadResult& out_;
  XmlNodes xml_;
};

}  // namespace

std::string writeMoodle(const std::vector<ExportQuestion>& questions) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
  for (const ExportQuestion& q : questions) {
    const std::size_t right = choiceNamedBy(q.texts[6]).value_or(0);
    out += "  <question type=\"multichoice\">\n    <name><text>";
    out += std::to_string(q.number);
    out += "</text></name>\n    <questiontext format=\"plain_text\"><text>";
    appendXmlEscaped(out, q.texts[0]);
    out += "</text></questiontext>\n"
           "    <defaultgrade>1</defaultgrade>\n"
           "    <single>true</single>\n"
           "    <shuffleanswers>false</shuffleanswers>\n"
           "    <answernumbering>123</answernumbering>\n";
    for (std::size_t c = 0; c < 5; ++c) {
      out += c == right ? "    <answer fraction=\"100\" format=\"plain_text\"><text>"
                        : "    <answer fraction=\"0\" format=\"plain_text\"><text>";
      appendXmlEscaped(out, q.texts[1 + c]);
      out += "</text></answer>\n";
    }
    out += "  </question>\n";
  }
  out += "</quiz>\n";
  return out;
}

ReadResult readMoodle(std::string_view input, const ReadSettings& settings) {
  ReadResult out;
  MoodleReader(input, settings, out).read();
  return out;
}

}  // namespace quorle::tools::formats
