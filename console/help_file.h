#pragma once
// The help topics shown with F1 while a failure report waits for a key, read
// from the help file that comes with the program (quorle-help.txt, UTF-8).
// The file is found like the error-message library: by full paths worked out
// from the program's own executable, never from the current directory.
//
// Format: a line "@topic <number> <title>" starts a topic and the lines after
// it, up to the next "@topic", are its text; lines that begin with "#" are
// comments, and leading and trailing blank lines of a text are dropped.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"

namespace quorle {

struct HelpTopic {
  std::string title;  // UTF-8
  std::string text;   // UTF-8, lines separated by LF
  friend bool operator==(const HelpTopic&, const HelpTopic&) = default;
};

class HelpFile final : public HelpSource {
 public:
  static constexpr std::string_view kFileName = "quorle-help.txt";

  // The file is the first of these paths that can be read; paths that are
  // not absolute are never tried.
  explicit HelpFile(std::vector<std::filesystem::path> candidates);

  // The places for this program, worked out from /proc/self/exe: the
  // installed data folder, then the build tree.
  static HelpFile forThisProgram();
  static std::vector<std::filesystem::path> candidatesFor(const std::filesystem::path& exe);

  // The topic of an error number: the number itself, and for 1000 to 1019
  // the number plus 99000.
  static int topicNumber(int errorNumber);

  // The topic in a help file's text, or nothing.
  static std::optional<HelpTopic> findTopic(std::string_view fileText, int topic);

  const std::vector<std::filesystem::path>& candidates() const { return candidates_; }

  // Title and text in CP932 (lines separated by LF) of the error's topic;
  // nothing when there is no file, no such topic, or a character that CP932
  // lacks. The file is read afresh on each call.
  std::optional<std::pair<std::string, std::string>> helpTopic(int errorNumber) override;

 private:
  std::optional<std::pair<std::string, std::string>> readTopic(int errorNumber) const;

  std::vector<std::filesystem::path> candidates_;
};

}  // namespace quorle
