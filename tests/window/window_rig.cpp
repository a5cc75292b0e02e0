#include "tests/window/window_rig.h"

#include <stdlib.h>

#include <QAbstractScrollArea>
#include <QInputMethodEvent>
#include <QTest>

#include "runtime/encoding.h"

namespace fs = std::filesystem;

namespace quorle::testing {

std::string cellRow(const platform::QtWindow& window, int row) {
  std::string bytes;
  for (const platform::Cell& c : window.cells().at(static_cast<std::size_t>(row))) {
    bytes.push_back(static_cast<char>(c.byte));
  }
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return cp932ToUtf8(bytes);
}

std::string differenceFromConsole(const platform::QtWindow& window, const Console& console) {
  std::string out;
  for (int r = 0; r < Console::kRows; ++r) {
    const std::string shown = console.rowBytes(r);
    for (int c = 0; c < Console::kColumns; ++c) {
      const platform::Cell& cell = window.cells()[r][c];
      if (cell.byte != static_cast<std::uint8_t>(shown[c])) {
        out += "row " + std::to_string(r) + " column " + std::to_string(c) + ": window " +
               std::to_string(cell.byte) + ", console " +
               std::to_string(static_cast<std::uint8_t>(shown[c])) + "\n";
        break;
      }
    }
  }
  return out;
}

void typeText(QWidget* widget, std::string_view ascii) {
  QTest::keyClicks(widget, QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size())));
}

void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(widget, static_cast<Qt::Key>(key), modifiers);
}

void compose(QWidget* widget, const QString& preedit) {
  QInputMethodEvent event(preedit, {});
  QCoreApplication::sendEvent(widget, &event);
}

void commit(QWidget* widget, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QCoreApplication::sendEvent(widget, &event);
}

WindowTest::WindowTest() : previousDir_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "quorle-window-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  fs::current_path(dir_);
  run.setEventPump(&console);
  run.setConsole(&console);
  run.setFileCloser(&files);
  window.widget()->activateWindow();
  window.widget()->setFocus();
  if (!QTest::qWaitForWindowActive(window.widget())) ADD_FAILURE() << "the window never became active";
  window.setIdleHook([this] {
    if (next_ >= steps_.size()) {
      ADD_FAILURE() << "the program waits once more than the steps say, at line "
                    << run.currentLine();
      window.widget()->close();
      return;
    }
    Step& step = steps_[next_++];
    SCOPED_TRACE(step.label);
    step.run();
  });
}

WindowTest::~WindowTest() {
  std::error_code ignored;
  fs::current_path(previousDir_, ignored);
  fs::remove_all(dir_, ignored);
}

void WindowTest::atWait(std::string label, std::function<void()> run) {
  steps_.push_back(Step{std::move(label), std::move(run)});
}

int WindowTest::runDialogue() {
  const int status = run.run([&] { dialogue.run(); });
  for (std::size_t i = next_; i < steps_.size(); ++i) {
    ADD_FAILURE() << "the program never waited at: " << steps_[i].label;
  }
  return status;
}

void WindowTest::expectRows(const std::map<int, std::string>& rows) {
  for (int r = 0; r < Console::kRows; ++r) {
    auto it = rows.find(r);
    EXPECT_EQ(cellRow(window, r), it == rows.end() ? std::string() : it->second) << "row " << r;
  }
  EXPECT_EQ(differenceFromConsole(window, console), "");
}

QWidget* WindowTest::widget() const { return window.widget(); }

}  // namespace quorle::testing
