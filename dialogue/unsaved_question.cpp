#include "dialogue/unsaved_question.h"

#include <algorithm>

#include "console/read_field.h"

namespace quorle {

void TypedTexts::begin(std::size_t number, bool added) {
  question_.emplace();
  question_->number = number;
  question_->added = added;
  typing_.reset();
}

void TypedTexts::typed(std::size_t text, std::string_view bytes) {
  typing_.reset();
  if (!question_ || text >= kTableCount) return;
  question_->texts[text] = std::string(bytes);
  question_->typed[text] = true;
}

void TypedTexts::confirmed() {
  if (question_) question_->confirmed = true;
}

void TypedTexts::clear() {
  question_.reset();
  typing_.reset();
}

std::optional<UnsavedQuestion> TypedTexts::unsaved(std::string_view lineCutShort) const {
  if (!question_) return std::nullopt;
  UnsavedQuestion q = *question_;
  // The line being typed, as its Enter would have given it (a refused line,
  // such as one with a comma outside quotes, as it stands). An empty line
  // leaves a text typed before (an earlier round of the seven) as it was.
  if (typing_ && *typing_ < kTableCount && !lineCutShort.empty()) {
    FieldReader reader(lineCutShort);
    std::optional<FieldValue> field = reader.readField(FieldKind::String);
    std::string text = field && !reader.furtherField() ? std::get<std::string>(*field)
                                                       : std::string(lineCutShort);
    if (!text.empty()) {
      q.texts[*typing_] = std::move(text);
      q.typed[*typing_] = true;
    }
  }
  if (std::all_of(q.texts.begin(), q.texts.end(), [](const std::string& t) { return t.empty(); }))
    return std::nullopt;
  return q;
}

}  // namespace quorle
