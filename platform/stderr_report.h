#pragma once
// The failure report when there is no console to show it on: written to
// the standard error in the locale's character set.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/run_state.h"

namespace quorle::platform {

class StderrReporter : public FallbackReporter {
 public:
  explicit StderrReporter(int fd = 2) : fd_(fd) {}

  void reportWithoutConsole(std::string_view caption, std::string_view reportLine,
                            const std::optional<std::string>& message) override;

 private:
  int fd_;
};

// The lines written: each line of the report (and of the message) after the
// caption, "caption: line", in the character set `codeset`; bytes that are
// no printable character (controls included) become '?'.
std::string stderrReportText(std::string_view codeset, std::string_view caption,
                             std::string_view reportLine,
                             const std::optional<std::string>& message);

}  // namespace quorle::platform
