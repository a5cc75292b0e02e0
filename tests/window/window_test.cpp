// The editor in the desktop window: the dialogue's screens read back from
// the window's cells, the caret, the input method, the copy menu and the
// clipboard, a smaller window and its scroll bars, the close button, the
// help window and the reports without a console.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "platform/key_codes.h"
#include "platform/qt_font.h"
#include "platform/qt_keys.h"
#include "platform/qt_report.h"
#include "runtime/encoding.h"
#include "tests/dialogue/dialogue_script.h"
#include "tests/support/test_support.h"
#include "tests/window/window_rig.h"

namespace quorle::testing {
namespace {

using platform::QtKeyAction;

// --- the window itself ---

TEST_F(WindowTest, TitleIconAndTheSizeOfEightyByTwentyFourCells) {
  EXPECT_EQ(widget()->windowTitle(), QStringLiteral("quorle"));
  EXPECT_FALSE(widget()->windowIcon().isNull());
  const QSize cell = window.cellSize();
  EXPECT_EQ(widget()->size(), QSize(cell.width() * 80, cell.height() * 24));
  EXPECT_EQ(widget()->maximumSize(), widget()->size());
  EXPECT_FALSE(window.widget()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(window.widget()->verticalScrollBar()->isVisible());
  // The font's double-byte characters are two cells wide.
  EXPECT_TRUE(platform::measuresAsCells(window.font())) << window.font().family().toStdString();
}

TEST_F(WindowTest, CannotBeMadeLargerAndScrollsInWholeCellsWhenSmaller) {
  const QSize cell = window.cellSize();
  const QSize full = widget()->size();
  widget()->resize(full + QSize(200, 200));
  EXPECT_EQ(widget()->size(), full);

  widget()->resize(cell.width() * 40, cell.height() * 12);
  QApplication::processEvents();
  QScrollBar* across = window.widget()->horizontalScrollBar();
  QScrollBar* down = window.widget()->verticalScrollBar();
  EXPECT_TRUE(across->isVisible());
  EXPECT_TRUE(down->isVisible());
  // The scroll bars count cells: the last column and row can be reached.
  const QSize view = window.widget()->viewport()->size();
  EXPECT_EQ(across->maximum(), (80 * cell.width() - view.width() + cell.width() - 1) / cell.width());
  EXPECT_EQ(down->maximum(), (24 * cell.height() - view.height() + cell.height() - 1) / cell.height());
  EXPECT_EQ(across->singleStep(), 1);

  // Scrolled by 10 columns and 3 rows, the view shows cell (10, 3) at its corner.
  console.writeConsole(std::string(10, ' ') + "X");
  window.flush();
  across->setValue(10);
  down->setValue(0);
  EXPECT_EQ(window.firstColumn(), 10);
  const QImage shot = window.widget()->viewport()->grab().toImage();
  const QImage cellPicture = window.picture().copy(10 * cell.width(), 0, cell.width(), cell.height());
  EXPECT_EQ(shot.copy(0, 0, cell.width(), cell.height()).convertToFormat(QImage::Format_RGB32),
            cellPicture.convertToFormat(QImage::Format_RGB32));

  widget()->resize(full);
  QApplication::processEvents();
  EXPECT_FALSE(across->isVisible());
  EXPECT_FALSE(down->isVisible());
  EXPECT_EQ(window.firstColumn(), 0);
}

TEST_F(WindowTest, DrawsCellsInTheirColoursOverTheBackgroundLayer) {
  console.setColor(0, 15);
  console.clearScreen();
  console.writeConsole(sj("あA"));
  const QSize cell = window.cellSize();
  const QImage& picture = window.picture();
  // The background layer is the white of the clear, right to the corner.
  EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() - 1), QColor(255, 255, 255));
  // Something black is drawn in the two cells of "あ" and the one of "A".
  auto inked = [&](int column, int cells) {
    for (int y = 0; y < cell.height(); ++y) {
      for (int x = column * cell.width(); x < (column + cells) * cell.width(); ++x) {
        if (picture.pixelColor(x, y) == QColor(0, 0, 0)) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inked(0, 2));
  EXPECT_TRUE(inked(2, 1));
  EXPECT_FALSE(inked(3, 1));
  // Reverse drawing: the cells in the ink, the character in the paper.
  console.setColor(12);
  console.writeConsole("B");
  EXPECT_EQ(window.cells()[0][3].paper, (platform::Rgb{0, 255, 0}));
  // A scroll moves the pixels up a row and leaves the paper below.
  for (int i = 0; i < 24; ++i) console.writeConsole("\r\n");
  EXPECT_EQ(cellRow(window, 0), "");
  EXPECT_EQ(picture.pixelColor(0, picture.height() - 1), QColor(255, 255, 255));
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

TEST_F(WindowTest, OutputIsOnScreenWhenWrittenWithoutWaitingForEvents) {
  QApplication::processEvents();
  PaintCounter counter;
  window.widget()->viewport()->installEventFilter(&counter);
  console.writeConsole("abc");  // draws, then flushes
  EXPECT_GE(counter.paints, 1);
  window.widget()->viewport()->removeEventFilter(&counter);
}

TEST_F(WindowTest, CaretIsATwoPixelBarAtTheCellsLeftEdgeWhileFocusedAndTyping) {
  const QSize cell = window.cellSize();
  console.setColor(0, 15);
  console.clearScreen();
  console.setCursor(5, 2);
  EXPECT_FALSE(window.caretPainted());  // no line is typed
  console.setCaretShown(true);
  EXPECT_EQ(window.caretRect(), QRect(5 * cell.width(), 2 * cell.height(), 2, cell.height()));
  ASSERT_TRUE(widget()->hasFocus());
  EXPECT_TRUE(window.caretPainted());
  const QImage shot = window.widget()->viewport()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(5 * cell.width(), 2 * cell.height() + 1), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(5 * cell.width() + 1, 3 * cell.height() - 1), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(5 * cell.width() + 2, 2 * cell.height() + 1), QColor(255, 255, 255));
  // Without the keyboard focus it is not shown.
  widget()->clearFocus();
  EXPECT_FALSE(window.caretPainted());
  widget()->setFocus();
  EXPECT_TRUE(window.caretPainted());
  console.setCaretShown(false);
  EXPECT_FALSE(window.caretPainted());
}

// --- keys ---

struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  QString text;
  QtKeyAction::Kind kind;
  std::string codes;
};

void PrintTo(const KeyCase& k, std::ostream* os) { *os << k.name; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, KeyGivesItsCodes) {
  const KeyCase& k = GetParam();
  const QtKeyAction action = platform::mapKey(k.key, k.modifiers, k.text);
  EXPECT_EQ(action.kind, k.kind);
  EXPECT_EQ(action.codes, k.codes);
}

const std::string sjA = utf8ToCp932("あ");
INSTANTIATE_TEST_SUITE_P(
    Window, KeyTable,
    ::testing::Values(
        KeyCase{"letter", Qt::Key_A, Qt::NoModifier, "a", QtKeyAction::Kind::Codes, "a"},
        KeyCase{"shifted", Qt::Key_A, Qt::ShiftModifier, "A", QtKeyAction::Kind::Codes, "A"},
        KeyCase{"kana", 0, Qt::NoModifier, QStringLiteral("あ"), QtKeyAction::Kind::Codes, sjA},
        KeyCase{"halfwidth", 0, Qt::NoModifier, QStringLiteral("ﾝ"), QtKeyAction::Kind::Codes, "\xDD"},
        KeyCase{"enter", Qt::Key_Return, Qt::NoModifier, "\r", QtKeyAction::Kind::Codes, "\r"},
        KeyCase{"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", QtKeyAction::Kind::Codes, "\r"},
        KeyCase{"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", QtKeyAction::Kind::Codes, "\x08"},
        KeyCase{"tab", Qt::Key_Tab, Qt::NoModifier, "\t", QtKeyAction::Kind::Codes, "\x09"},
        KeyCase{"escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", QtKeyAction::Kind::Codes, "\x1b"},
        KeyCase{"home", Qt::Key_Home, Qt::NoModifier, "", QtKeyAction::Kind::Codes, "\x0b"},
        KeyCase{"shift home", Qt::Key_Home, Qt::ShiftModifier, "", QtKeyAction::Kind::Codes, "\x0c"},
        KeyCase{"left", Qt::Key_Left, Qt::NoModifier, "", QtKeyAction::Kind::Codes, "\x1d"},
        KeyCase{"right", Qt::Key_Right, Qt::NoModifier, "", QtKeyAction::Kind::Codes, "\x1c"},
        KeyCase{"up", Qt::Key_Up, Qt::NoModifier, "", QtKeyAction::Kind::Codes, "\x1e"},
        KeyCase{"down", Qt::Key_Down, Qt::NoModifier, "", QtKeyAction::Kind::Codes, "\x1f"},
        KeyCase{"insert", Qt::Key_Insert, Qt::NoModifier, "", QtKeyAction::Kind::Codes, "\x12"},
        KeyCase{"delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", QtKeyAction::Kind::Codes, "\x04"},
        KeyCase{"ctrl c", Qt::Key_C, Qt::ControlModifier, "\x03", QtKeyAction::Kind::Codes, "\x03"},
        KeyCase{"ctrl x", Qt::Key_X, Qt::ControlModifier, "\x18", QtKeyAction::Kind::Codes, "\x18"},
        KeyCase{"ctrl h", Qt::Key_H, Qt::ControlModifier, "\x08", QtKeyAction::Kind::Codes, "\x08"},
        KeyCase{"f1", Qt::Key_F1, Qt::NoModifier, "", QtKeyAction::Kind::Help, ""},
        KeyCase{"f10", Qt::Key_F10, Qt::NoModifier, "", QtKeyAction::Kind::Menu, ""},
        KeyCase{"alt space", Qt::Key_Space, Qt::AltModifier, " ", QtKeyAction::Kind::Menu, ""},
        KeyCase{"f2", Qt::Key_F2, Qt::NoModifier, "", QtKeyAction::Kind::None, ""},
        KeyCase{"shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", QtKeyAction::Kind::None, ""},
        KeyCase{"alt letter", Qt::Key_A, Qt::AltModifier, "a", QtKeyAction::Kind::None, ""}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(WindowText, CharactersCp932LacksAreRefusedOneByOne) {
  const QtKeyAction action = platform::textToCodes(QStringLiteral("あ한い😀"));
  EXPECT_EQ(action.codes, utf8ToCp932("あい"));
  EXPECT_EQ(action.refused, 2);
}

TEST_F(WindowTest, InputMethodComposesAtTheCaretAndCommitsCp932Codes) {
  const QSize cell = window.cellSize();
  console.setColor(0, 15);
  console.clearScreen();
  console.writeConsole("name? ");
  console.setCaretShown(true);
  // The conversion window goes to the caret's cell.
  const QRect cursor = widget()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(cursor, QRect(6 * cell.width(), 0, cell.width(), cell.height()));
  EXPECT_TRUE(widget()->inputMethodQuery(Qt::ImEnabled).toBool());

  compose(widget(), QStringLiteral("なぞ"));
  EXPECT_EQ(window.preedit(), QStringLiteral("なぞ"));
  // Shown at the caret, over the cells, while nothing is queued.
  const QImage shot = window.widget()->viewport()->grab().toImage();
  bool inked = false;
  for (int x = 6 * cell.width(); x < 10 * cell.width(); ++x) {
    for (int y = 0; y < cell.height(); ++y) inked |= shot.pixelColor(x, y) == QColor(0, 0, 0);
  }
  EXPECT_TRUE(inked);
  EXPECT_TRUE(console.keys().empty());
  EXPECT_EQ(cellRow(window, 0), "name?");

  commit(widget(), QStringLiteral("なぞ한"));
  EXPECT_EQ(window.preedit(), QString());
  EXPECT_EQ(window.beeps(), 1);  // the character CP932 lacks
  std::string queued;
  while (auto e = window.nextEvent(0)) {
    ASSERT_EQ(e->kind, platform::EventKind::Key);
    queued.push_back(static_cast<char>(e->code));
  }
  EXPECT_EQ(queued, utf8ToCp932("なぞ"));  // lead byte, then trail byte

  // Moved caret, moved rectangle.
  console.setCursor(10, 5);
  EXPECT_EQ(widget()->inputMethodQuery(Qt::ImCursorRectangle).toRect(),
            QRect(10 * cell.width(), 5 * cell.height(), cell.width(), cell.height()));
}

// --- the dialogue, byte for byte ---

const std::array<std::string, 7> kTyped = {"なぞなぞ", "いち", "に", "さん", "し", "ご", "こたえ"};

TEST_F(WindowTest, NewSetFromTitleToSavedFilesTypedIntoTheWindow) {
  atWait("name prompt", [&] {
    expectRows({{0, kTitle}, {10, kNamePrompt}});
    EXPECT_TRUE(window.caretPainted());
    typeText(widget(), "quiz");
    pressKey(widget(), Qt::Key_Return);
  });
  atWait("count screen", [&] {
    expectRows({{0, kTitle}, {2, countRow("0")}, {10, kNumberPrompt}});
    typeText(widget(), "1");
    pressKey(widget(), Qt::Key_Return);
  });
  atWait("question 1 is new", [&] {
    expectRows({{0, "新規問題"}, {2, kAskEdit}});
    EXPECT_FALSE(window.caretPainted());
    typeText(widget(), "Y");
  });
  for (std::size_t i = 0; i < kTyped.size(); ++i) {
    atWait("entry " + std::to_string(i), [&, i] {
      compose(widget(), QString::fromStdString(kTyped[i]).left(1));
      commit(widget(), QString::fromStdString(kTyped[i]));
      pressKey(widget(), Qt::Key_Return);
    });
  }
  atWait("confirmation", [&] {
    const std::array<std::string, 7> prompts = {"問題文", "選択 1", "     2", "     3",
                                                "     4", "     5", "解答"};
    std::map<int, std::string> rows;
    for (int i = 0; i < 7; ++i) rows[i] = prompts[i] + "? " + kTyped[i];
    rows[7] = kAskConfirm;
    expectRows(rows);
    typeText(widget(), "Y");
  });
  atWait("go on?", [&] {
    expectRows({{0, kAskContinue}});
    typeText(widget(), "N");
  });
  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(run.endKind(), EndKind::Dialogue);
  const auto& t = kTyped;
  EXPECT_EQ(readFamily("quiz"),
            familyOf({Question{t[0], "①" + t[1], "②" + t[2], "③" + t[3], "④" + t[4], "⑤" + t[5], t[6]}}));
}

TEST_F(WindowTest, CloseButtonEndsTheRunAsTheWindowsClosing) {
  atWait("name prompt", [&] { widget()->close(); });
  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(run.endKind(), EndKind::WindowClosed);
  EXPECT_FALSE(window.isOpen());
  EXPECT_FALSE(widget()->isVisible());
  EXPECT_EQ(window.nextEvent(std::nullopt)->kind, platform::EventKind::Close);
}

TEST_F(WindowTest, CtrlCDuringTheLineIsTheBreak) {
  atWait("name prompt", [&] { pressKey(widget(), Qt::Key_C, Qt::ControlModifier); });
  atWait("break report", [&] {
    EXPECT_EQ(cellRow(window, 11), "中断しました QUORLE[14行]");
    EXPECT_EQ(differenceFromConsole(window, console), "");
    typeText(widget(), "x");
  });
  EXPECT_EQ(runDialogue(), RunState::kExitBreak);
  EXPECT_EQ(run.endKind(), EndKind::Break);
}

// --- the copy menu ---

// The menu open now (the top one, then its submenu).
QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

TEST_F(WindowTest, CopyMenuByF10ThenYThenT_PutsTheScreenTextOnTheClipboard) {
  QApplication::clipboard()->clear();
  atWait("name prompt", [&] {
    typeText(widget(), "ab");
    pressKey(widget(), Qt::Key_F10);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("コピー(&Y)"));
    QMenu* copy = menu->actions()[0]->menu();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->actions().size(), 2);
    EXPECT_EQ(copy->actions()[0]->text(), QStringLiteral("テキスト(&T)"));
    EXPECT_EQ(copy->actions()[1]->text(), QStringLiteral("テキスト/グラフィック(&M)"));
    QTest::keyClick(menu, Qt::Key_Y);
    ASSERT_EQ(openMenu(), copy);
    QTest::keyClick(copy, Qt::Key_T);
    EXPECT_EQ(openMenu(), nullptr);
  });
  atWait("after the copy", [&] {
    const QString expected = QString::fromStdString(kTitle + "\r\n" + kNamePrompt + " ab\r\n");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected.toStdString());
    widget()->close();
  });
  EXPECT_EQ(runDialogue(), 0);
}

TEST_F(WindowTest, PictureEntryPutsAnImageOfTheCellsOnTheClipboard) {
  QApplication::clipboard()->clear();
  atWait("name prompt", [&] {
    // A right click opens the same menu; Alt+Space too.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), widget()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(window.widget()->viewport(), &click);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    menu->close();
    pressKey(widget(), Qt::Key_Space, Qt::AltModifier);
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Y);
    QTest::keyClick(openMenu(), Qt::Key_M);
  });
  atWait("after the copy", [&] {
    const QImage image = QApplication::clipboard()->image();
    const QSize cell = window.cellSize();
    EXPECT_EQ(image.size(), QSize(80 * cell.width(), 24 * cell.height()));
    // The picture is the window's cells: the white paper and the title's ink.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
              window.picture().convertToFormat(QImage::Format_RGB32));
    widget()->close();
  });
  EXPECT_EQ(runDialogue(), 0);
}

TEST_F(WindowTest, CtrlCWhileTheMenuIsOpenClosesItAndIsTheBreak) {
  atWait("name prompt", [&] {
    pressKey(widget(), Qt::Key_F10);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(openMenu(), nullptr);
  });
  atWait("break report", [&] {
    EXPECT_EQ(cellRow(window, 11), "中断しました QUORLE[14行]");
    typeText(widget(), "x");
  });
  EXPECT_EQ(runDialogue(), RunState::kExitBreak);
}

// --- the help window and the reports without a console ---

TEST_F(WindowTest, DoubleClickEndsAReportsKeyWaitOnlyThere) {
  atWait("key wait", [&] {
    EXPECT_TRUE(window.caretPainted());
    QTest::mouseDClick(window.widget()->viewport(), Qt::LeftButton);
  });
  console.waitForAnyKey(sj("任意のキーを押してください"), std::nullopt);
  // Outside a key wait a double-click is nothing.
  QTest::mouseDClick(window.widget()->viewport(), Qt::LeftButton);
  EXPECT_EQ(window.nextEvent(0), std::nullopt);
}

class OneTopic : public HelpSource {
 public:
  std::optional<std::pair<std::string, std::string>> helpTopic(int errorNumber) override {
    asked = errorNumber;
    return std::pair{utf8ToCp932("エラー53"), utf8ToCp932("ファイルが見つかりません。")};
  }
  int asked = 0;
};

TEST_F(WindowTest, F1OpensTheHelpWindowUntilTheKeyWaitEnds) {
  OneTopic topic;
  console.setHelpSource(&topic);
  atWait("key wait", [&] {
    pressKey(widget(), Qt::Key_F1);
  });
  atWait("help shown", [&] {
    ASSERT_NE(window.helpWindow(), nullptr);
    EXPECT_TRUE(window.helpWindow()->isVisible());
    EXPECT_EQ(window.helpWindow()->windowTitle(), QStringLiteral("エラー53"));
    EXPECT_EQ(topic.asked, 53);
    // A key typed in the help window is the window's key.
    pressKey(window.helpWindow(), Qt::Key_A);
  });
  console.waitForAnyKey(sj("任意のキーを押してください"), 53);
  ASSERT_NE(window.helpWindow(), nullptr);
  EXPECT_FALSE(window.helpWindow()->isVisible());
}

TEST_F(WindowTest, ReportWithoutConsoleIsAModalDialogWithOkAndHelp) {
  int helpShown = 0;
  bool stillOpenAfterHelp = false;
  std::vector<QString> texts;
  QString caption;
  platform::QtReporter reporter(platform::QtReporter::Hooks{
      [] { return false; }, [&] { ++helpShown; },
      [&](QDialog& dialog) {
        caption = dialog.windowTitle();
        EXPECT_TRUE(dialog.isModal());
        for (QLabel* label : dialog.findChildren<QLabel*>()) texts.push_back(label->text());
        QPushButton* ok = nullptr;
        QPushButton* help = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
          if (b->text() == QStringLiteral("OK")) ok = b;
          if (b->text().startsWith(QStringLiteral("ﾍﾙﾌﾟ"))) help = b;
        }
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(ok->isDefault());
        help->click();
        stillOpenAfterHelp = dialog.isVisible();
        ok->click();
      }});
  reporter.reportWithoutConsole(sj("quorle.EXE"), RunState::reportLine(53, 42),
                                sj("ファイルが見つかりません"));
  EXPECT_EQ(caption, QStringLiteral("quorle.EXE"));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], QStringLiteral("QUORLE [42行]:エラー[53]"));
  EXPECT_EQ(texts[1], QStringLiteral("ファイルが見つかりません"));
  EXPECT_EQ(helpShown, 1);
  EXPECT_TRUE(stillOpenAfterHelp);
}

TEST_F(WindowTest, BreakWithoutConsoleIsAMessageBoxWithAnExclamation) {
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  platform::QtReporter reporter(platform::QtReporter::Hooks{
      [] { return true; }, [] {},
      [&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        text = box->text();
        icon = box->icon();
        ASSERT_EQ(box->buttons().size(), 1);
        box->buttons()[0]->click();
      }});
  reporter.reportWithoutConsole(sj("quorle.EXE"), RunState::breakLine(7), std::nullopt);
  EXPECT_TRUE(text.startsWith(QStringLiteral("中断しました")));
  EXPECT_EQ(icon, QMessageBox::Warning);
}

}  // namespace
}  // namespace quorle::testing
