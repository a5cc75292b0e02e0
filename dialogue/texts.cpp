#include "dialogue/texts.h"

#include "runtime/encoding.h"

namespace quorle {

namespace {

DialogueTexts makeTexts() {
  DialogueTexts t;
  t.bexl = utf8ToCp932("ＢＥＸＬproject");
  t.presents = utf8ToCp932("-presents-");
  t.title = utf8ToCp932("ミルテカ 問題エデッタ for windows ver1.0");

  t.namePrompt = utf8ToCp932("ファイル名=");

  t.countBefore = utf8ToCp932("現在問題は");
  t.countAfter = utf8ToCp932("問目まで作られています｡");
  t.questionPrompt = utf8ToCp932("何問目をエデットしますか");

  t.answerLabel = utf8ToCp932("解答････");
  t.numberLabel = utf8ToCp932("Ｎｏ.");
  t.newQuestion = utf8ToCp932("新規問題");

  t.askEdit = utf8ToCp932("この問題をエデットしますか(Y/N)");
  t.askConfirm = utf8ToCp932("これでいいですか(Y/N)");
  t.askContinue = utf8ToCp932("エデットを続けますか(Y/N)");

  // Six columns each, so that the five choice digits stand in one column.
  t.entryPrompts = {utf8ToCp932("問題文"), utf8ToCp932("選択 1"), utf8ToCp932("     2"),
                    utf8ToCp932("     3"), utf8ToCp932("     4"), utf8ToCp932("     5"),
                    utf8ToCp932("解答")};

  t.saving = utf8ToCp932("保存中");
  t.savingStep = utf8ToCp932("･");
  t.saved = utf8ToCp932("!");

  t.yesKana = utf8ToCp932("ﾝ");
  return t;
}

}  // namespace

const DialogueTexts& dialogueTexts() {
  static const DialogueTexts texts = makeTexts();
  return texts;
}

}  // namespace quorle
