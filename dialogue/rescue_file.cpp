#include "dialogue/rescue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/encoding.h"
#include "runtime/iconv.h"
#include "store/file_name.h"
#include "store/question_texts.h"

namespace quorle {
namespace {

constexpr std::string_view kHeader =
    "number,question,choice1,choice2,choice3,choice4,choice5,answer\r\n";
constexpr int kMostNames = 100;  // names tried in one place

// The names of the texts, for the report.
constexpr std::array<std::string_view, kTableCount> kTextNames = {
    "the question text", "choice 1", "choice 2", "choice 3", "choice 4", "choice 5", "the answer"};

void appendField(std::string& out, std::string_view text) {
  if (text.empty()) return;
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The length of the well-formed UTF-8 sequence at `at` (no overlong forms,
// surrogates or values past U+10FFFF), or 0.
std::size_t utf8Length(std::string_view s, std::size_t at) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char first = b(at);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > s.size()) return 0;
  if (b(at + 1) < low || b(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (b(at + i) < 0x80 || b(at + i) > 0xBF) return 0;
  return length;
}

bool isPlain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("-_./:@%+=,", c) != nullptr;
}

std::string hexByte(unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  return std::string("\\x") + digits[c >> 4] + digits[c & 0xF];
}

std::string absolute(const std::string& path, const std::string& directory) {
  if ((!path.empty() && path.front() == '/') || directory.empty()) return path;
  if (directory == "/") return "/" + path;
  return directory + "/" + path;
}

std::string timeStamp(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Writes the document into a file made new under the first free name of
// `stem` + "-N" + ".csv". The path, or the reason it could not be written.
struct Written {
  std::optional<std::string> path;
  std::string why;
};
Written writeNew(FileSystem& fs, const std::string& stem, std::string_view document) {
  Written out;
  for (int n = 1; n <= kMostNames; ++n) {
    // Appended piece by piece: GCC 12's fortified string concatenation warns
    // falsely of overlapping copies (-Wrestrict) at "-" + to_string(n).
    std::string path = stem;
    if (n > 1) {
      path += '-';
      path += std::to_string(n);
    }
    path += ".csv";
    const int fd = fs.open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                           0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      out.why = std::strerror(errno);
      return out;
    }
    off_t at = 0;
    int error = 0;
    while (static_cast<std::size_t>(at) < document.size()) {
      const ssize_t n = fs.pwrite(fd, document.data() + at, document.size() - at, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : ENOSPC;
        break;
      }
      at += n;
    }
    if (error == 0 && fs.fsync(fd) != 0) error = errno;
    if (fs.close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      fs.unlink(path);  // our own file, made just now
      out.why = std::strerror(error);
      return out;
    }
    out.path = path;
    return out;
  }
  out.why = "every name is taken";
  return out;
}

// The folder, and those above it that are missing, made 0700; it must be a
// folder of our own (not a link) to take the file.
std::optional<std::string> makeOwnFolder(FileSystem& fs, const std::string& folder) {
  std::vector<std::string> missing;
  std::string at = folder;
  while (!at.empty() && at != "/") {
    struct stat info;
    if (fs.lstat(at, &info) == 0) break;
    missing.push_back(at);
    const std::size_t slash = at.rfind('/');
    if (slash == std::string::npos) break;
    at = at.substr(0, slash);
  }
  for (auto f = missing.rbegin(); f != missing.rend(); ++f)
    if (::mkdir(f->c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  struct stat info;
  if (fs.lstat(folder, &info) != 0) return std::strerror(errno);
  if (!S_ISDIR(info.st_mode) || info.st_uid != fs.effectiveUid())
    return "it is no folder of the user's own";
  return std::nullopt;
}

// A CP932 text in the locale's character set, every byte a terminal could
// take for a control (and every byte that does not convert) as \xNN.
std::string shownText(std::string_view cp932, const RescueSetting& setting) {
  std::optional<Iconv> toLocale = Iconv::open(setting.codeset, "CP932");
  std::string out;
  for (std::size_t i = 0; i < cp932.size();) {
    const std::size_t length = characterLength(cp932, i);
    const std::string_view character = cp932.substr(i, length);
    std::string converted;
    const auto first = static_cast<unsigned char>(character.front());
    if (first >= 0x20 && first != 0x7F && toLocale &&
        toLocale->convert(character, converted).stop == Iconv::Stop::End) {
      out += converted;
    } else {
      for (char c : character) out += hexByte(static_cast<unsigned char>(c));
    }
    i += length;
  }
  return out;
}

}  // namespace

std::string shellWord(std::string_view bytes, bool utf8Locale) {
  if (!bytes.empty() &&
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return isPlain(static_cast<unsigned char>(c)); }))
    return std::string(bytes);
  // Which bytes a terminal must not be given as they are.
  std::vector<bool> escape(bytes.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x20 || c == 0x7F) {
      escape[i++] = any = true;
      continue;
    }
    if (!utf8Locale || c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8Length(bytes, i);
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0;
    if (length == 0 || c1) {
      const std::size_t n = length == 0 ? 1 : length;
      for (std::size_t j = i; j < i + n; ++j) escape[j] = true;
      any = true;
      i += n;
      continue;
    }
    i += length;
  }
  std::string out;
  if (!any) {
    out = "'";
    for (char c : bytes) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  out = "$'";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (escape[i]) {
      out += hexByte(c);
    } else if (c == '\'' || c == '\\') {
      out += '\\';
      out += bytes[i];
    } else {
      out += bytes[i];
    }
  }
  return out + "'";
}

std::string rescueDocument(const UnsavedQuestion& question) {
  std::string out(kHeader);
  out += std::to_string(question.number);
  for (std::size_t i = 0; i < kTableCount; ++i) {
    out += ',';
    std::string_view text = question.texts[i];
    if (isChoice(i)) {
      // A choice typed with its own mark in front keeps the mark the save
      // adds, so that import, which gives a choice no second mark, gives
      // back what the save would have written.
      const std::string_view mark = kChoiceMarks[i - kFirstChoice];
      if (beginsWithMark(text, i - kFirstChoice)) {
        appendField(out, std::string(mark) + std::string(text));
        continue;
      }
    }
    appendField(out, text);
  }
  out += "\r\n";
  return out;
}

Rescue rescueQuestion(const UnsavedQuestion& question, std::string_view baseName, FileSystem& fs,
                      const RescueSetting& setting) {
  Rescue rescue;
  const std::string document = rescueDocument(question);
  const std::string suffix = ".rescue-" + timeStamp(setting.now);
  const std::string setName = systemFileName(baseName);

  std::vector<std::string> tried;
  Written beside = writeNew(fs, systemFileName(std::string(baseName) + suffix), document);
  if (!beside.path) tried.push_back("beside the set: " + beside.why);

  std::optional<std::string> path = beside.path;
  if (!path) {
    std::string state;
    if (setting.stateHome && !setting.stateHome->empty() && setting.stateHome->front() == '/') {
      state = *setting.stateHome;
    } else if (setting.home && !setting.home->empty() && setting.home->front() == '/') {
      state = *setting.home + "/.local/state";
    }
    if (state.empty()) {
      tried.push_back("no $XDG_STATE_HOME or $HOME to write under");
    } else {
      const std::string folder = state + "/quorle";
      if (const auto why = makeOwnFolder(fs, folder)) {
        tried.push_back("in " + shellWord(folder, setting.utf8Locale) + ": " + *why);
      } else {
        const std::size_t slash = setName.rfind('/');
        const std::string last = slash == std::string::npos ? setName : setName.substr(slash + 1);
        Written there = writeNew(fs, folder + "/" + last + suffix, document);
        if (!there.path) tried.push_back("in " + shellWord(folder, setting.utf8Locale) + ": " + there.why);
        path = there.path;
      }
    }
  }

  const std::string number = std::to_string(question.number);
  std::string& r = rescue.report;
  if (!path) {
    r += "quorle: the texts typed for question " + number +
         " are not saved, and no rescue file could be written (";
    for (std::size_t i = 0; i < tried.size(); ++i) r += (i ? "; " : "") + tried[i];
    r += "); here they are:\n";
    for (std::size_t i = 0; i < kTableCount; ++i)
      r += "quorle:   " + std::string(kTextNames[i]) + ": " +
           shownText(question.texts[i], setting) + "\n";
    return rescue;
  }
  rescue.path = absolute(*path, setting.currentDirectory);
  const std::string file = shellWord(*rescue.path, setting.utf8Locale);
  r += "quorle: the texts typed for question " + number + " are not saved; they are kept in " +
       file + "\n";
  std::vector<std::string_view> empty;
  for (std::size_t i = 0; i < kTableCount; ++i)
    if (question.texts[i].empty()) empty.push_back(kTextNames[i]);
  if (!empty.empty()) {
    r += "quorle: the entry was cut short: ";
    for (std::size_t i = 0; i < empty.size(); ++i)
      r += std::string(i == 0 ? "" : i + 1 == empty.size() ? " and " : ", ") + std::string(empty[i]);
    r += empty.size() == 1 ? " is empty there: fill it in in the file before the import, which "
                             "takes no empty text\n"
                           : " are empty there: fill them in in the file before the import, which "
                             "takes no empty text\n";
  }
  if (!question.added)
    r += "quorle: they were typed to replace question " + number +
         ", which the set still holds as it was\n";
  r += "quorle: to add the question after the set's last one: quorle import " +
       shellWord(absolute(setName, setting.currentDirectory), setting.utf8Locale) + " " + file +
       " --append --encoding cp932\n";
  return rescue;
}

}  // namespace quorle
