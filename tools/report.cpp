/*
 * Turns an editor stop into text for the user and writes text to a stream. stopDescription joins
 * what errorMeaning, causeMeaning and editorStops return, while textName works from a text's index
 * alone. The wording passes through tr, with values put into numbered places by fill. Nothing is
 * kept between calls, and complain does its output through put.
 */
#include "tools/report.h"

#include "runtime/error_numbers.h"
#include "tools/i18n.h"

namespace quorle::tools {

std::string errorMeaning(int error) {
  switch (error) {
    case kErrorIllegalCall: return tr("a malformed part in parentheses in the name");
    case kErrorOverflow: return tr("a number too large");
    case kErrorOutOfMemory: return tr("out of memory");
    case kErrorSubscript: return tr("more than 300 questions");
    case kErrorStringTooLong: return tr("a text longer than 32767 bytes");
    case kErrorBadFileMode: return tr("a part in parentheses in the name");
    case kErrorDeviceIo: return tr("a device error");
    case kErrorPastEnd: return tr("a line missing");
    case kErrorBadFileName: return tr("a bad file name or a missing folder");
    case kErrorNotFound: return tr("file not found");
    case kErrorNoDirectoryEntry: return tr("no room for a file in the folder");
    case kErrorTooManyFiles: return tr("too many files open");
    case kErrorDiskFull: return tr("disk full");
    case kErrorMediumUnknown: return tr("a medium not recognised");
    case kErrorNotReady: return tr("a drive not ready");
    case kErrorWriteProtected: return tr("a read-only file system");
    case kErrorAccessDenied: return tr("access denied");
    case kErrorStringSpaceFull: return tr("the string space is full");
    // Numbers without a case of their own end here, so the meaning is never left blank; a new
    // error number needs a case above to get its own wording.
    default: return tr("a refusal of the file system");
  }
}

std::string causeMeaning(FailureCause cause) {
  switch (cause) {
    case FailureCause::None: return {};
    case FailureCause::SymbolicLink: return tr("the name is a symbolic link");
    case FailureCause::SetOpenElsewhere: return tr("another quorle has the set open");
    case FailureCause::SameFile: return tr("two names of the set are one file");
    case FailureCause::OptionInName: return tr("the name holds a part in parentheses");
    case FailureCause::MalformedParentheses:
      return tr("the name holds \"(\" without a number in parentheses");
    case FailureCause::ReadOnly: return tr("the file is read-only");
    case FailureCause::NameTooLong: return tr("the name is too long");
    case FailureCause::CharacterNotAllowed:
      return tr("the name holds a character a name may not hold");
  }
  // Reached only by a value that is none of the enumerators, which then reads like None.
  return {};
}

std::string editorStops(const EditorStop& stop) {
  // Only the number and the step are told; stop.file and stop.line are left to the caller.
  return fill(tr("the editor stops with error {1} at step [{2}]"),
              {std::to_string(stop.error), std::to_string(stop.step)});
}

// With kErrorAccessDenied and FailureCause::ReadOnly the untranslated text starts "access denied
// (the file is read-only): the editor stops with error".
std::string stopDescription(const EditorStop& stop) {
  std::string text = errorMeaning(stop.error);
  const std::string cause = causeMeaning(stop.cause);
  // TRANSLATORS: an error's meaning and why it happened.
  if (!cause.empty()) text = fill(tr("{1} ({2})"), {text, cause});
  // TRANSLATORS: what went wrong, and where the editor stops for it.
  return fill(tr("{1}: {2}"), {text, editorStops(stop)});
}

std::string textName(std::size_t text) {
  if (text == kQuestionText) return tr("the question");
  if (text == kAnswerText) return tr("the answer");
  // Choices stand at 1 to 5, after the question at 0, so the index is already the choice's number.
  return fill(tr("choice {1}"), {std::to_string(text)});
}

void put(std::FILE* stream, std::string_view text) {
  // The length is passed explicitly, so the view needs no terminating zero and zero bytes inside
  // it are written too.
  std::fwrite(text.data(), 1, text.size(), stream);
}

void complain(std::string_view message) {
  // The line is put together first and handed over in one put; message comes without its own
  // newline.
  std::string line = "quorle: ";
  line += message;
  line += '\n';
  put(stderr, line);
}

}  // namespace quorle::tools
