// JSON through nlohmann-json.
//
// As written: {"questions": [{"number": 1, "question": "...", "choices":
// ["...", five texts], "answer": "..."}, ...]}, indented by two blanks, the
// texts as they are (no \u escapes but those JSON needs), UTF-8.
//
// As read: the same object; in a question "number" may be left out and is
// not looked at (questions are taken in order), "question", "choices" (five
// strings) and "answer" must be there; any other key is a mistake. The
// reader is nlohmann's SAX parser over an iterator that tells where it has
// read to, so that every text keeps its place in the input.

#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/format_parts.h"
#include "tools/i18n.h"

namespace quorle::tools::formats {
namespace {

using Json = nlohmann::ordered_json;

// Reads the input and leaves in *cursor the offset just after the last byte
// read.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* at, const char** cursor) : at_(at), cursor_(cursor) {}
  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    ++at_;
    *cursor_ = at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** cursor_;
};

class QuestionsReader final : public nlohmann::json_sax<Json> {
 public:
  QuestionsReader(std::string_view input, const char** cursor, ReadResult& out)
      : input_(input), cursor_(cursor), out_(out) {}

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }

  bool string(string_t& value) override {
    if (tooManyProblems(out_, position())) return false;
    if (skipping()) return true;
    const std::size_t end = position();
    const TextSpan span{openingQuote(end), end, Escapes::Json};
    switch (place_) {
      case Place::QuestionValue:
        if (key_ == "question") {
          record_.texts[0] = std::move(value);
          record_.spans[0] = span;
          seen_[0] = true;
        } else if (key_ == "answer") {
          record_.texts[6] = std::move(value);
          record_.spans[6] = span;
          seen_[2] = true;
        } else {
          wrongValue(span.begin);
        }
        place_ = Place::Question;
        return true;
      case Place::Choices:
        if (choices_ < 5) {
          record_.texts[1 + choices_] = std::move(value);
          record_.spans[1 + choices_] = span;
        }
        ++choices_;
        return true;
      default:
        return scalar(span.begin);
    }
  }

  bool start_object(std::size_t) override {
    if (tooManyProblems(out_, position())) return false;
    if (skipping()) return enter();
    const std::size_t at = position() - 1;
    switch (place_) {
      case Place::Top:
        place_ = Place::Root;
        return true;
      case Place::Questions:
        if (questions_.stopsAt(out_, at)) return false;
        place_ = Place::Question;
        ++element_;
        record_ = Record();
        record_.begin = at;
        seen_ = {false, false, false};
        present_ = {false, false, false};
        return true;
      default:
        wrongValue(at);
        return enter();
    }
  }

  bool key(string_t& name) override {
    if (tooManyProblems(out_, position())) return false;
    if (skipping()) return true;
    const std::size_t end = position();
    const std::size_t begin = openingQuote(end);
    if (place_ == Place::Root) {
      if (name == "questions") {
        place_ = Place::RootValue;
        seenQuestions_ = true;
      } else {
        unknownKey(begin, name);
      }
      return true;
    }
    // In a question.
    key_ = name;
    if (name == "question" || name == "answer") {
      present_[name == "question" ? 0 : 2] = true;
      place_ = Place::QuestionValue;
    } else if (name == "choices") {
      present_[1] = true;
      place_ = Place::ChoicesValue;
    } else if (name == "number") {
      skipNext_ = true;  // whatever it holds
    } else {
      unknownKey(begin, name);
    }
    return true;
  }

  bool end_object() override {
    if (leave()) return true;
    if (place_ == Place::Question) {
      const std::array<const char*, 3> names = {"question", "choices", "answer"};
      bool whole = true;
      for (std::size_t i = 0; i < 3; ++i) {
        if (seen_[i]) continue;
        whole = false;
        // A value of the wrong kind is told once, where it is.
        if (present_[i]) continue;
        out_.problems.push_back({record_.begin, false,
                                 inQuestion(fill(tr("a question without \"{1}\""), {names[i]}))});
      }
      if (whole) out_.records.push_back(std::move(record_));
      place_ = Place::Questions;
      return true;
    }
    if (place_ == Place::Root) {
      if (!seenQuestions_)
        out_.problems.push_back({0, false, tr("no \"questions\" in the object")});
      place_ = Place::Done;
    }
    return true;
  }

  bool start_array(std::size_t) override {
    if (tooManyProblems(out_, position())) return false;
    if (skipping()) return enter();
    const std::size_t at = position() - 1;
    if (place_ == Place::RootValue) {
      place_ = Place::Questions;
      return true;
    }
    if (place_ == Place::ChoicesValue) {
      place_ = Place::Choices;
      choices_ = 0;
      choicesAt_ = at;
      return true;
    }
    wrongValue(at);
    return enter();
  }

  bool end_array() override {
    if (leave()) return true;
    if (place_ == Place::Questions) {
      place_ = Place::Root;
    } else if (place_ == Place::Choices) {
      if (choices_ != 5) {
        out_.problems.push_back(
            {choicesAt_, false,
             inQuestion(fill(tr("{1} choices: a question has five"), {std::to_string(choices_)}))});
      } else {
        seen_[1] = true;
      }
      place_ = Place::Question;
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    out_.problems.push_back({position == 0 ? 0 : position - 1, true, tr("not valid JSON here")});
    return false;
  }

 private:
  enum class Place {
    Top,            // before the outermost value
    Root,           // in the outermost object
    RootValue,      // after "questions":
    Questions,      // in the array of questions
    Question,       // in a question object
    QuestionValue,  // after "question": or "answer":
    ChoicesValue,   // after "choices":
    Choices,        // in the array of choices
    Done,
  };

  std::size_t position() const { return static_cast<std::size_t>(*cursor_ - input_.data()); }

  // The quote that opens the string whose closing quote ends just before
  // `end`: the first quote before it that no backslash escapes.
  std::size_t openingQuote(std::size_t end) const {
    for (std::size_t i = end - 1; i-- > 0;) {
      if (input_[i] != '"') continue;
      std::size_t backslashes = 0;
      while (backslashes < i && input_[i - 1 - backslashes] == '\\') ++backslashes;
      if (backslashes % 2 == 0) return i;
    }
    return 0;
  }

  // A value other than the one expected here, skipped with all it holds.
  void wrongValue(std::size_t at) {
    switch (place_) {
      case Place::Top:
        out_.problems.push_back({at, false, tr("the input is no object with \"questions\"")});
        break;
      case Place::RootValue:
        out_.problems.push_back({at, false, tr("\"questions\" is no array")});
        break;
      case Place::Questions:
        ++element_;
        out_.problems.push_back({at, false, inQuestion(tr("a question that is no object"))});
        break;
      case Place::QuestionValue:
        out_.problems.push_back({at, false, inQuestion(fill(tr("\"{1}\" is no string"), {key_}))});
        break;
      case Place::ChoicesValue:
        out_.problems.push_back({at, false, inQuestion(tr("\"choices\" is no array"))});
        break;
      case Place::Choices:
        out_.problems.push_back({at, false, inQuestion(tr("a choice that is no string"))});
        break;
      default:
        break;
    }
    if (place_ == Place::RootValue) place_ = Place::Root;
    if (place_ == Place::QuestionValue || place_ == Place::ChoicesValue) place_ = Place::Question;
    if (place_ == Place::Choices) ++choices_;
  }

  // A problem of the question being read, by its index in "questions"
  // (from 1).
  std::string inQuestion(const std::string& message) const {
    return fill(tr("question {1}: {2}"), {std::to_string(element_), message});
  }

  void unknownKey(std::size_t at, const std::string& name) {
    const std::string says = fill(tr("unknown key \"{1}\""), {name});
    out_.problems.push_back({at, false, place_ == Place::Root ? says : inQuestion(says)});
    skipNext_ = true;
  }

  // A value not of an array or an object.
  bool scalar(std::size_t at) {
    if (tooManyProblems(out_, at)) return false;
    if (skipping()) return true;
    wrongValue(at);
    return true;
  }
  bool scalar() { return scalar(position() == 0 ? 0 : position() - 1); }

  // Skipping: the value after an unknown key (or "number"), or a value of
  // the wrong kind, with everything inside it.
  // A value event: true when it is (or is in) one to skip; a skipped array
  // or object is then entered by enter().
  bool skipping() {
    if (depth_ > 0) return true;
    if (!skipNext_) return false;
    skipNext_ = false;
    return true;
  }
  bool enter() {
    ++depth_;
    return true;
  }
  // True when the end closes a skipped value.
  bool leave() {
    if (depth_ == 0) return false;
    --depth_;
    return true;
  }

  std::string_view input_;
  const char** cursor_;
  ReadResult& out_;
  Place place_ = Place::Top;
  std::string key_;
  Record record_;
  std::array<bool, 3> seen_{};     // each of the three taken
  std::array<bool, 3> present_{};  // each of the three named, taken or not
  std::size_t element_ = 0;        // the elements of "questions" begun
  std::size_t choices_ = 0;
  std::size_t choicesAt_ = 0;
  bool seenQuestions_ = false;
  QuestionCount questions_;  // the question objects begun
  bool skipNext_ = false;
  std::size_t depth_ = 0;
};

}  // namespace

std::string writeJson(const std::vector<ExportQuestion>& questions) {
  Json list = Json::array();
  for (const ExportQuestion& q : questions) {
    Json entry = Json::object();
    entry["number"] = q.number;
    entry["question"] = q.texts[0];
    entry["choices"] = Json::array({q.texts[1], q.texts[2], q.texts[3], q.texts[4], q.texts[5]});
    entry["answer"] = q.texts[6];
    list.push_back(std::move(entry));
  }
  Json document = Json::object();
  document["questions"] = std::move(list);
  return document.dump(2) + "\n";
}

ReadResult readJson(std::string_view input) {
  ReadResult out;
  const char* cursor = input.data();
  QuestionsReader reader(input, &cursor, out);
  TrackingIterator first(input.data(), &cursor), last(input.data() + input.size(), &cursor);
  Json::sax_parse(first, last, &reader);
  if (!out.problems.empty()) out.records.clear();
  return out;
}

}  // namespace quorle::tools::formats
