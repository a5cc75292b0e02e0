// The store's reckoning of the string space that the first load of a set
// needs, held against the editor itself: a set that needs the whole space by
// that reckoning opens in the editor, and one that needs a byte more stops
// its load with error 82 where the store says.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/string_value.h"
#include "store/first_load.h"
#include "tests/dialogue/dialogue_script.h"

namespace quorle::testing {
namespace {

constexpr std::size_t kCapacity = StringSpace::kCapacity;

FamilyBytes bytesOf(const Family& family) {
  FamilyBytes out;
  for (const FamilyFile& file : kFamily) out[familyIndex(file)] = family.at(std::string(file.extension));
  return out;
}

// 300 questions whose first load under the name "quiz" needs exactly `need`
// bytes by the store's reckoning: a byte more in the first question text
// counts once, in the last answer twice (the line read and its copy).
Family familyNeeding(std::size_t need) {
  std::vector<Question> set(300, Question{std::string(60, 'q'), "①" + std::string(16, 'a'),
                                          "②" + std::string(16, 'b'), "③" + std::string(16, 'c'),
                                          "④" + std::string(16, 'd'), "⑤" + std::string(16, 'e'),
                                          "12"});
  for (;;) {
    const std::size_t now = firstLoad("quiz", bytesOf(familyOf(set))).space;
    if (now >= need) {
      EXPECT_EQ(now, need) << "cannot make a set of " << need;
      return familyOf(set);
    }
    const std::size_t more = need - now;
    if (more % 2 == 1) set.front().q += 'x';
    else set.back().a += std::string(more / 2, '9');
  }
}

class FirstLoadRoom : public DialogueTest {};

TEST_F(FirstLoadRoom, ASetThatNeedsTheWholeSpaceOpens) {
  const Family family = familyNeeding(kCapacity);
  ASSERT_FALSE(firstLoad("quiz", bytesOf(family)).stop);
  writeFamily("quiz", family);
  startWith();
  expectScreen("count screen", {59},
               {{0, kTitle}, {2, countRow(" 300")}, {10, kNumberPrompt}});
  window.type("999");
  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(run.endKind(), EndKind::Dialogue);
  EXPECT_EQ(readFamily("quiz"), family);
}

TEST_F(FirstLoadRoom, ASetThatNeedsAByteMoreStopsWhereTheStoreSays) {
  const Family family = familyNeeding(kCapacity + 1);
  const FirstLoad reckoned = firstLoad("quiz", bytesOf(family));
  ASSERT_TRUE(reckoned.stop);
  EXPECT_EQ(reckoned.stop->error, 82);
  EXPECT_EQ(reckoned.stop->step, 53);  // the answer of the last question
  EXPECT_EQ(reckoned.stop->line, 300u);
  writeFamily("quiz", family);
  startWith();
  expectScreen("failure report", {53},
               {{0, kTitle}, {2, "QUORLE [53行]:エラー[82]"}, {3, kPressAnyKey}});
  window.press("x");
  EXPECT_EQ(runDialogue(), RunState::kExitFailure);
  EXPECT_EQ(run.endKind(), EndKind::Failure);
  EXPECT_EQ(run.errorNumber(), 82);
  EXPECT_EQ(run.errorLine(), reckoned.stop->step);
  EXPECT_EQ(readFamily("quiz"), family);
}

}  // namespace
}  // namespace quorle::testing
