#pragma once
// The failure report when the window cannot show it (it was closed, or the
// failure came before it was made): a modal dialog with the caption, the
// report line, the message, a default "OK" and a help button that opens the
// failure's help topic and leaves the dialog open. A break is told in a
// message box with an exclamation mark and one "OK".

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/run_state.h"

class QDialog;

namespace quorle::platform {

class QtReporter : public FallbackReporter {
 public:
  struct Hooks {
    // Whether the report is the one of a break.
    std::function<bool()> isBreak;
    // Opens the help topic of the failure being reported.
    std::function<void()> showHelp;
    // Called with the dialog or message box once it is shown (tests).
    std::function<void(QDialog&)> shown;
  };
  explicit QtReporter(Hooks hooks) : hooks_(std::move(hooks)) {}

  void reportWithoutConsole(std::string_view caption, std::string_view reportLine,
                            const std::optional<std::string>& message) override;

 private:
  Hooks hooks_;
};

// The dialog's texts: a CP932 text as shown (the line breaks at its start
// dropped, CR LF as one break).
std::string reportTextUtf8(std::string_view cp932);

}  // namespace quorle::platform
