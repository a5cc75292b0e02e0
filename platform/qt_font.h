#pragma once
// The desktop window's font: a fixed-pitch font in which every single-byte
// character takes one cell and a double-byte character exactly two.

#include <QFont>
#include <QStringList>

namespace quorle::platform {

// The families tried first, in order; then every fixed-pitch family the
// system has for Japanese.
QStringList preferredFontFamilies();

// The font measures as the cells need: "." and "M" equally wide, and "あ"
// and "漢" exactly twice that.
bool measuresAsCells(const QFont& font);

// The first family that measures so, at the pixel size; without one, the
// system's fixed-pitch font (characters are still placed cell by cell).
QFont cellFont(int pixelSize = 16);

}  // namespace quorle::platform
