// The console's output primitive and its line editor, over the headless
// window (which keeps the picture it is handed, as a terminal front end
// keeps its own: the cost of the window is in the figures, and small).

#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"
#include "platform/key_codes.h"
#include "platform/scripted_window.h"
#include "runtime/encoding.h"
#include "runtime/run_state.h"

namespace {

struct Rig {
  quorle::platform::ScriptedWindow window;
  quorle::RunState run;
  quorle::Console console{window, run};
  Rig() {
    run.setEventPump(&console);
    run.setConsole(&console);
    console.setColor(0, 15);
    console.clearScreen(0);
  }
};

// 24 lines of mixed text, each longer than a row (so it wraps, with some
// double-byte characters meeting the right edge), ending in CR LF: written
// at the bottom of the screen, every line scrolls.
std::string screenful() {
  const std::string parts[] = {
      quorle::utf8ToCp932("問題文 "), "Q12: ", quorle::utf8ToCp932("①なぞなぞの答えはなに？ "),
      "abc, \"quoted\" ", quorle::utf8ToCp932("ｶﾀｶﾅ ･ ひらがな "), "0123456789 "};
  std::string out;
  for (int line = 0; line < 24; ++line) {
    std::string text;
    for (int i = line; text.size() < 100 + static_cast<std::size_t>(line % 7); ++i) {
      text += parts[static_cast<std::size_t>(i) % std::size(parts)];
    }
    out += text + "\r\n";
  }
  return out;
}

void BM_WriteConsoleScreenful(benchmark::State& state) {
  Rig rig;
  const std::string text = screenful();
  for (auto _ : state) {
    rig.console.writeConsole(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["scrolls_per_screenful"] =
      static_cast<double>(rig.window.scrolls()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WriteConsoleScreenful);

// The same bytes one print item per line, as the dialogue prints.
void BM_PrintTextScreenful(benchmark::State& state) {
  Rig rig;
  const std::string text = screenful();
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  for (auto _ : state) {
    for (const std::string& line : lines) {
      rig.console.printText(line, quorle::PrintSeparator::EndOfLine);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PrintTextScreenful);

// The line editor: 255 bytes typed, then deleted with Backspace, then Enter.
// Arg 0: single-byte characters at the end of the entry. Arg 1: double-byte
// characters (127 of them and one single byte). Arg 2: single-byte
// characters typed at the start of the entry (Home before each), so the
// rest moves right and is redrawn every time.
void BM_LineEditorType255(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  std::string keys;
  if (mode == 1) {
    const std::string a = quorle::utf8ToCp932("あ");
    for (int i = 0; i < 127; ++i) keys += a;
    keys += 'x';
  } else {
    for (int i = 0; i < 255; ++i) {
      if (mode == 2) keys += static_cast<char>(quorle::keys::Home);
      keys += static_cast<char>('a' + i % 26);
    }
  }
  const int characters = mode == 1 ? 128 : 255;
  keys += std::string(static_cast<std::size_t>(characters),
                      static_cast<char>(quorle::keys::Backspace));
  keys += static_cast<char>(quorle::keys::Enter);
  state.SetLabel(mode == 0 ? "single, at the end" : mode == 1 ? "double-byte" : "single, at the start");

  Rig rig;
  rig.console.writeConsole(quorle::utf8ToCp932("問題文? "));
  std::size_t length = 0;
  for (auto _ : state) {
    rig.window.keys(keys);
    length += rig.console.readLine(255).size();
    rig.console.locate(8, 0);
  }
  benchmark::DoNotOptimize(length);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
  state.counters["keys"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_LineEditorType255)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
