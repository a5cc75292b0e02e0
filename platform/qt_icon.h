#pragma once
// The program's icon, drawn at the sizes a desktop asks for: the same
// picture as the installed packaging/quorle.svg (a card with a question
// mark and a pen stroke under it).

#include <QIcon>
#include <QImage>

namespace quorle::platform {

QImage programIconImage(int size);
QIcon programIcon();

}  // namespace quorle::platform
