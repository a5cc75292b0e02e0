// The console's input side: inkey, the line editor's entry point and input.

#include <string>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/read_field.h"
#include "platform/key_codes.h"
#include "runtime/encoding.h"
#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "runtime/real.h"

namespace quorle {

namespace {

// Turns queued key codes into program values, either one key at a time without waiting or as a
// whole edited line split into typed fields. For a line, the prompt is written first, a LineEditor
// collects the bytes, and a FieldReader then yields one field per target. A line whose fields do
// not match the targets starts the round again from the prompt.
constexpr std::string_view kRetryText = "もう一度入力してください";

// The kind chosen here must agree with what Assign takes out of the FieldValue: a string for
// String, a double for the four numeric kinds.
struct KindOf {
  FieldKind operator()(StringValue*) const { return FieldKind::String; }
  FieldKind operator()(std::int16_t*) const { return FieldKind::Int16; }
  FieldKind operator()(std::int32_t*) const { return FieldKind::Int32; }
  FieldKind operator()(float*) const { return FieldKind::Single; }
  FieldKind operator()(double*) const { return FieldKind::Double; }
};

// Stores a field into its target; the value is converted first, so a
// number that does not fit (error 6) leaves the target as it was.
struct Assign {
  const FieldValue& field;
  void operator()(StringValue* target) const { assignText(*target, std::get<std::string>(field)); }
  void operator()(std::int16_t* target) const { *target = storeInt16(std::get<double>(field)); }
  void operator()(std::int32_t* target) const { *target = storeInt32(std::get<double>(field)); }
  void operator()(float* target) const { *target = storeSingle(std::get<double>(field)); }
  void operator()(double* target) const { *target = storeDouble(std::get<double>(field)); }
};

}  // namespace

StringValue Console::inkey() {
  if (!window_.isOpen()) raiseError(kErrorNoConsole);  // the window is gone
  std::optional<std::uint8_t> code = keys_.pop();
  if (!code) return StringValue();
  if (*code == keys::Break) breakStop();
  // The line editor acts on keys::Delete itself; only inkey hands out the substitute code.
  if (*code == keys::Delete) code = keys::InkeyDelete;
  const char byte = static_cast<char>(*code);
  return StringValue(std::string_view(&byte, 1));
}

std::string Console::readLine(int limit) {
  if (!window_.isOpen()) raiseError(kErrorNoConsole);
  LineEditor editor(*this);
  lineCutShort_.clear();
  try {
    return editor.read(limit);
  } catch (const RunStop&) {
    lineCutShort_ = editor.entry();
    throw;
  }
}

void Console::input(PromptMode mode, std::string_view prompt,
                    std::span<const InputTarget> targets) {
  std::string promptBytes;
  if (mode != PromptMode::QuestionMarkOnly) promptBytes.append(prompt);
  if (mode != PromptMode::PromptOnly) promptBytes.append("? ");
  static const std::string retry = utf8ToCp932(kRetryText) + "\r\n";

  for (;;) {
    writeConsole(promptBytes);
    const std::string line = readLine(LineEditor::kMaxLength);

    FieldReader reader(line);
    bool fits = true;
    try {
      for (const InputTarget& target : targets) {
        std::optional<FieldValue> field = reader.readField(std::visit(KindOf{}, target));
        if (!field) {
          fits = false;
          break;
        }
        std::visit(Assign{*field}, target);
      }
    } catch (const RunStop&) {
      lineCutShort_ = line;  // typed whole, but not stored (no room for it)
      throw;
    }
    if (fits && !reader.furtherField()) return;
    writeConsole(retry);
  }
}

}  // namespace quorle
