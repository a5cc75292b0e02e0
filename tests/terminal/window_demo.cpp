// A small program for the terminal tests: a Console drawn through the
// TerminalWindow, with a screen of fixed texts, then lines read until
// "quit" or until the window goes. What happened is written to the file
// named by the first argument, in UTF-8, one line per event.
//
//   window_demo LOG          the screen, then line input
//   window_demo LOG wait     the screen, then the key wait of a report
//   window_demo LOG help     the same, with F1 showing a help topic, then
//                            line input

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "console/console.h"
#include "platform/terminal_locale.h"
#include "platform/terminal_window.h"
#include "runtime/encoding.h"
#include "runtime/run_state.h"

using quorle::cp932ToUtf8;
using quorle::utf8ToCp932;

namespace {

// One topic for every error number.
class DemoHelp : public quorle::HelpSource {
 public:
  std::optional<std::pair<std::string, std::string>> helpTopic(int errorNumber) override {
    return std::make_pair(utf8ToCp932("ヘルプ " + std::to_string(errorNumber)),
                          utf8ToCp932("添字が範囲を超えています。\r\n配列の大きさを確かめてください。"));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: window_demo LOG [wait]\n";
    return 2;
  }
  quorle::platform::setUpLocale();
  std::ofstream log(argv[1], std::ios::app);
  bool help = argc > 2 && std::strcmp(argv[2], "help") == 0;
  bool keyWait = help || (argc > 2 && std::strcmp(argv[2], "wait") == 0);
  DemoHelp topics;
  try {
    quorle::platform::TerminalWindow window(utf8ToCp932("window_demo"));
    quorle::RunState run;
    quorle::Console console(window, run);
    run.setEventPump(&console);
    run.setConsole(&console);
    console.setHelpSource(&topics);
    int status = run.run([&] {
      console.setColor(0, 15);
      console.clearScreen();
      auto print = [&](int column, int row, const char* utf8) {
        console.locate(column, row);
        console.beginPrint();
        console.printText(utf8ToCp932(utf8), quorle::PrintSeparator::Adjacent);
      };
      print(32, 11, "ＢＥＸＬproject");
      print(34, 12, "-presents-");
      print(0, 3, "①ア②イ③ウ④エ⑤オ|");
      print(0, 4, "あいうえおかきくけこ|");
      print(0, 5, "○×△□αβγ─│┌|");
      std::string bad = "ctl:";
      bad += '\x1B';
      bad += "[31m";
      bad += '\x07';
      bad += '\x81';
      bad += '\x20';
      bad += "|";
      console.locate(0, 6);
      console.writeConsole(bad);
      console.locate(0, 20);
      log << "ready" << std::endl;
      if (keyWait) {
        console.waitForAnyKey(utf8ToCp932("\r\n任意のキーを押してください"),
                              help ? std::optional<int>(9) : std::nullopt);
        log << "key" << std::endl;
        if (!help) return;
      }
      for (;;) {
        std::string line = console.readLine();
        log << "line " << cp932ToUtf8(line) << std::endl;
        if (line == "quit") return;
      }
    });
    log << "end " << status << " " << static_cast<int>(run.endKind()) << std::endl;
    return status;
  } catch (const std::exception& e) {
    log << "error " << e.what() << std::endl;
    std::cerr << "window_demo: " << e.what() << "\n";
    return 2;
  }
}
