#pragma once
// The save's progress as the editor shows it: "保存中" where the cursor
// stands, a "･" for each step and "!" at the end, which ends the line. Each
// is one print statement of one item.

#include "console/console.h"
#include "store/save_progress.h"

namespace quorle {

class ProgressLine final : public SaveProgress {
 public:
  explicit ProgressLine(Console& console) : console_(console) {}

  void saveBegins() override;
  void stepBegins() override;
  void linesWritten() override;

 private:
  void print(std::string_view text, PrintSeparator separator);

  Console& console_;
};

}  // namespace quorle
