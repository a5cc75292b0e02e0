#pragma once
// How far a save has come, told to whoever runs it as it goes: the editor
// shows it as its progress line, a tool may show nothing. Each call is made
// where the save stands at that moment (the run state's current line), and
// a statement boundary follows it.

namespace quorle {

class SaveProgress {
 public:
  virtual ~SaveProgress() = default;
  // Before anything else.
  virtual void saveBegins() = 0;
  // Before each old file is checked, before each new file is created, and
  // once more before the questions are written.
  virtual void stepBegins() = 0;
  // Every line is written and the new set is safe on disk: what is left,
  // giving the new files the old names, fails no more.
  virtual void linesWritten() = 0;
  // The new files have the old names: the set on disk is the one saved.
  virtual void filesReplaced() {}
};

}  // namespace quorle
