#include "tools/set_files.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "runtime/error_numbers.h"
#include "runtime/iconv.h"
#include "runtime/number_text.h"
#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/file_calls.h"
#include "store/file_errors.h"
#include "store/file_name.h"
#include "store/file_system.h"
#include "store/interrupted_save.h"
#include "store/load_save.h"
#include "store/memory_file_system.h"
#include "store/question_file.h"
#include "store/question_set.h"
#include "tools/text.h"

namespace quorle::tools {
namespace {

// The file of the family whose load steps include the line, and which line
// of that file the step was reading (the question number for a table file).
EditorStop stopOfLoad(const Failure& failure, std::uint16_t step, float counter) {
  EditorStop stop;
  stop.error = failure.number;
  stop.step = step;
  stop.cause = failure.cause;
  stop.file = familyIndex(kQuestionFile);
  stop.line = 0;
  for (const FamilyFile& file : kFamily) {
    const auto& lines = file.load;
    if (step == lines.openAppend || step == lines.openRead) {
      stop.file = familyIndex(file);
      return stop;
    }
    if (step == lines.fill || (lines.endTest != 0 && step == lines.endTest)) {
      stop.file = familyIndex(file);
      stop.line = &file == &kCountFile ? 1 : static_cast<std::size_t>(counter);
      return stop;
    }
  }
  // A step of the question loop itself: the question file, at the question.
  stop.line = static_cast<std::size_t>(counter);
  return stop;
}

}  // namespace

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
  return stored.size() - choiceMarks()[text - kFirstChoice].size();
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
    try {
      out.interrupted = findInterruptedSave(names).state;
    } catch (const Failure& f) {
      out.stop = EditorStop{f.number, kFamily[0].load.openAppend, 0, 0, f.cause};
      return out;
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

std::vector<QuestionTexts> questionsOf(QuestionSet& set, std::size_t count) {
  std::vector<QuestionTexts> out(count);
  const auto tables = familyTables(set);
  for (std::size_t n = 1; n <= count; ++n)
    for (std::size_t t = 0; t < kTableCount; ++t)
      out[n - 1][t] = std::string(tableEntry(*tables[t], static_cast<double>(n)).view());
  return out;
}

LoadedSet replayFirstLoad(std::string_view typedBase, const FamilyBytes& files) {
  LoadedSet out;
  StringSpace::Scope space;
  {
    MemoryFileSystem fs;
    RunState run;
    QuestionSet set;
    float counter = 0;
    try {
      // The editor's steps before the load: the tables, the name as typed,
      // the eight names formed from it.
      for (StringTable* table : familyTables(set)) createTable(*table, QuestionSet::kHighestIndex);
      StringValue base(typedBase);
      FamilyNames names;
      for (const FamilyFile& file : kFamily) names[familyIndex(file)] = familyName(base, file);
      for (const FamilyFile& file : kFamily) {
        const std::size_t i = familyIndex(file);
        if (files[i]) fs.put(systemFileName(names[i].view()), *files[i]);
      }
      QuestionFiles questionFiles(fs);
      StorageContext context{set, names, counter, questionFiles, run};
      try {
        loadQuestionSet(context);
      } catch (const Failure& f) {
        questionFiles.closeAll();
        out.stop = stopOfLoad(f, run.currentLine(), counter);
      }
    } catch (const Failure& f) {
      // The name itself (longer than a value may be).
      out.stop = EditorStop{f.number, kFamily[0].load.openAppend, 0, 0, f.cause};
    }
    out.count = std::string(set.NO.view());
    if (!out.stop) out.questions = questionsOf(set, static_cast<std::size_t>(counter));
  }
  return out;
}

std::size_t firstLoadSpace(std::size_t typedBaseLength, std::optional<std::string_view> countLine,
                           const std::vector<QuestionTexts>& questions) {
  const std::size_t overhead = StringSpace::kOverhead;
  std::size_t owned = 0, peak = 0;
  const auto value = [&](std::size_t n) { return n == 0 ? 0 : n + overhead; };
  // Made while `transient` more bytes are held, then kept.
  const auto keep = [&](std::size_t n, std::size_t transient) {
    if (n == 0) return;
    peak = std::max(peak, owned + transient + value(n));
    owned += value(n);
  };
  keep(typedBaseLength, 0);
  for (const FamilyFile& file : kFamily) {
    // The extension is a value of its own while the name is joined.
    keep(typedBaseLength + file.extension.size(), value(file.extension.size()));
  }
  if (countLine) {
    // The line read and its copy.
    keep(countLine->size(), value(countLine->size()));
  } else {
    keep(1, 0);  // "0"
  }
  for (const QuestionTexts& q : questions)
    for (const std::string& text : q) keep(text.size(), value(text.size()));
  return peak;
}

FamilyBytes savedFamily(const std::vector<QuestionTexts>& questions) {
  FamilyBytes out;
  std::size_t written = 0;
  std::array<std::string, kTableCount> tables;
  for (const QuestionTexts& q : questions) {
    // The save's loop: past 300, or at the first empty question text.
    if (written == static_cast<std::size_t>(QuestionSet::kHighestIndex) ||
        q[kQuestionText].empty())
      break;
    for (std::size_t t = 0; t < kTableCount; ++t) tables[t].append(q[t]).append(kLineEnd);
    ++written;
  }
  for (std::size_t t = 0; t < kTableCount; ++t) {
    tables[t] += kEndMarker;
    out[familyIndex(*kTableFiles[t])] = std::move(tables[t]);
  }
  std::string count = numberToText(static_cast<double>(written));
  count.append(kLineEnd);
  count += kEndMarker;
  out[familyIndex(kCountFile)] = std::move(count);
  return out;
}

}  // namespace quorle::tools
