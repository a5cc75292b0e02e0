// The yardstick for quorle-window's start and memory: the least Qt Widgets
// window there is, one label in it.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("ファイル名=?"));
  label.setWindowTitle(QStringLiteral("qt-label"));
  label.show();
  return QApplication::exec();
}
