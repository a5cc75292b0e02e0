// The desktop window on Qt's offscreen platform: a key pressed to its cells
// repainted (the key event, the key queue, the echo drawn into the picture
// of the cells, and the view painted), and a full repaint from the console.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>

#include "console/console.h"
#include "platform/qt_window.h"
#include "runtime/run_state.h"

namespace {

void KeyToRepaintedCells(benchmark::State& state) {
  quorle::platform::QtWindow window("quorle");
  quorle::RunState run;
  quorle::Console console(window, run);
  console.setColor(0, 15);
  console.clearScreen();
  QWidget* view = window.widget()->viewport();
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(window.widget(), &press);
    auto event = window.nextEvent(0);
    console.writeConsole(std::string(1, static_cast<char>(event->code)));
    view->repaint();
  }
}
BENCHMARK(KeyToRepaintedCells);

void FullRepaint(benchmark::State& state) {
  quorle::platform::QtWindow window("quorle");
  quorle::RunState run;
  quorle::Console console(window, run);
  console.setColor(0, 15);
  console.clearScreen();
  for (int r = 0; r < 23; ++r) console.writeConsole(std::string(79, 'x') + "\r\n");
  for (auto _ : state) {
    console.handleEvent(quorle::platform::Event{quorle::platform::EventKind::Repaint});
    window.widget()->viewport()->repaint();
  }
}
BENCHMARK(FullRepaint);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
