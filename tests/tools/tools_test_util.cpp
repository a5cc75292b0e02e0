/*
 * Makes the state of a save killed halfway, by running a real load and save in a forked child
 * whose file system kills it between two name changes. The kill runs no destructors or handlers,
 * so the files stay as they were at that moment. The parent then checks that the child died of
 * that signal.
 */
#include "tests/tools/tools_test_util.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/load_save.h"
#include "store/question_file.h"
#include "store/save_progress.h"
#include "tests/store/faulty_file_system.h"

namespace quorle::tools::test {
namespace {

struct NoProgress final : SaveProgress {
  void saveBegins() override {}
  void stepBegins() override {}
  void linesWritten() override {}
};

}  // namespace

void interruptedSave(const std::string& base, const std::vector<QuestionTexts>& questions) {
  const pid_t child = ::fork();
  if (child == 0) {
    quorle::test::FaultyFileSystem fs;
    StringSpace::Scope space;
    RunState run;
    QuestionFiles files(fs);
    QuestionSet set;
    float counter = 0;
    const FamilyNames names = familyNames(base);
    StorageContext context{set, names, counter, files, run};
    try {
      for (StringTable* table : familyTables(set)) createTable(*table, QuestionSet::kHighestIndex);
      // Loads before the texts are assigned, since a load afterwards would put the old ones back.
      loadQuestionSet(context);
      const auto tables = familyTables(set);
      // Table entries count from 1, the vector from 0.
      for (std::size_t n = 1; n <= questions.size(); ++n)
        for (std::size_t t = 0; t < kTableCount; ++t)
          assignText(tableEntry(*tables[t], static_cast<double>(n)), questions[n - 1][t]);
      int swaps = 0;
      fs.before = [&swaps](quorle::test::Op op, int) {
        // The second name change: the first has happened.
        if (op == quorle::test::Op::Exchange && ++swaps == 2) ::raise(SIGKILL);
      };
      NoProgress progress;
      saveQuestionSet(context, progress);
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not cut short";
}

}  // namespace quorle::tools::test
