#include "platform/qt_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quorle::platform {

// Drawn on a 64 x 64 grid, scaled: a navy card with rounded corners, a
// white question mark, and a yellow stroke beneath it.
QImage programIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x3A, 0x7A));
  p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
  QPen mark(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(mark);
  p.setBrush(Qt::NoBrush);
  QPainterPath question;
  question.moveTo(22, 22);
  question.cubicTo(22, 12, 42, 12, 42, 22);
  question.cubicTo(42, 30, 32, 30, 32, 38);
  p.drawPath(question);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(32, 46), 4, 4);
  p.setBrush(QColor(0xF2, 0xC2, 0x1B));
  p.drawRoundedRect(QRectF(14, 52, 36, 4), 2, 2);
  return image;
}

QIcon programIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(programIconImage(size)));
  return icon;
}

}  // namespace quorle::platform
