#include "tests/tools/tools_test_util.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/editor_run.h"
#include "tests/store/faulty_file_system.h"

namespace quorle::tools::test {

void interruptedSave(const std::string& base, const std::vector<QuestionTexts>& questions) {
  const pid_t child = ::fork();
  if (child == 0) {
    quorle::test::FaultyFileSystem fs;
    StringSpace::Scope space;
    EditorRun editor(familyNames(base), fs);
    try {
      editor.createTables();
      editor.load();
      const auto tables = familyTables(editor.set);
      for (std::size_t n = 1; n <= questions.size(); ++n)
        for (std::size_t t = 0; t < kTableCount; ++t)
          assignText(tableEntry(*tables[t], static_cast<double>(n)), questions[n - 1][t]);
      int swaps = 0;
      fs.before = [&swaps](quorle::test::Op op, int) {
        // The second name change: the first has happened.
        if (op == quorle::test::Op::Exchange && ++swaps == 2) ::raise(SIGKILL);
      };
      editor.save();
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not cut short";
}

}  // namespace quorle::tools::test
