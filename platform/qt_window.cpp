#include "platform/qt_window.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <unordered_map>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include "platform/qt_font.h"
#include "platform/qt_icon.h"
#include "platform/qt_keys.h"
#include "runtime/encoding.h"

namespace quorle::platform {

namespace {

QColor colour(Rgb c) { return QColor(c.r, c.g, c.b); }

QString fromCp932(std::string_view cp932) {
  const std::string utf8 = cp932ToUtf8(cp932);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool isControl(std::uint8_t b) { return b < 0x20 || b == 0x7F; }

// The characters of cells as Qt text, by their CP932 code: made once each.
class GlyphCache {
 public:
  const QString& text(std::uint8_t lead, std::optional<std::uint8_t> trail) {
    const std::uint16_t code = trail ? static_cast<std::uint16_t>(lead << 8 | *trail) : lead;
    auto it = cache_.find(code);
    if (it != cache_.end()) return it->second;
    char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail.value_or(0))};
    return cache_.emplace(code, fromCp932(std::string_view(bytes, trail ? 2 : 1))).first->second;
  }

 private:
  std::unordered_map<std::uint16_t, QString> cache_;
};

GlyphCache& glyphs() {
  static GlyphCache cache;
  return cache;
}

// Draws cells of one row from a column into a picture of cells: each cell
// gets its paper back, then the characters are drawn in their ink. A lead
// byte with its trail cell is one character over two cells; a lead byte
// without one, and control bytes, show only their paper.
void paintCells(QPainter& p, const QFontMetrics& metrics, QSize cell, int row, int column,
                std::span<const Cell> cells) {
  const int y = row * cell.height();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    p.fillRect(QRect((column + static_cast<int>(i)) * cell.width(), y, cell.width(), cell.height()),
               colour(cells[i].paper));
  }
  for (std::size_t i = 0; i < cells.size();) {
    const Cell& c = cells[i];
    const int x = (column + static_cast<int>(i)) * cell.width();
    if (isLeadByte(c.byte)) {
      if (i + 1 < cells.size()) {
        p.setPen(colour(c.ink));
        p.drawText(x, y + metrics.ascent(), glyphs().text(c.byte, cells[i + 1].byte));
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    if (!isControl(c.byte) && c.byte != 0x20) {
      p.setPen(colour(c.ink));
      p.drawText(x, y + metrics.ascent(), glyphs().text(c.byte, std::nullopt));
    }
    ++i;
  }
}

}  // namespace

// The window itself: a scroll area whose viewport shows the picture of the
// cells, scrolled in whole cells.
class CellArea final : public QAbstractScrollArea {
 public:
  explicit CellArea(QtWindow::Impl& impl) : impl_(impl) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int, int) override { viewport()->update(); }
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void focusInEvent(QFocusEvent*) override { viewport()->update(); }
  void focusOutEvent(QFocusEvent*) override { viewport()->update(); }
  // Tab is a key of the line editor, never a move of the focus.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  QtWindow::Impl& impl_;
};

struct QtWindow::Impl {
  QFont font;
  QFontMetrics metrics{font};
  QSize cell;
  std::vector<std::vector<Cell>> cells;
  QImage picture;
  CellArea* area = nullptr;  // owned by Impl (deleted in ~QtWindow)
  QMenu* menu = nullptr;
  QPlainTextEdit* help = nullptr;
  QTimer wake;
  std::deque<Event> events;
  std::function<void()> idleHook;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool open = true;
  bool caretVisible = false;
  int caretColumn = 0, caretRow = 0;
  bool mouseReporting = false;
  QString preedit;
  int beeps = 0;

  explicit Impl(const QFont& f) : font(f), metrics(font) {
    cell = QSize(std::max(1, metrics.horizontalAdvance(QChar(u'.'))), std::max(1, metrics.height()));
    cells.assign(Window::kRows, std::vector<Cell>(Window::kColumns, Cell{}));
    picture = QImage(cell.width() * Window::kColumns, cell.height() * Window::kRows,
                     QImage::Format_RGB32);
    picture.fill(Qt::black);
    wake.setSingleShot(true);
  }

  QPoint viewOffset() const {
    return QPoint(area->horizontalScrollBar()->value() * cell.width(),
                  area->verticalScrollBar()->value() * cell.height());
  }
  // A rectangle of the picture in the viewport's coordinates.
  QRect inView(const QRect& r) const { return r.translated(-viewOffset()); }

  QRect caretCellRect() const {
    return QRect(caretColumn * cell.width(), caretRow * cell.height(), 2, cell.height());
  }

  bool caretPainted() const { return open && caretVisible && area->hasFocus(); }

  void push(Event e) { events.push_back(e); }

  void key(QKeyEvent* event) {
    const QtKeyAction action = mapKey(event->key(), event->modifiers(), event->text());
    switch (action.kind) {
      case QtKeyAction::Kind::Help: push(Event{EventKind::HelpKey}); break;
      case QtKeyAction::Kind::Menu: openMenu(caretPopupPlace()); break;
      case QtKeyAction::Kind::Codes:
        for (char c : action.codes) push(Event{EventKind::Key, static_cast<std::uint8_t>(c)});
        break;
      case QtKeyAction::Kind::None: break;
    }
    if (action.refused > 0) beep();
  }

  void committed(const QString& text) {
    const QtKeyAction action = textToCodes(text);
    for (char c : action.codes) push(Event{EventKind::Key, static_cast<std::uint8_t>(c)});
    if (action.refused > 0) beep();
  }

  void beep() {
    ++beeps;
    QApplication::beep();
  }

  QPoint caretPopupPlace() const {
    const QRect r = inView(caretCellRect());
    return area->viewport()->mapToGlobal(r.bottomLeft());
  }

  void openMenu(const QPoint& globalPlace) {
    if (!open) return;
    menu->popup(globalPlace);
  }

  // The scroll bars as the window's size asks: none at full size, and
  // each one that shows takes its room from the view.
  void updateScrollBars() {
    const QSize full(cell.width() * Window::kColumns, cell.height() * Window::kRows);
    QSize view = area->size();
    const int barHeight = area->horizontalScrollBar()->sizeHint().height();
    const int barWidth = area->verticalScrollBar()->sizeHint().width();
    bool across = view.width() < full.width();
    bool down = view.height() < full.height();
    if (across) view.rheight() -= barHeight;
    if (down) view.rwidth() -= barWidth;
    if (!down && view.height() < full.height()) {
      down = true;
      view.rwidth() -= barWidth;
    }
    if (!across && view.width() < full.width()) {
      view.rheight() -= barHeight;
    }
    auto setUp = [](QScrollBar* bar, int visiblePixels, int cellPixels, int cellCount) {
      const int whole = std::max(0, visiblePixels / cellPixels);
      const int hidden = cellCount * cellPixels - visiblePixels;
      const int maximum = hidden <= 0 ? 0 : (hidden + cellPixels - 1) / cellPixels;
      bar->setRange(0, maximum);
      bar->setSingleStep(1);
      bar->setPageStep(std::max(1, whole));
    };
    setUp(area->horizontalScrollBar(), view.width(), cell.width(), Window::kColumns);
    setUp(area->verticalScrollBar(), view.height(), cell.height(), Window::kRows);
  }

  void tellInputMethod() {
    if (area->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
  }

  void updateCaretArea(const QRect& before) {
    area->viewport()->update(inView(before));
    QRect now = caretCellRect();
    if (!preedit.isEmpty()) now = now.united(preeditRect());
    area->viewport()->update(inView(now));
  }

  QRect preeditRect() const {
    const int width = metrics.horizontalAdvance(preedit);
    const int cellsWide = (width + cell.width() - 1) / cell.width();
    return QRect(caretColumn * cell.width(), caretRow * cell.height(),
                 std::max(1, cellsWide) * cell.width(), cell.height());
  }
};

void CellArea::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QPoint offset = impl_.viewOffset();
  const QRect dirty = event->rect();
  p.drawImage(dirty, impl_.picture, dirty.translated(offset));
  Cell at = impl_.cells[std::clamp(impl_.caretRow, 0, Window::kRows - 1)]
                       [std::clamp(impl_.caretColumn, 0, Window::kColumns - 1)];
  // A cleared cell has no ink of its own: the caret and the text being
  // composed are drawn in the paper's opposite.
  if (at.ink == at.paper) {
    at.ink = Rgb{static_cast<std::uint8_t>(255 - at.paper.r), static_cast<std::uint8_t>(255 - at.paper.g),
                 static_cast<std::uint8_t>(255 - at.paper.b)};
  }
  if (!impl_.preedit.isEmpty()) {
    // What is being composed, at the caret, underlined, in the colours of
    // the caret's cell.
    const QRect r = impl_.inView(impl_.preeditRect());
    p.fillRect(r, colour(at.paper));
    QFont underlined = impl_.font;
    underlined.setUnderline(true);
    p.setFont(underlined);
    p.setPen(colour(at.ink));
    p.drawText(r.left(), r.top() + impl_.metrics.ascent(), impl_.preedit);
  }
  if (impl_.caretPainted()) {
    p.fillRect(impl_.inView(impl_.caretCellRect()), colour(at.ink));
  }
}

void CellArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  impl_.updateScrollBars();
}

void CellArea::keyPressEvent(QKeyEvent* event) { impl_.key(event); }

void CellArea::inputMethodEvent(QInputMethodEvent* event) {
  const QRect before = impl_.preedit.isEmpty() ? impl_.caretCellRect() : impl_.preeditRect();
  if (!event->commitString().isEmpty()) impl_.committed(event->commitString());
  impl_.preedit = event->preeditString();
  impl_.updateCaretArea(before);
  event->accept();
}

QVariant CellArea::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: {
      // The caret's cell, where the conversion window goes.
      QRect r = impl_.inView(QRect(impl_.caretColumn * impl_.cell.width(),
                                   impl_.caretRow * impl_.cell.height(), impl_.cell.width(),
                                   impl_.cell.height()));
      return QRect(viewport()->mapTo(this, r.topLeft()), r.size());
    }
    case Qt::ImFont: return impl_.font;
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: return 0;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection: return QString();
    case Qt::ImHints: return static_cast<int>(Qt::ImhNone);
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void CellArea::contextMenuEvent(QContextMenuEvent* event) {
  impl_.openMenu(event->globalPos());
  event->accept();
}

void CellArea::mouseDoubleClickEvent(QMouseEvent* event) {
  if (impl_.mouseReporting) impl_.push(Event{EventKind::DoubleClick});
  event->accept();
}

void CellArea::closeEvent(QCloseEvent* event) {
  if (impl_.open) {
    impl_.open = false;
    impl_.push(Event{EventKind::Close});
    if (impl_.help != nullptr) impl_.help->hide();
  }
  event->accept();
}

namespace {

// Keys typed while the help window has the focus are the main window's.
class KeysToWindow final : public QObject {
 public:
  explicit KeysToWindow(QtWindow::Impl& impl, QObject* parent) : QObject(parent), impl_(impl) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // The help text's own scrolling keys stay with it.
      if (key->key() != Qt::Key_PageUp && key->key() != Qt::Key_PageDown) {
        impl_.key(key);
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QtWindow::Impl& impl_;
};

// The break key reaches the program while the copy menu is open: the menu
// closes, and Ctrl+C is the key code 3 as anywhere else.
class BreakThroughMenu final : public QObject {
 public:
  BreakThroughMenu(QtWindow::Impl& impl, QMenu* top) : QObject(top), impl_(impl), top_(top) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_C && key->modifiers().testFlag(Qt::ControlModifier)) {
        top_->close();
        impl_.key(key);
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QtWindow::Impl& impl_;
  QMenu* top_;
};

}  // namespace

QtWindow::QtWindow(std::string_view title) : QtWindow(title, cellFont()) {}

QtWindow::QtWindow(std::string_view title, const QFont& font) : impl_(std::make_unique<Impl>(font)) {
  Impl& m = *impl_;
  m.area = new CellArea(m);
  m.area->setFrameShape(QFrame::NoFrame);
  m.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m.area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m.area->setAttribute(Qt::WA_InputMethodEnabled);
  m.area->setAttribute(Qt::WA_OpaquePaintEvent);
  m.area->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  m.area->setFocusPolicy(Qt::StrongFocus);
  m.area->setWindowIcon(programIcon());
  const QSize full(m.cell.width() * kColumns, m.cell.height() * kRows);
  m.area->setMaximumSize(full);
  m.area->resize(full);
  setTitle(title);

  m.menu = new QMenu(m.area);
  QMenu* copy = m.menu->addMenu(QStringLiteral("コピー(&Y)"));
  QAction* text = copy->addAction(QStringLiteral("テキスト(&T)"));
  QAction* picture = copy->addAction(QStringLiteral("テキスト/グラフィック(&M)"));
  auto* breakKey = new BreakThroughMenu(m, m.menu);
  m.menu->installEventFilter(breakKey);
  copy->installEventFilter(breakKey);
  QObject::connect(text, &QAction::triggered, m.area, [&m] { m.push(Event{EventKind::CopyText}); });
  QObject::connect(picture, &QAction::triggered, m.area,
                   [&m] { m.push(Event{EventKind::CopyPicture}); });

  // The top-left corner of the screen, where the platform lets a program
  // place its window.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    m.area->move(screen->availableGeometry().topLeft());
  }
  m.area->show();
  m.area->activateWindow();
  m.area->setFocus();
}

QtWindow::~QtWindow() {
  delete impl_->help;
  delete impl_->area;
}

bool QtWindow::isOpen() const { return impl_->open; }

void QtWindow::drawCells(int row, int column, std::span<const Cell> cells) {
  Impl& m = *impl_;
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return;
  cells = cells.subspan(0, std::min<std::size_t>(cells.size(), static_cast<std::size_t>(kColumns - column)));
  std::copy(cells.begin(), cells.end(), m.cells[row].begin() + column);
  QPainter p(&m.picture);
  p.setFont(m.font);
  paintCells(p, m.metrics, m.cell, row, column, cells);
  p.end();
  m.area->viewport()->update(m.inView(QRect(column * m.cell.width(), row * m.cell.height(),
                                            static_cast<int>(cells.size()) * m.cell.width(),
                                            m.cell.height())));
}

void QtWindow::scrollUp(int top, int count, Rgb paper) {
  Impl& m = *impl_;
  if (count <= 0 || top < 0 || top + count > kRows) return;
  std::rotate(m.cells.begin() + top, m.cells.begin() + top + 1, m.cells.begin() + top + count);
  m.cells[top + count - 1].assign(kColumns, Cell{0x20, paper, paper});
  // The pixels of the region move up one row; the freed row shows the paper.
  const int rowBytes = static_cast<int>(m.picture.bytesPerLine());
  const int h = m.cell.height();
  uchar* bits = m.picture.bits();
  std::memmove(bits + static_cast<std::size_t>(top) * h * rowBytes,
               bits + static_cast<std::size_t>(top + 1) * h * rowBytes,
               static_cast<std::size_t>(count - 1) * h * rowBytes);
  QPainter p(&m.picture);
  p.fillRect(QRect(0, (top + count - 1) * h, m.picture.width(), h), colour(paper));
  p.end();
  m.area->viewport()->update(m.inView(QRect(0, top * h, m.picture.width(), count * h)));
}

void QtWindow::clear(Rgb paper) {
  Impl& m = *impl_;
  for (auto& row : m.cells) row.assign(kColumns, Cell{0x20, paper, paper});
  m.picture.fill(colour(paper));
  m.area->viewport()->update();
}

void QtWindow::setCaret(bool visible, int column, int row) {
  Impl& m = *impl_;
  if (visible == m.caretVisible && column == m.caretColumn && row == m.caretRow) return;
  const QRect before = m.preedit.isEmpty() ? m.caretCellRect() : m.preeditRect();
  m.caretVisible = visible;
  m.caretColumn = std::clamp(column, 0, kColumns - 1);
  m.caretRow = std::clamp(row, 0, kRows - 1);
  m.updateCaretArea(before);
  m.tellInputMethod();
}

void QtWindow::flush() {
  // What was drawn is painted now: the window's pending repaint (posted to
  // the top-level widget) is done before the program goes on.
  QCoreApplication::sendPostedEvents(impl_->area, QEvent::UpdateRequest);
}

void QtWindow::beep() { impl_->beep(); }

void QtWindow::setTitle(std::string_view title) { impl_->area->setWindowTitle(fromCp932(title)); }

void QtWindow::setClipboardText(std::string_view cp932) {
  QGuiApplication::clipboard()->setText(fromCp932(cp932));
}

void QtWindow::setClipboardPicture(const std::vector<std::vector<Cell>>& rows, Rgb background) {
  QGuiApplication::clipboard()->setImage(renderCells(rows, background, impl_->font, impl_->cell));
}

QImage QtWindow::renderCells(const std::vector<std::vector<Cell>>& rows, Rgb background,
                             const QFont& font, QSize cell) {
  QImage image(cell.width() * kColumns, cell.height() * kRows, QImage::Format_RGB32);
  image.fill(colour(background));
  QPainter p(&image);
  p.setFont(font);
  const QFontMetrics metrics(font);
  for (int r = 0; r < std::min<int>(kRows, static_cast<int>(rows.size())); ++r) {
    const auto& row = rows[static_cast<std::size_t>(r)];
    paintCells(p, metrics, cell, r, 0,
               std::span<const Cell>(row.data(), std::min<std::size_t>(row.size(), kColumns)));
  }
  return image;
}

void QtWindow::setMouseReporting(bool on) { impl_->mouseReporting = on; }

void QtWindow::showHelp(std::string_view title, std::string_view cp932Text) {
  Impl& m = *impl_;
  if (m.help == nullptr) {
    m.help = new QPlainTextEdit();
    m.help->setReadOnly(true);
    m.help->setFont(m.font);
    m.help->setWindowIcon(programIcon());
    m.help->setAttribute(Qt::WA_ShowWithoutActivating);
    m.help->resize(m.cell.width() * 60, m.cell.height() * 16);
    m.help->installEventFilter(new KeysToWindow(m, m.help));
  }
  m.help->setWindowTitle(fromCp932(title));
  m.help->setPlainText(fromCp932(cp932Text));
  const QPoint besides = m.area->frameGeometry().topRight();
  m.help->move(besides);
  m.help->show();
}

void QtWindow::closeHelp() {
  if (impl_->help != nullptr) impl_->help->hide();
}

std::uint64_t QtWindow::tickMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - impl_->start)
                                        .count());
}

std::optional<Event> QtWindow::nextEvent(std::optional<int> timeoutMs) {
  Impl& m = *impl_;
  auto take = [&m]() -> std::optional<Event> {
    if (m.events.empty()) return std::nullopt;
    Event e = m.events.front();
    m.events.pop_front();
    return e;
  };
  if (auto e = take()) return e;
  if (!m.open) return Event{EventKind::Close};
  if (timeoutMs && *timeoutMs <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return take();
  }
  if (!timeoutMs && m.idleHook) {
    m.idleHook();
    if (auto e = take()) return e;
  }
  // The event loop's blocking wait, woken by the window's events or, for a
  // wait with a limit, by the timer at its end.
  bool timedOut = false;
  QMetaObject::Connection done;
  if (timeoutMs) {
    done = QObject::connect(&m.wake, &QTimer::timeout, [&timedOut] { timedOut = true; });
    m.wake.start(*timeoutMs);
  }
  while (m.events.empty() && m.open && !timedOut) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  if (timeoutMs) {
    m.wake.stop();
    QObject::disconnect(done);
  }
  if (auto e = take()) return e;
  if (!m.open) return Event{EventKind::Close};
  return std::nullopt;
}

QAbstractScrollArea* QtWindow::widget() const { return impl_->area; }
QWidget* QtWindow::helpWindow() const { return impl_->help; }
QMenu* QtWindow::menu() const { return impl_->menu; }
QSize QtWindow::cellSize() const { return impl_->cell; }
QFont QtWindow::font() const { return impl_->font; }
const std::vector<std::vector<Cell>>& QtWindow::cells() const { return impl_->cells; }
const QImage& QtWindow::picture() const { return impl_->picture; }
QRect QtWindow::caretRect() const {
  const QRect r = impl_->inView(impl_->caretCellRect());
  return QRect(impl_->area->viewport()->mapTo(impl_->area, r.topLeft()), r.size());
}
bool QtWindow::caretPainted() const { return impl_->caretPainted(); }
QString QtWindow::preedit() const { return impl_->preedit; }
int QtWindow::beeps() const { return impl_->beeps; }
int QtWindow::firstColumn() const { return impl_->area->horizontalScrollBar()->value(); }
int QtWindow::firstRow() const { return impl_->area->verticalScrollBar()->value(); }
void QtWindow::setIdleHook(std::function<void()> hook) { impl_->idleHook = std::move(hook); }

}  // namespace quorle::platform
