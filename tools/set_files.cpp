#include "tools/set_files.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "runtime/error_numbers.h"
#include "runtime/iconv.h"
#include "runtime/number_text.h"
#include "runtime/string_value.h"
#include "store/file_calls.h"
#include "store/file_errors.h"
#include "store/file_name.h"
#include "store/file_system.h"
#include "store/interrupted_save.h"
#include "store/question_file.h"
#include "store/question_set.h"
#include "store/set_identity.h"
#include "tools/text.h"

namespace quorle::tools {

std::optional<SetName> setNameFromArgument(std::string_view argument) {
  SetName name;
  name.given = std::string(argument);
  const std::string codeset = localeCodeset();
  if (namesKeepCp932Bytes(codeset)) {
    name.typed = name.given;
    return name;
  }
  std::optional<Iconv> toCp932 = Iconv::open("CP932", codeset);
  if (!toCp932) {
    name.typed = name.given;
    return name;
  }
  if (toCp932->convert(argument, name.typed).stop != Iconv::Stop::End) return std::nullopt;
  return name;
}

std::size_t typedLength(std::string_view stored, std::size_t text) {
  if (!isChoice(text) || !beginsWithMark(stored, text - kFirstChoice)) return stored.size();
  return stored.size() - kChoiceMarks[text - kFirstChoice].size();
}

std::string shownFileName(const SetName& name, const FamilyFile& file) {
  return Display::localeText(name.given) + std::string(file.extension);
}

FamilyOnDisk readFamily(const SetName& name) {
  FamilyOnDisk out;
  // The files read hold the string space only for their names.
  StringSpace::Scope space;
  {
    const FamilyNames names = familyNames(name.typed);
    // Read again when a save came between: saves do not wait for readers.
    const bool whole = readWhole(names, [&] {
      out = FamilyOnDisk();
      try {
        const InterruptedSave found = findInterruptedSave(names);
        out.interrupted = found.state;
        out.foreign = found.foreign.size();
      } catch (const Failure& f) {
        out.stop = EditorStop{f.number, kFamily[0].load.openAppend, 0, 0, f.cause};
        return true;
      }
      QuestionFiles files;
      for (const FamilyFile& file : kFamily) {
        const std::size_t i = familyIndex(file);
        try {
          files.openRead(names[i].view(), file.number);
          out.files[i] = files.readRemainingBytes(file.number);
        } catch (const Failure& f) {
          if (f.number == kErrorNotFound) continue;  // the editor creates it
          out.stop = EditorStop{f.number, file.load.openAppend, i, 0, f.cause};
          break;
        }
      }
      files.closeAll();
      return out.interrupted != InterruptedSave::State::Committing;
    });
    // Saves kept coming (or one stopped while its files took their names).
    if (!whole && !out.stop)
      out.stop = EditorStop{kErrorAccessDenied, kFamily[0].load.openAppend, 0, 0,
                            FailureCause::SetOpenElsewhere};
  }
  return out;
}

std::optional<EditorStop> openPassRefusal(const SetName& name, const FamilyBytes& files) {
  FileSystem& fs = realFileSystem();
  StringSpace::Scope space;
  const FamilyNames names = familyNames(name.typed);
  for (const FamilyFile& file : kFamily) {
    const std::size_t i = familyIndex(file);
    const std::string onDisk = systemFileName(names[i].view());
    // A file that is there is opened for reading and writing; a missing one
    // is created in its directory.
    const int refused = files[i] ? fs.access(onDisk, W_OK) : fs.access(directoryOf(onDisk), W_OK | X_OK);
    if (refused != 0 && errno != ENOENT)
      return EditorStop{errorNumberFor(errno, FileAction::Create), file.load.openAppend, i, 0,
                        FailureCause::None};
  }
  return std::nullopt;
}

}  // namespace quorle::tools
