// The terminal's drawing: the view composing the console's grid into the
// terminal's cells and the renderer making the bytes that bring a terminal
// to it, with xterm-256color's terminfo strings, in each colour mode.
// Nothing is written anywhere: the bytes are counted.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "platform/terminal_terminfo.h"
#include "platform/terminal_view.h"
#include "runtime/encoding.h"

namespace {

using quorle::platform::Cell;
using quorle::platform::ColourMode;
using quorle::platform::Rgb;
using quorle::platform::TerminalDescription;
using quorle::platform::TerminalView;

TerminalDescription xterm256(ColourMode mode) {
  setenv("TERM", "xterm-256color", 1);
  TerminalDescription d = quorle::platform::describeTerminal(-1, nullptr);
  d.capabilities.colours = mode;
  return d;
}

// Rows of 50 bytes of mixed text (Japanese, choice marks, half-width
// katakana, ASCII), each in the console's colours: the ink changes from row
// to row, a part of each row is reversed, the paper is the screen's.
// `variant` shifts the text and the colours so that every cell of one
// variant differs from the other.
std::vector<std::vector<Cell>> screen(int variant) {
  const std::string parts[] = {
      quorle::utf8ToCp932("問題文 "), "Q12: ", quorle::utf8ToCp932("①なぞなぞの答えはなに？ "),
      "abc, \"quoted\" ", quorle::utf8ToCp932("ｶﾀｶﾅ ･ ひらがな "), "0123456789 "};
  const Rgb paper = quorle::backgroundColour(15);
  std::vector<std::vector<Cell>> rows;
  for (int row = 0; row < 24; ++row) {
    std::string text;
    for (int i = row + variant; text.size() < 50; ++i) {
      text += parts[static_cast<std::size_t>(i) % std::size(parts)];
    }
    text.resize(50);
    if (quorle::isLeadByte(static_cast<unsigned char>(text[49])) &&
        quorle::previousCharacter(text, 50) == 49) {
      text[49] = ' ';  // no character cut at the end
    }
    const Rgb ink = quorle::foregroundColour(row + variant);
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool reversed = i >= 20 && i < 30;
      cells.push_back(Cell{static_cast<std::uint8_t>(text[i]), reversed ? paper : ink,
                           reversed ? ink : paper});
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// A full screen: 24 rows of 50 bytes drawn over a screen whose every one of
// those cells differs, and rendered. Arg 0: 256 colours, 1: direct colour.
void BM_DrawFullScreen(benchmark::State& state) {
  const ColourMode mode = state.range(0) == 0 ? ColourMode::Palette256 : ColourMode::Direct;
  state.SetLabel(mode == ColourMode::Palette256 ? "256 colours" : "direct colour");
  TerminalView view("UTF-8", xterm256(mode));
  std::string out;
  view.resize(80, 24, out);
  const std::vector<std::vector<Cell>> screens[2] = {screen(0), screen(1)};
  std::size_t bytes = 0;
  int which = 0;
  for (auto _ : state) {
    const auto& rows = screens[which];
    for (int row = 0; row < 24; ++row) view.drawCells(row, 0, rows[static_cast<std::size_t>(row)]);
    out.clear();
    view.render(out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
    which ^= 1;
  }
  state.counters["bytes_per_screen"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrawFullScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One key typed at a prompt as the line editor echoes it: its cell drawn
// after the prompt and the window flushed, then the caret moved on and the
// window rendered as it waits for the next key. Every 40 keys the line is
// blanked again, outside the timing.
void BM_EchoKey(benchmark::State& state) {
  TerminalView view("UTF-8", xterm256(ColourMode::Palette256));
  std::string out;
  view.resize(80, 24, out);
  const Rgb ink = quorle::foregroundColour(0), paper = quorle::backgroundColour(15);
  view.clear(paper);
  const std::string prompt = quorle::utf8ToCp932("ファイル名=");
  std::vector<Cell> cells;
  for (char b : prompt) cells.push_back(Cell{static_cast<std::uint8_t>(b), ink, paper});
  view.drawCells(10, 0, cells);
  const int start = static_cast<int>(prompt.size());
  view.setCaret(true, start, 10);
  view.render(out);
  std::size_t bytes = 0;
  int column = start;
  for (auto _ : state) {
    const Cell key{static_cast<std::uint8_t>('a' + column % 26), ink, paper};
    out.clear();
    view.drawCells(10, column, std::span(&key, 1));
    view.flush(out);
    view.setCaret(true, ++column, 10);
    view.render(out);
    bytes += out.size();
    if (column == start + 40) {
      state.PauseTiming();
      const std::vector<Cell> blanks(40, Cell{' ', ink, paper});
      view.drawCells(10, start, blanks);
      column = start;
      view.setCaret(true, column, 10);
      out.clear();
      view.render(out);
      state.ResumeTiming();
    }
  }
  state.counters["bytes_per_key"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EchoKey);

}  // namespace

BENCHMARK_MAIN();
