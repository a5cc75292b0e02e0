#include "platform/qt_font.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace quorle::platform {

QStringList preferredFontFamilies() {
  return {"IPAGothic", "Noto Sans Mono CJK JP", "Noto Sans Mono CJK", "VL Gothic",
          "TakaoGothic", "IPAMincho"};
}

bool measuresAsCells(const QFont& font) {
  const QFontMetrics m(font);
  const int cell = m.horizontalAdvance(QChar(u'.'));
  if (cell <= 0 || m.horizontalAdvance(QChar(u'M')) != cell) return false;
  return m.horizontalAdvance(QChar(u'\u3042')) == 2 * cell &&
         m.horizontalAdvance(QChar(u'\u6F22')) == 2 * cell &&
         m.horizontalAdvance(QChar(u'\uFF71')) == cell;  // half-width katakana
}

QFont cellFont(int pixelSize) {
  auto make = [pixelSize](const QString& family) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::TypeWriter);
    font.setKerning(false);
    return font;
  };
  QStringList families = preferredFontFamilies();
  for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
    if (QFontDatabase::isFixedPitch(family) && !families.contains(family)) families << family;
  }
  const QStringList installed = QFontDatabase::families();
  for (const QString& family : families) {
    if (!installed.contains(family)) continue;
    QFont font = make(family);
    if (measuresAsCells(font)) return font;
  }
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPixelSize(pixelSize);
  return fixed;
}

}  // namespace quorle::platform
