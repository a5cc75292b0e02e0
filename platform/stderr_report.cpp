/*
 * Turns a failure report into captioned lines in the terminal's character set and writes them to a
 * file descriptor. The text is built completely before the first write, so a failed conversion can
 * start again in ASCII without leaving half a report behind.
 */
#include "platform/stderr_report.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/terminal_text.h"

namespace quorle::platform {

std::string stderrReportText(std::string_view codeset, std::string_view caption,
                             std::string_view reportLine,
                             const std::optional<std::string>& message) {
  CellTextConverter text(codeset);
  std::string name = text.sanitised(caption);
  std::string out;
  auto addLines = [&](std::string_view cp932) {
    // Line feeds have to survive the conversion, because the split below looks for them.
    std::string lines = text.sanitised(cp932, '?', true);
    std::size_t start = 0;
    // The last line needs no line feed: its end is the text's size, and the next start lies beyond
    // that. Empty lines are dropped, so "a\n\nb" gives two captioned lines.
    while (start <= lines.size()) {
      std::size_t end = lines.find('\n', start);
      if (end == std::string::npos) end = lines.size();
      std::string_view line = std::string_view(lines).substr(start, end - start);
      if (!line.empty()) {
        out += name;
        out += ": ";
        out += line;
        out += '\n';
      }
      start = end + 1;
    }
  };
  addLines(reportLine);
  if (message) addLines(*message);
  return out;
}

void StderrReporter::reportWithoutConsole(std::string_view caption, std::string_view reportLine,
                                          const std::optional<std::string>& message) {
  std::string out;
  try {
    // nl_langinfo answers for the locale the process has set, which is the C locale until
    // setlocale is called.
    out = stderrReportText(nl_langinfo(CODESET), caption, reportLine, message);
  } catch (const std::runtime_error&) {
    // A character set iconv does not know: ASCII is shown everywhere.
    out = stderrReportText("ASCII", caption, reportLine, message);
  }
  std::string_view rest = out;
  while (!rest.empty()) {
    // A write may take only part of the text, so the loop goes on with the remainder.
    ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nowhere to report to
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace quorle::platform
