// quorle-window: the editor in a desktop window of its own. quorle starts it
// (`quorle --window`, or quorle started from a desktop with no terminal),
// by full path from the folder of the program's own files, with quorle's
// own name as argv[0]: the window's title and the report's caption are the
// program file's name. The dialogue is the terminal editor's, byte for
// byte; only the window differs. Started from a desktop (quorle with no
// terminal), quorle puts --from-desktop after the name.
//
// When the display cannot be opened, Qt would abort (a core): it ends
// instead as quorle ends where it cannot start, with a line on the standard
// error and exit status 2; from a desktop with the terminal editor's own
// line, as quorle without a terminal always ended.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QAbstractScrollArea>
#include <QMessageBox>
#include <QMessageLogContext>
#include <QSocketNotifier>
#include <QWidget>

#include "app/editor_wiring.h"
#include "app/typed_rescue.h"
#include "console/console.h"
#include "console/help_file.h"
#include "dialogue/editor_dialogue.h"
#include "platform/qt_icon.h"
#include "platform/qt_report.h"
#include "platform/qt_window.h"
#include "platform/terminal_locale.h"
#include "platform/terminal_window.h"
#include "runtime/encoding.h"
#include "runtime/message_library.h"
#include "runtime/run_state.h"
#include "store/question_file.h"

#ifndef QUORLE_DATADIR_FROM_WINDOWDIR
#define QUORLE_DATADIR_FROM_WINDOWDIR "../../share/quorle"
#endif

namespace {

constexpr int kExitInternal = 1;
constexpr int kExitUsage = 2;

// What quorle puts after the name when it was started from a desktop
// rather than asked for the window (app/main.cpp).
constexpr std::string_view kFromDesktop = "--from-desktop";
bool startedFromDesktop = false;

// Printable ASCII only: an environment variable's value reaches the
// terminal as text, never as a control sequence.
std::string shown(const char* value) {
  std::string out;
  for (const char* c = value; *c != '\0'; ++c) out += (*c >= 0x20 && *c < 0x7F) ? *c : '?';
  return out;
}

// The display asked for: the variables that choose it, those set (an empty
// one is none, as quorle takes it).
std::string displayAskedFor() {
  std::string out;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    out += out.empty() ? " (" : ", ";
    out += std::string(name) + "=" + shown(value);
  }
  return out.empty() ? std::string(" (neither DISPLAY nor WAYLAND_DISPLAY is set)") : out + ")";
}

// Qt's messages while the QApplication is made, kept until it is known
// whether the display could be opened (Qt may tell them from a thread of
// its own).
struct StartMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::mutex startMessagesMutex;
std::vector<StartMessage> startMessages;

// The message handler while the QApplication is made. Its one fatal message
// there is that no platform plugin could start: the display cannot be
// reached (a stale DISPLAY, the server gone), whatever platform Qt chose.
// Qt aborts once the handler returns, so the handler ends the program
// itself, with Qt's own lines about it left unsaid. _exit: nothing of the
// half-made application is torn down, and nothing else was begun.
// No display is opened beforehand to ask: Qt chooses its platform itself
// (QT_QPA_PLATFORM, Wayland or X, offscreen), so only its own attempt can
// tell, with no second connection and no moment between check and use.
void whileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line = startedFromDesktop
                                 ? std::string("quorle: ") + quorle::platform::kNotATerminal + "\n"
                                 : "quorle: cannot open the display" + displayAskedFor() + "\n";
    std::fputs(line.c_str(), stderr);
    ::_exit(kExitUsage);
  }
  const std::lock_guard<std::mutex> lock(startMessagesMutex);
  startMessages.push_back({type, context.category != nullptr ? context.category : "", text});
}

// The messages kept, told now as Qt would have told them.
void tellStartMessages() {
  const std::lock_guard<std::mutex> lock(startMessagesMutex);
  for (const StartMessage& m : startMessages) {
    qt_message_output(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.c_str()), m.text);
  }
  startMessages.clear();
}

// The program file's name without directory and extension, as quorle's own.
std::string programName(const char* argv0) {
  std::string_view name = argv0 != nullptr ? argv0 : "";
  if (std::size_t slash = name.find_last_of('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  name = name.substr(0, name.find('.'));
  if (name.empty() || name == "quorle-window") return "quorle";
  return std::string(name);
}

// The name as CP932 for the window; characters CP932 lacks become "?".
std::string nameAsCp932(const std::string& utf8) {
  try {
    return quorle::utf8ToCp932(utf8);
  } catch (const std::exception&) {
    std::string out;
    for (unsigned char c : utf8) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return out;
  }
}

// The message library lies beside this program; the help file where the
// installed data lies (or beside the library in the build tree). Looked up
// only when a report asks.
class MessagesBeside final : public quorle::MessageSource {
 public:
  explicit MessagesBeside(std::optional<std::string> exe) : exe_(std::move(exe)) {}
  std::optional<std::string> lookupErrorMessage(int number, quorle::FailureCause cause,
                                                std::string_view subject,
                                                std::size_t bufferSize) override {
    try {
      if (!library_) {
        library_.emplace(exe_ ? quorle::companionFileCandidates(
                                    *exe_, ".", quorle::MessageLibrary::kFileName)
                              : std::vector<std::filesystem::path>{});
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return library_->lookupErrorMessage(number, cause, subject, bufferSize);
  }

 private:
  std::optional<std::string> exe_;
  std::optional<quorle::MessageLibrary> library_;
};

class HelpBeside final : public quorle::HelpSource {
 public:
  explicit HelpBeside(std::optional<std::string> exe) : exe_(std::move(exe)) {}
  std::optional<std::pair<std::string, std::string>> helpTopic(int errorNumber) override {
    try {
      if (!file_) {
        file_.emplace(exe_ ? quorle::companionFileCandidates(*exe_, QUORLE_DATADIR_FROM_WINDOWDIR,
                                                             quorle::HelpFile::kFileName)
                           : std::vector<std::filesystem::path>{});
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return file_->helpTopic(errorNumber);
  }

 private:
  std::optional<std::string> exe_;
  std::optional<quorle::HelpFile> file_;
};

// SIGTERM and SIGHUP close the window as its close button does, so that the
// run ends its own way (the files closed); the signal is read from a socket
// pair by the event loop.
int signalSockets[2] = {-1, -1};
// The window was closed by one of them: the session ends, and nothing may
// wait for the user any more.
bool closedBySignal = false;

void onQuitSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(signalSockets[0], &byte, 1);
}

void closeOnQuitSignals(QWidget* window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) return;
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(signalSockets[1]), QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
    char buffer[16];
    [[maybe_unused]] ssize_t n = ::read(signalSockets[1], buffer, sizeof buffer);
    closedBySignal = true;
    window->close();
  });
  struct sigaction action{};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Where the texts no save wrote went: on the standard error as in the
// terminal, and in a message box, since a desktop shows no standard error
// (not when a signal ended the run: the session is going away).
void tellRescue(const quorle::Rescue& rescue, const std::string& caption) {
  std::fputs(rescue.report.c_str(), stderr);
  if (closedBySignal) return;
  QMessageBox box(rescue.path ? QMessageBox::Information : QMessageBox::Warning,
                  QString::fromStdString(quorle::cp932ToUtf8(caption)),
                  QString::fromLocal8Bit(rescue.report.c_str()).trimmed(), QMessageBox::Ok);
  box.setWindowIcon(quorle::platform::programIcon());
  box.exec();
}

int runEditor(const std::string& name) {
  quorle::platform::QtWindow window(name);
  closeOnQuitSignals(window.widget());

  int status = 0;
  std::optional<quorle::Rescue> rescue;
  {
    quorle::RunState run;
    quorle::Console console(window, run);
    quorle::QuestionFiles files;
    const std::optional<std::string> exe = quorle::executableFile();
    MessagesBeside messages(exe);
    HelpBeside help(exe);
    quorle::platform::QtReporter fallback(quorle::platform::QtReporter::Hooks{
        [&run] { return run.endKind() == quorle::EndKind::Break; },
        [&] {
          if (auto topic = help.helpTopic(run.errorNumber())) window.showHelp(topic->first, topic->second);
        },
        {}});

    wireEditorRun(run, console, files, messages, fallback, help, name + ".EXE");

    quorle::EditorDialogue dialogue(console, run, files);
    status = run.run([&] { dialogue.run(); });
    // Whatever ended the run (the window's closing too), texts typed that no
    // save wrote are kept, as in the terminal.
    rescue = rescueTypedTexts(dialogue);
  }
  if (rescue) tellRescue(*rescue, name + ".EXE");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == kFromDesktop) {
    startedFromDesktop = true;
    for (int i = 1; i < argc; ++i) argv[i] = argv[i + 1];  // Qt never sees it
    --argc;
  }
  const std::string name = nameAsCp932(programName(argc > 0 ? argv[0] : nullptr));
  qInstallMessageHandler(whileStarting);
  QApplication app(argc, argv);
  qInstallMessageHandler(nullptr);
  tellStartMessages();
  QApplication::setApplicationName(QStringLiteral("quorle"));
  QApplication::setDesktopFileName(QStringLiteral("quorle"));
  // The window's closing ends the run, which then ends the program; the
  // last window going away is no quit of its own.
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt took the whole of the user's locale; the program runs, as in the
  // terminal, with its character type alone (the names of the files).
  std::setlocale(LC_ALL, "C");
  quorle::platform::setUpLocale();
  try {
    return runEditor(name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorle: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "quorle: internal error\n");
  }
  return kExitInternal;
}
