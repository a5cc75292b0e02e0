#include "platform/qt_report.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt_icon.h"
#include "runtime/encoding.h"

namespace quorle::platform {

std::string reportTextUtf8(std::string_view cp932) {
  std::string text;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    if (cp932[i] == '\r') continue;
    text.push_back(cp932[i]);
  }
  const std::size_t first = text.find_first_not_of('\n');
  text.erase(0, first == std::string::npos ? text.size() : first);
  return cp932ToUtf8(text);
}

namespace {

QString shown(std::string_view cp932) { return QString::fromStdString(reportTextUtf8(cp932)); }

}  // namespace

void QtReporter::reportWithoutConsole(std::string_view caption, std::string_view reportLine,
                                      const std::optional<std::string>& message) {
  const QString title = shown(caption);
  const bool isBreak = hooks_.isBreak && hooks_.isBreak();
  if (isBreak) {
    QMessageBox box(QMessageBox::Warning, title, shown(reportLine), QMessageBox::Ok);
    box.setWindowIcon(programIcon());
    if (hooks_.shown) QTimer::singleShot(0, &box, [this, &box] { hooks_.shown(box); });
    box.exec();
    return;
  }
  QDialog dialog;
  dialog.setWindowTitle(title);
  dialog.setWindowIcon(programIcon());
  auto* layout = new QVBoxLayout(&dialog);
  auto* line = new QLabel(shown(reportLine));
  line->setObjectName("reportLine");
  line->setTextFormat(Qt::PlainText);
  layout->addWidget(line);
  if (message) {
    auto* text = new QLabel(shown(*message));
    text->setObjectName("message");
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  QPushButton* help = buttons->addButton(QStringLiteral("ﾍﾙﾌﾟ(&H)"), QDialogButtonBox::HelpRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(help, &QPushButton::clicked, &dialog, [this] {
    if (hooks_.showHelp) hooks_.showHelp();
  });
  layout->addWidget(buttons);
  if (hooks_.shown) QTimer::singleShot(0, &dialog, [this, &dialog] { hooks_.shown(dialog); });
  dialog.exec();
}

}  // namespace quorle::platform
