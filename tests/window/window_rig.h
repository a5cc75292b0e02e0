#pragma once
// The desktop window under test: the console and the whole editor over a
// QtWindow on Qt's offscreen platform, driven by Qt Test's key and mouse
// events. What the user does is a list of steps played each time the
// program waits for its user (the window's idle hook): a step checks what
// the window shows and then acts.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "console/console.h"
#include "dialogue/editor_dialogue.h"
#include "platform/qt_window.h"
#include "runtime/run_state.h"
#include "runtime/string_value.h"
#include "store/question_file.h"

namespace quorle::testing {

// A row of the window's cells as UTF-8, trailing blanks dropped.
std::string cellRow(const platform::QtWindow& window, int row);
// Every cell the window shows is the console's (byte, and the colours the
// console draws it in): empty when they agree, else where they differ.
std::string differenceFromConsole(const platform::QtWindow& window, const Console& console);

// Typing into the window as a keyboard does.
void typeText(QWidget* widget, std::string_view ascii);
void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The input method: a text being composed, and a committed one.
void compose(QWidget* widget, const QString& preedit);
void commit(QWidget* widget, const QString& text);

class WindowTest : public ::testing::Test {
 protected:
  struct Step {
    std::string label;
    std::function<void()> run;
  };

  WindowTest();
  ~WindowTest() override;

  // At the next wait for the user (after the steps before it).
  void atWait(std::string label, std::function<void()> run);
  // Runs the editor; every step must have come, and the last one is to end
  // the run (or the window is closed after it). The exit status.
  int runDialogue();
  // The screen's rows at a wait (UTF-8, the others blank), and the window's
  // cells the same as the console's.
  void expectRows(const std::map<int, std::string>& rows);

  QWidget* widget() const;

  StringSpace::Scope space_;
  std::filesystem::path previousDir_;
  std::filesystem::path dir_;
  platform::QtWindow window{"quorle"};
  RunState run;
  Console console{window, run};
  QuestionFiles files;
  EditorDialogue dialogue{console, run, files};

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

}  // namespace quorle::testing
