/*
 * Turns each save callback into a print statement of its own; Adjacent keeps the line open for the
 * next mark until linesWritten ends it.
 */
#include "dialogue/progress_line.h"

#include "dialogue/texts.h"

namespace quorle {

void ProgressLine::print(std::string_view text, PrintSeparator separator) {
  console_.beginPrint();
  console_.printText(text, separator);
}

void ProgressLine::saveBegins() { print(dialogueTexts().saving, PrintSeparator::Adjacent); }

void ProgressLine::stepBegins() { print(dialogueTexts().savingStep, PrintSeparator::Adjacent); }

void ProgressLine::linesWritten() { print(dialogueTexts().saved, PrintSeparator::EndOfLine); }

}  // namespace quorle
