// Saves a picture of an X display's window region: quorle-window as the
// display shows it, for the X test and the README's screenshot.
//   quorle_x_grab OUT.png X Y WIDTH HEIGHT      (DISPLAY names the server)
#include <cstdio>
#include <cstdlib>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: quorle_x_grab OUT.png X Y WIDTH HEIGHT\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 1;
  const QPixmap shot = screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]),
                                          std::atoi(argv[4]), std::atoi(argv[5]));
  return shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
