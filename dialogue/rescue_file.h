#pragma once
// The rescue of a question whose texts no save wrote (the save failed, the
// terminal hung up, the program was told to end, the break key): the texts
// go into a file of their own that `quorle import` reads, and the standard
// error says where it is and which command brings the question back.
//
// The file is CSV in CP932, a header and one row: the question's number,
// then its texts byte for byte as typed, each choice as `export` gives it
// (the mark the save adds is left off, unless the choice was typed with its
// own mark: import then gives it no second one, as the save would). It is
// made new (O_EXCL, mode 0600) and never replaces a file: beside the set as
// NAME.rescue-YYYYMMDD-HHMMSS.csv (with -2, -3 ... after it when that is
// taken), or where that cannot be written (a full disk, a folder that may
// not be written) under $XDG_STATE_HOME/quorle/ (~/.local/state/quorle/ by
// default), made 0700.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue/unsaved_question.h"
#include "store/file_system.h"

namespace quorle {

// Where the program runs, as app reads it from the process.
struct RescueSetting {
  std::string currentDirectory;           // absolute; the set's name is relative to it
  std::optional<std::string> stateHome;   // $XDG_STATE_HOME (used when absolute)
  std::optional<std::string> home;        // $HOME
  bool utf8Locale = true;                 // the standard error takes UTF-8
  std::string codeset = "UTF-8";          // its character set (nl_langinfo(CODESET))
  std::time_t now = 0;                    // the time in the file's name (local time)
};

struct Rescue {
  std::optional<std::string> path;  // the file written, absolute (the locale's bytes)
  std::string report;               // lines for the standard error, safe for a terminal
};

// The file written and the report, or the report of why no file could be,
// with the texts themselves then, shown safely in the locale's character set.
Rescue rescueQuestion(const UnsavedQuestion& question, std::string_view baseName,
                      FileSystem& fs, const RescueSetting& setting);

// The CSV document of the file (CP932).
std::string rescueDocument(const UnsavedQuestion& question);

// One word for a POSIX shell that gives back the bytes: as it is when it
// needs no quoting, else between single quotes, or, when it holds a byte a
// terminal could take for a control (C0, DEL, and in a UTF-8 locale C1 and
// bytes that are no UTF-8), as $'...' with those bytes as \xNN.
std::string shellWord(std::string_view bytes, bool utf8Locale);

}  // namespace quorle
