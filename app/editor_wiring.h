#pragma once
// The editor's run wired together, the same in both windows' programs
// (quorle in a terminal, quorle-window on a desktop): the run state reaches
// the console, the open files, the message library and the report without a
// console through it; a long read of the set hears the break key and the
// window's closing through the run state.

#include <string>

#include "console/console.h"
#include "console/help_file.h"
#include "runtime/run_state.h"
#include "store/question_file.h"

inline void wireEditorRun(quorle::RunState& run, quorle::Console& console,
                          quorle::QuestionFiles& files, quorle::MessageSource& messages,
                          quorle::FallbackReporter& fallback, quorle::HelpSource& help,
                          const std::string& caption) {
  run.setEventPump(&console);
  run.setConsole(&console);
  run.setFileCloser(&files);
  files.setLongReadCheck(&run);
  run.setMessages(&messages);
  run.setFallback(&fallback);
  run.setCaption(caption);
  console.setHelpSource(&help);
}
