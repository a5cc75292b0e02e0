// quorle: the program's start. Without arguments it makes the terminal
// window, the console and the run state, wires them together, runs the
// editor dialogue and turns its end into the exit status; with arguments it
// hands over to the command-line tools' program (quorle-tools), found by its
// full path beside the program's own files. With --window, or started with
// no terminal on its standard input and a display at hand (from a desktop),
// it hands over the same way to the desktop window's program, quorle-window.

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/help_file.h"
#include "dialogue/editor_dialogue.h"
#include "dialogue/rescue_file.h"
#include "app/editor_wiring.h"
#include "app/typed_rescue.h"
#include "platform/stderr_report.h"
#include "platform/terminal_locale.h"
#include "platform/terminal_text.h"
#include "platform/terminal_window.h"
#include "runtime/message_library.h"
#include "runtime/run_state.h"
#include "store/file_system.h"
#include "store/question_file.h"

#ifndef QUORLE_VERSION
#define QUORLE_VERSION "unknown"
#endif

namespace {

// Exit statuses of the start itself; the run's own are RunState's.
constexpr int kExitUsage = 2;
constexpr int kExitInternal = 1;

// The program file's name without directory and extension (everything from
// the first "."), as the window's title and the report's caption use it.
std::string programName(const char* argv0) {
  std::string_view name = argv0 != nullptr ? argv0 : "";
  if (std::size_t slash = name.find_last_of('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  name = name.substr(0, name.find('.'));
  return name.empty() ? std::string("quorle") : std::string(name);
}

// Text in the locale's character set as CP932, for the window: characters
// CP932 lacks, bytes that are no character and control bytes become "?".
std::string localeToCp932(std::string_view text) {
  quorle::platform::InputCharConverter converter(nl_langinfo(CODESET));
  std::string out;
  while (!text.empty()) {
    const auto first = static_cast<unsigned char>(text.front());
    if (first < 0x20 || first == 0x7F) {
      out += '?';
      text.remove_prefix(1);
      continue;
    }
    const quorle::platform::InputChar c = converter.next(text);
    out += c.status == quorle::platform::InputChar::Status::Ok ? c.cp932 : std::string("?");
    text.remove_prefix(std::clamp<std::size_t>(c.length, 1, text.size()));
  }
  return out;
}

// The message library and the help file, found beside the program's
// executable. Its path is read at the start; where the two lie is worked
// out when a report first asks, so that the start runs none of that code.
class MessagesBesideProgram final : public quorle::MessageSource {
 public:
  explicit MessagesBesideProgram(const std::optional<std::string>& exe) : exe_(exe) {}
  std::optional<std::string> lookupErrorMessage(int number, quorle::FailureCause cause,
                                                std::string_view subject,
                                                std::size_t bufferSize) override {
    try {
      if (!library_) {
        library_.emplace(exe_ ? quorle::MessageLibrary::candidatesFor(*exe_)
                              : std::vector<std::filesystem::path>{});
      }
    } catch (const std::exception&) {
      return std::nullopt;  // no memory for the places: no message line
    }
    return library_->lookupErrorMessage(number, cause, subject, bufferSize);
  }

 private:
  std::optional<std::string> exe_;
  std::optional<quorle::MessageLibrary> library_;
};

class HelpBesideProgram final : public quorle::HelpSource {
 public:
  explicit HelpBesideProgram(const std::optional<std::string>& exe) : exe_(exe) {}
  std::optional<std::pair<std::string, std::string>> helpTopic(int errorNumber) override {
    try {
      if (!file_) {
        file_.emplace(exe_ ? quorle::HelpFile::candidatesFor(*exe_)
                           : std::vector<std::filesystem::path>{});
      }
    } catch (const std::exception&) {
      return std::nullopt;  // as a file that cannot be read
    }
    return file_->helpTopic(errorNumber);
  }

 private:
  std::optional<std::string> exe_;
  std::optional<quorle::HelpFile> file_;
};

// quorle with arguments: the tools' program in its place, with the same
// arguments. It is looked for where the message library lies (the installed
// library folder; for a program in the build tree, the build tree's
// messages/ folder), by full path only.
int runTools(char** argv) {
  const std::optional<std::string> exe = quorle::executableFile();
  if (exe) {
    for (const auto& path : quorle::libraryFileCandidates(*exe, "quorle-tools")) {
      ::execv(path.c_str(), argv);
      if (errno != ENOENT) {
        std::fprintf(stderr, "quorle: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
        return kExitUsage;
      }
    }
  }
  std::fprintf(stderr, "quorle: the command-line tools (quorle-tools) are not installed beside it\n");
  return kExitUsage;
}

// The editor in a desktop window: quorle-window, found as the tools' program
// is, in quorle's place with quorle's own name as argv[0] (its title).
// Returns only when it cannot be run. Started from a desktop, a missing
// program is left unsaid (the terminal editor is then tried), and the
// window is told so: where it finds no display it ends as the terminal
// editor without a terminal.
int runWindow(char* argv0, bool fromDesktop) {
  const std::optional<std::string> exe = quorle::executableFile();
  char fromDesktopArgument[] = "--from-desktop";  // app/window_main.cpp
  char* args[] = {argv0, fromDesktop ? fromDesktopArgument : nullptr, nullptr};
  if (exe) {
    for (const auto& path : quorle::libraryFileCandidates(*exe, "quorle-window")) {
      ::execv(path.c_str(), args);
      if (errno != ENOENT) {
        std::fprintf(stderr, "quorle: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
        return kExitUsage;
      }
    }
  }
  if (!fromDesktop) std::fprintf(stderr, "quorle: the window (quorle-window) is not installed beside it\n");
  return kExitUsage;
}

// Started from a desktop: no terminal on the standard input, and a display.
bool startedFromDesktop() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return ::isatty(0) == 0 && (set("DISPLAY") || set("WAYLAND_DISPLAY"));
}

int runEditor(const std::string& name) {
  std::optional<quorle::platform::TerminalWindow> window;
  try {
    window.emplace(name);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "quorle: %s\n", e.what());
    return kExitUsage;
  }

  int status = 0;
  std::optional<quorle::Rescue> rescue;
  {
    quorle::RunState run;
    quorle::Console console(*window, run);
    quorle::QuestionFiles files;
    const std::optional<std::string> exe = quorle::executableFile();
    MessagesBesideProgram messages(exe);
    HelpBesideProgram help(exe);
    quorle::platform::StderrReporter fallback;

    wireEditorRun(run, console, files, messages, fallback, help, name + ".EXE");

    quorle::EditorDialogue dialogue(console, run, files);
    status = run.run([&] { dialogue.run(); });
    // Whatever ended the run, texts typed that no save wrote are kept; the
    // window is still there, so a second hangup or SIGTERM cannot cut the
    // file short.
    rescue = rescueTypedTexts(dialogue);
  }
  window.reset();  // the terminal is the user's again
  if (rescue) std::fputs(rescue->report.c_str(), stderr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // With arguments: --help, --version or one of the command-line tools,
  // which need no terminal and set up the locale themselves.
  if (argc == 2 && std::string_view(argv[1]) == "--window") return runWindow(argv[0], false);
  if (argc > 1) return runTools(argv);
  if (startedFromDesktop()) runWindow(argc > 0 ? argv[0] : nullptr, true);

  quorle::platform::setUpLocale();

  // Everything the run made is gone (the terminal given back) before a
  // fault of the program itself is told on the standard error.
  try {
    return runEditor(localeToCp932(programName(argc > 0 ? argv[0] : nullptr)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorle: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "quorle: internal error\n");
  }
  return kExitInternal;
}
