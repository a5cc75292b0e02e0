#include "tools/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/file_name.h"
#include "tools/check.h"
#include "tools/i18n.h"
#include "tools/report.h"
#include "tools/set_reading.h"
#include "tools/text.h"
#include "tools/tools.h"

namespace quorle::tools {
namespace {

std::string systemError(int err) { return std::strerror(err); }

// A file, or the standard input for "-", up to kLongestInput bytes and one
// more (whole: there was none); never more, however long it is.
struct Input {
  std::string bytes;
  bool whole = true;
};
std::optional<Input> readInput(const std::string& name, std::string& why) {
  const bool standardInput = name == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = systemError(errno);
    return std::nullopt;
  }
  Input input;
  std::string& bytes = input.bytes;
  char buffer[65536];
  while (bytes.size() <= kLongestInput) {
    const std::size_t room = std::min(sizeof buffer, kLongestInput + 1 - bytes.size());
    const ssize_t n = ::read(fd, buffer, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = systemError(errno);
      if (!standardInput) ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (!standardInput) ::close(fd);
  if (bytes.size() > kLongestInput) {
    // What is read is kept up to its last line end.
    input.whole = false;
    bytes.resize(bytes.rfind('\n', kLongestInput - 1) + 1);
  }
  return input;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// What the name leads to: the file a link of the author's points at, else
// the name itself.
std::string outputTarget(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string target = real;
      std::free(real);
      return target;
    }
  }
  return path;
}

// Writes the bytes to the file; the reason when it fails. A regular file
// (or none yet) is written whole under a name of its own beside it, made
// afresh (never through a link put there), and only then given the file's
// name: a write that fails (a full disk) leaves the old file as it was and
// no new one. A device or a pipe (/dev/null, a terminal) is written as it is.
std::optional<std::string> writeOutput(const std::string& path, std::string_view bytes) {
  const std::string target = outputTarget(path);
  struct stat info;
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return systemError(EISDIR);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return systemError(errno);
    if (!writeAll(fd, bytes)) {
      const int err = errno;
      ::close(fd);
      return systemError(err);
    }
    if (::close(fd) != 0) return systemError(errno);
    return std::nullopt;
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x",
                  static_cast<unsigned>((::getpid() * 2654435761u + attempt * 40503u) & 0xFFFFFFu));
    temporary = folder + "." + base + ".quorle-" + suffix;
    // O_EXCL: a name already there, a planted link included, is never used.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) return systemError(errno);
  }
  int err = 0;
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temporary.c_str());
    return systemError(err);
  }
  return std::nullopt;
}

// The output would overwrite one of the set's own files.
bool isFileOfSet(const std::string& output, const SetName& name) {
  struct stat target;
  // With no file behind the path there is nothing to overwrite. A stat that fails for another
  // reason also answers false.
  if (::stat(output.c_str(), &target) != 0) return false;
  StringSpace::Scope space;
  const FamilyNames names = familyNames(name.typed);
  for (const StringValue& n : names) {
    struct stat info;
    const std::string onDisk = systemFileName(n.view());
    // Device and inode are compared rather than names, so another spelling of the path or a link
    // to the same file is found too.
    if (::stat(onDisk.c_str(), &info) == 0 && info.st_dev == target.st_dev &&
        info.st_ino == target.st_ino)
      return true;
  }
  return false;
}

// Pads on the left: 7 in width 3 gives two blanks and 7. A number already that wide or wider is
// left as it is.
std::string numberWidth(std::size_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

}  // namespace

int runCheck(const std::vector<SetName>& names, bool quiet) {
  bool errors = false;
  const bool bar = ::isatty(STDOUT_FILENO) == 1;
  for (const SetName& name : names) {
    std::string out;
    const CheckReport report = checkReport(name);
    for (const Finding& finding : report.findings) {
      errors = errors || finding.error;
      if (!quiet) out += findingLine(name, finding);
    }
    // How much room is left, last.
    if (!quiet && report.room) out += roomLine(name, *report.room, bar);
    put(stdout, out);
  }
  return errors ? kExitProblems : kExitOk;
}

int runList(const SetName& name, const std::vector<std::size_t>& numbers, bool brief) {
  const std::optional<LoadedSet> set = readSetForShowing(name);
  if (!set) return kExitProblems;
  const std::size_t count = set->questions.size();
  std::vector<std::size_t> chosen = numbers;
  if (chosen.empty())
    for (std::size_t n = 1; n <= count; ++n) chosen.push_back(n);
  // Checked before anything is printed, so one bad number among good ones yields no partial list.
  for (std::size_t n : chosen) {
    if (n < 1 || n > count) {
      complain(fill(tr("no question {1} in the set {2}, which holds {3}"),
                    {std::to_string(n), Display::localeText(name.given), std::to_string(count)}));
      return kExitProblems;
    }
  }
  // The largest number sets the width: 8 and 120 give width 3 and an indent of 5, which lines the
  // choices up under the question text. In a set without questions chosen is empty, and
  // max_element would return end(), which must not be dereferenced.
  const std::size_t width =
      std::to_string(chosen.empty() ? 1 : *std::max_element(chosen.begin(), chosen.end())).size();
  const std::string indent(width + 2, ' ');
  Display display;
  std::string out;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const QuestionTexts& q = set->questions[chosen[i] - 1];
    if (brief) {
      out += numberWidth(chosen[i], width) + "  " + display.cp932(q[kQuestionText]) + "  [" +
             display.cp932(q[kAnswerText]) + "]\n";
      continue;
    }
    if (i > 0) out += '\n';
    out += numberWidth(chosen[i], width) + "  " + display.cp932(q[kQuestionText]) + "\n";
    for (std::size_t c = 0; c < kChoices; ++c)
      out += indent + display.cp932(q[kFirstChoice + c]) + "\n";
    out += indent + tr("answer: ") + display.cp932(q[kAnswerText]) + "\n";
  }
  put(stdout, out);
  return kExitOk;
}

int runExport(const SetName& name, const ExportSettings& settings,
              const std::optional<std::string>& output) {
  const std::optional<LoadedSet> set = readSetForShowing(name);
  if (!set) return kExitProblems;
  const ExportResult result = exportQuestions(set->questions, settings);
  if (!result.problems.empty()) {
    std::string out;
    for (const std::string& p : result.problems)
      out += Display::localeText(name.given) + ": " + p + "\n";
    put(stderr, out);
    complain(fill(tr("the set cannot be exported as {1}; nothing was written"),
                  {std::string(formatName(settings.format))}));
    return kExitProblems;
  }
  std::string warned;
  for (const std::string& w : result.warnings)
    warned += Display::localeText(name.given) + ": warning: " + w + "\n";
  put(stderr, warned);
  if (!output) {
    put(stdout, result.document);
    return kExitOk;
  }
  if (isFileOfSet(*output, name)) {
    complain(fill(tr("{1} is a file of the set itself; nothing was written"),
                  {Display::localeText(*output)}));
    return kExitProblems;
  }
  if (const auto why = writeOutput(*output, result.document)) {
    complain(fill(tr("cannot write {1}: {2}"), {Display::localeText(*output), *why}));
    return kExitProblems;
  }
  return kExitOk;
}

int runImport(const SetName& name, const std::string& inputName, Format format, Encoding encoding,
              ImportMode mode, bool dryRun, const ReadSettings& settings) {
  const std::string shownInput =
      inputName == "-" ? std::string(tr("(standard input)")) : Display::localeText(inputName);
  std::string why;
  const std::optional<Input> input = readInput(inputName, why);
  if (!input) {
    complain(fill(tr("cannot read {1}: {2}"), {shownInput, why}));
    return kExitProblems;
  }
  // An input longer than any set's document is told by what it holds where
  // it stops being a set (its 301st question), else by its length.
  if (!input->whole && !importTexts(input->bytes, format, encoding, settings).stopped) {
    complain(fill(tr("cannot read {1}: {2}"),
                  {shownInput, fill(tr("it is longer than {1} bytes, more than the document of "
                                       "any set; nothing was written"),
                                    {grouped(kLongestInput)})}));
    return kExitProblems;
  }
  const ImportOutcome outcome =
      importSet(name, input->bytes, format, encoding, mode, dryRun, realFileSystem(), settings);
  std::string out;
  for (const Located& p : outcome.problems) {
    out += shownInput + ":" + std::to_string(p.line) + ":";
    if (p.column != 0) out += std::to_string(p.column) + ":";
    out += " error: " + p.message + "\n";
  }
  for (const Located& w : outcome.warnings) {
    out += shownInput + ":" + std::to_string(w.line) + ":";
    if (w.column != 0) out += std::to_string(w.column) + ":";
    out += " warning: " + w.message + "\n";
  }
  put(stderr, out);
  for (const std::string& r : outcome.refusals) complain(r);
  if (!outcome.problems.empty() || !outcome.refusals.empty()) {
    complain(tr("nothing was written"));
    return kExitProblems;
  }
  if (dryRun) {
    put(stdout, fill(tr("{1}: {2} questions checked, the set would hold {3}; nothing was written "
                        "(--dry-run)"),
                     {Display::localeText(name.given),
                      std::to_string(outcome.imported),
                      std::to_string(outcome.questions.size())}) +
                    "\n");
    // The room the set would have left, as check tells it.
    const SetRoom room{outcome.questions.size(), outcome.space};
    std::string out;
    if (const auto nearlyFull = roomWarning(room.space))
      out += findingLine(name, Finding{familyIndex(kQuestionFile), 0, false, *nearlyFull});
    put(stdout, out + roomLine(name, room, ::isatty(STDOUT_FILENO) == 1));
  }
  return kExitOk;
}

}  // namespace quorle::tools
