#include "console/help_file.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/encoding.h"
#include "runtime/message_library.h"

// The installed help file's folder, seen from the folder of the executable;
// the build sets it from its install directories.
#ifndef QUORLE_DATADIR_FROM_BINDIR
#define QUORLE_DATADIR_FROM_BINDIR "../share/quorle"
#endif

namespace quorle {
namespace {

constexpr std::string_view kTopicTag = "@topic";

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view trim(std::string_view s) {
  auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

struct Header {
  std::optional<int> number;  // nothing when it does not parse: its text belongs to no topic
  std::string_view title;
};

// "@topic 75 title" → 75 and the title; nothing for a line that is no header.
std::optional<Header> parseHeader(std::string_view line) {
  if (!line.starts_with(kTopicTag)) return std::nullopt;
  std::string_view rest = line.substr(kTopicTag.size());
  if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
  rest = trim(rest);
  int number = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  std::size_t used = static_cast<std::size_t>(end - rest.data());
  if (ec != std::errc() || (used < rest.size() && rest[used] != ' ' && rest[used] != '\t')) {
    return Header{};
  }
  return Header{number, trim(rest.substr(used))};
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

HelpFile::HelpFile(std::vector<std::filesystem::path> candidates)
    : candidates_(std::move(candidates)) {}

std::vector<std::filesystem::path> HelpFile::candidatesFor(const std::filesystem::path& exe) {
  return companionFileCandidates(exe, QUORLE_DATADIR_FROM_BINDIR, kFileName);
}

HelpFile HelpFile::forThisProgram() {
  auto exe = executablePath();
  return HelpFile(exe ? candidatesFor(*exe) : std::vector<std::filesystem::path>{});
}

int HelpFile::topicNumber(int errorNumber) {
  return (errorNumber >= 1000 && errorNumber <= 1019) ? errorNumber + 99000 : errorNumber;
}

std::optional<HelpTopic> HelpFile::findTopic(std::string_view fileText, int topic) {
  std::optional<HelpTopic> found;
  std::vector<std::string_view> lines;
  bool inTopic = false;
  std::size_t pos = 0;
  while (pos <= fileText.size()) {
    std::size_t end = fileText.find('\n', pos);
    if (end == std::string_view::npos) end = fileText.size();
    std::string_view line = fileText.substr(pos, end - pos);
    pos = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);

    if (line.starts_with('#')) continue;
    if (auto header = parseHeader(line)) {
      if (inTopic) break;  // the text of the topic wanted ends here
      if (header->number == topic) {
        inTopic = true;
        found = HelpTopic{std::string(header->title), {}};
      }
      continue;
    }
    if (inTopic) lines.push_back(line);
  }
  if (!found) return std::nullopt;

  while (!lines.empty() && isBlank(lines.front())) lines.erase(lines.begin());
  while (!lines.empty() && isBlank(lines.back())) lines.pop_back();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) found->text += '\n';
    found->text += lines[i];
  }
  return found;
}

std::optional<std::pair<std::string, std::string>> HelpFile::readTopic(int errorNumber) const {
  for (const auto& path : candidates_) {
    if (!path.is_absolute()) continue;
    auto text = readWholeFile(path);
    if (!text) continue;
    // The first help file that can be read is the one: a topic it lacks is
    // not looked for elsewhere.
    auto topic = findTopic(*text, topicNumber(errorNumber));
    if (!topic) return std::nullopt;
    return std::pair{utf8ToCp932(topic->title), utf8ToCp932(topic->text)};
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> HelpFile::helpTopic(int errorNumber) {
  // A character CP932 lacks, text that is not UTF-8, or no memory to read
  // the file: no topic, and F1 does nothing.
  try {
    return readTopic(errorNumber);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace quorle
