// readField and input over arbitrary typed lines and targets.
//
// The fuzz input gives up to four target kinds and then key codes. The keys
// are typed into one console's line editor, line after line, to learn the
// lines they make; the same keys are then typed into input on a second
// console with those targets. The lines are split by a plain reading of the
// field rules (the oracle below, which uses only the number forms of
// scanNumber), and input must do what that reading says: refuse lines (the
// retry message) until one fits, fail with error 6 when a number does not
// fit its target, stop at a break key, and assign the fields of the line that
// fits. FieldReader is checked against the oracle on every line as well.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/console.h"
#include "console/read_field.h"
#include "fuzz/fuzz_check.h"
#include "platform/scripted_window.h"
#include "runtime/failure.h"
#include "runtime/number_text.h"
#include "runtime/real.h"
#include "runtime/run_state.h"
#include "runtime/string_value.h"

namespace {

using quorle::FieldKind;
using quorle::FieldValue;
using quorle::fuzz::hexBytes;

// The field rules, read plainly.
class Oracle {
 public:
  explicit Oracle(std::string_view line) : line_(line.substr(0, line.find('\0'))) {}

  std::optional<FieldValue> read(FieldKind kind) {
    if (ended_) return std::nullopt;  // too few fields
    while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
    if (pos_ < line_.size() && line_[pos_] == '"') {
      if (kind != FieldKind::String) return std::nullopt;
      const std::size_t close = line_.find('"', pos_ + 1);
      if (close == std::string_view::npos) {
        std::string value(rtrim(line_.substr(pos_ + 1)));
        pos_ = line_.size();
        ended_ = true;
        return value;
      }
      std::string value(line_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
      if (pos_ == line_.size()) {
        ended_ = true;
        return value;
      }
      if (line_[pos_] == ',' || line_[pos_] == ':') {
        ++pos_;
        return value;
      }
      return std::nullopt;
    }
    const std::size_t end = line_.find_first_of(",:", pos_);
    std::string_view field;
    if (end == std::string_view::npos) {
      field = rtrim(line_.substr(pos_));
      pos_ = line_.size();
      ended_ = true;
    } else {
      field = line_.substr(pos_, end - pos_);
      pos_ = end + 1;
    }
    if (kind == FieldKind::String) return std::string(field);
    const std::string_view text = field.substr(0, field.find(' '));
    if (text.empty()) return std::nullopt;
    for (char c : field.substr(text.size())) {
      if (c != ' ' && c != '"') return std::nullopt;
    }
    const quorle::NumberScan scan = quorle::scanNumber(text);
    if (scan.status != quorle::NumberScan::Status::Ok) return std::nullopt;
    return scan.value;
  }
  bool further() const { return !ended_; }

 private:
  static std::string_view rtrim(std::string_view s) {
    const std::size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
  }
  std::string_view line_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// What storing a field into a target of the kind gives: nothing when it
// does not fit (error 6).
using Stored = std::variant<std::string, std::int16_t, std::int32_t, float, double>;
std::optional<Stored> store(const FieldValue& v, FieldKind kind) {
  if (kind == FieldKind::String) return std::get<std::string>(v);
  const double d = std::get<double>(v);
  switch (kind) {
    case FieldKind::Int16:
    case FieldKind::Int32: {
      const long double whole = std::round(static_cast<long double>(d));  // halves away
      const long double low = kind == FieldKind::Int16 ? -32768.0L : -2147483648.0L;
      const long double high = kind == FieldKind::Int16 ? 32767.0L : 2147483647.0L;
      if (!(whole >= low && whole <= high)) return std::nullopt;
      if (kind == FieldKind::Int16) return static_cast<std::int16_t>(whole);
      return static_cast<std::int32_t>(whole);
    }
    case FieldKind::Single:
      if (auto f = quorle::roundToSingle(d)) return *f;
      return std::nullopt;
    default:
      if (auto r = quorle::roundToDouble(d)) return *r;
      return std::nullopt;
  }
}

enum class Verdict { Fits, Refused, Overflow };
struct LineResult {
  Verdict verdict = Verdict::Refused;
  std::vector<Stored> values;
};

LineResult judge(const std::string& line, const std::vector<FieldKind>& kinds) {
  Oracle oracle(line);
  quorle::FieldReader reader(line);
  LineResult result;
  for (FieldKind kind : kinds) {
    const std::optional<FieldValue> expected = oracle.read(kind);
    const std::optional<FieldValue> got = reader.readField(kind);
    FUZZ_CHECK(expected.has_value() == got.has_value() && (!expected || *expected == *got),
               "readField disagrees on line " + hexBytes(line, 300) + " (kind " +
                   std::to_string(static_cast<int>(kind)) + ")");
    if (!expected) return result;
    const std::optional<Stored> stored = store(*expected, kind);
    if (!stored) {
      result.verdict = Verdict::Overflow;
      return result;
    }
    result.values.push_back(*stored);
  }
  FUZZ_CHECK(oracle.further() == reader.furtherField(),
             "furtherField disagrees on line " + hexBytes(line, 300));
  result.verdict = oracle.further() ? Verdict::Refused : Verdict::Fits;
  return result;
}

struct Rig {
  quorle::platform::ScriptedWindow window;
  quorle::RunState run;
  quorle::Console console{window, run};
  Rig() {
    run.setEventPump(&console);
    run.setConsole(&console);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorle::StringSpace::Scope space;
  FuzzedDataProvider in(data, size);
  std::vector<FieldKind> kinds(in.ConsumeIntegralInRange<std::size_t>(1, 4));
  for (FieldKind& k : kinds) k = static_cast<FieldKind>(in.ConsumeIntegralInRange(0, 4));
  const std::string keys = in.ConsumeRemainingBytesAsString();

  // The lines the keys make, up to a break key.
  std::vector<std::string> lines;
  bool breaks = false;
  {
    Rig typing;
    typing.window.keys(keys);
    try {
      while (typing.window.pending() > 0) lines.push_back(typing.console.readLine(255));
    } catch (const quorle::BreakStop&) {
      breaks = true;
    } catch (const quorle::platform::ScriptExhausted&) {
      // the last keys made no whole line
    }
  }

  // What input must do with them.
  std::optional<std::size_t> taken;
  Verdict verdict = Verdict::Refused;
  LineResult fitting;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineResult r = judge(lines[i], kinds);
    if (r.verdict != Verdict::Refused) {
      taken = i;
      verdict = r.verdict;
      fitting = std::move(r);
      break;
    }
  }

  Rig rig;
  rig.window.keys(keys);
  quorle::StringValue strings[4];
  std::int16_t i16[4] = {};
  std::int32_t i32[4] = {};
  float singles[4] = {};
  double doubles[4] = {};
  std::vector<quorle::InputTarget> targets;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    switch (kinds[i]) {
      case FieldKind::String: targets.emplace_back(&strings[i]); break;
      case FieldKind::Int16: targets.emplace_back(&i16[i]); break;
      case FieldKind::Int32: targets.emplace_back(&i32[i]); break;
      case FieldKind::Single: targets.emplace_back(&singles[i]); break;
      case FieldKind::Double: targets.emplace_back(&doubles[i]); break;
    }
  }
  enum class Outcome { Returned, Overflow, Break, RanOut } outcome = Outcome::Returned;
  try {
    rig.console.input(quorle::PromptMode::QuestionMarkOnly, "", targets);
  } catch (const quorle::Failure& f) {
    FUZZ_CHECK(f.number == 6, "input failed with error " + std::to_string(f.number));
    outcome = Outcome::Overflow;
  } catch (const quorle::BreakStop&) {
    outcome = Outcome::Break;
  } catch (const quorle::platform::ScriptExhausted&) {
    outcome = Outcome::RanOut;
  }

  const std::string about = "keys " + hexBytes(keys, 200);
  if (!taken) {
    FUZZ_CHECK(outcome == (breaks ? Outcome::Break : Outcome::RanOut),
               about + ": no line fits, yet input ended otherwise");
    return 0;
  }
  if (verdict == Verdict::Overflow) {
    FUZZ_CHECK(outcome == Outcome::Overflow, about + ": expected error 6");
    return 0;
  }
  FUZZ_CHECK(outcome == Outcome::Returned, about + ": expected input to return");
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Stored& want = fitting.values[i];
    bool same = false;
    switch (kinds[i]) {
      case FieldKind::String: same = strings[i].bytes() == std::get<std::string>(want); break;
      case FieldKind::Int16: same = i16[i] == std::get<std::int16_t>(want); break;
      case FieldKind::Int32: same = i32[i] == std::get<std::int32_t>(want); break;
      case FieldKind::Single: same = singles[i] == std::get<float>(want); break;
      case FieldKind::Double: same = doubles[i] == std::get<double>(want); break;
    }
    FUZZ_CHECK(same, about + ": target " + std::to_string(i) + " holds another value");
  }
  return 0;
}
