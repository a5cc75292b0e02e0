#include "store/question_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "runtime/number_text.h"
#include "store/family_replacement.h"
#include "store/file_calls.h"
#include "store/file_errors.h"
#include "store/file_locks.h"
#include "store/file_name.h"
#include "store/file_system.h"
#include "store/set_hold.h"

namespace quorle {
namespace {

constexpr int kHighestFileNumber = 255;
// Names of this many bytes or more are refused.
constexpr std::size_t kNameLimit = 128;
constexpr std::size_t kChunkSize = kReadChunkBytes;
// The longest line is one byte shorter than the buffer it is collected in.
constexpr std::size_t kLineBufferSize = 32769;
constexpr std::size_t kLongestLine = kLineBufferSize - 2;
// Retries when another program swaps a name between the open and the lock.
constexpr int kOpenAttempts = 8;

bool blank(char c) { return c == ' '; }

// The text between the parentheses of a name reads as a number 0 to 2048.
bool readsAsRecordLength(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  const NumberScan scan = scanNumber(text);
  return scan.status == NumberScan::Status::Ok && scan.length == text.size() &&
         scan.value >= 0 && scan.value <= 2048;
}

// The name rule of a deletion, on the name as typed (CP932): 128 bytes or
// more, or a 00 byte that would cut it short on its way to the kernel.
void checkRemovableName(std::string_view name) {
  if (name.size() >= kNameLimit)
    raiseError(kErrorBadFileName, name, FailureCause::NameTooLong);
  if (name.find('\0') != std::string_view::npos)
    raiseError(kErrorBadFileName, name, FailureCause::CharacterNotAllowed);
}

// Runs an operation with running out of memory reported as error 7, with
// the name it concerns.
template <typename Body>
auto withMemory(std::string_view subject, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    raiseError(kErrorOutOfMemory, subject);
  }
}

struct OpenFile {
  int fd = -1;
  bool append = false;
  // The name as it was handed over (CP932): the subject of its failures.
  std::string typed;
  // The name on disk (for a replacement: the name it will take).
  std::string name;
  // Its full path, which a removal compares with: worked out only when a
  // removal meets the file open (State::fullPathOf); "" until then.
  std::string fullPath;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t position = 0;
  // Open for appending, the file ended in the end marker, and nothing has
  // been written since: the marker is in place already.
  bool markerInPlace = false;
  // The chunk read last: the file's bytes chunkStart to chunkStart +
  // chunkLength, in a buffer of chunkCapacity bytes made at the first read.
  std::unique_ptr<char[]> chunk;
  std::size_t chunkCapacity = 0;
  std::int64_t chunkStart = 0;
  std::size_t chunkLength = 0;
  // A save's new file: its descriptor belongs to the family's replacement,
  // which closes it (and removes it unless it took its name).
  bool replacement = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// State

struct QuestionFiles::State {
  explicit State(FileSystem& f) : fs(f), hold(f), replacement(f, hold) {}

  FileSystem& fs;
  std::array<std::unique_ptr<OpenFile>, kHighestFileNumber + 1> files;
  SetHold hold;
  FamilyReplacement replacement;  // after the hold, which it uses to its end
  // The line being read, and the one being written (each keeps its room;
  // the one written is at the front of `written`).
  std::string line;
  std::string written;
  // Who hears the break key and the window's events during a long read,
  // and how many bytes have been read since it last did.
  RunState* longReadCheck = nullptr;
  std::size_t readSinceCheck = 0;

  OpenFile* find(int number) {
    if (number < 1 || number > kHighestFileNumber) raiseError(kErrorBadFileNumber);
    return files[static_cast<std::size_t>(number)].get();
  }
  OpenFile& require(int number) {
    OpenFile* file = find(number);
    if (!file) raiseError(kErrorNotOpen);
    return *file;
  }

  bool holds(const struct stat& info) const {
    for (const auto& file : files)
      if (file && file->device == info.st_dev && file->inode == info.st_ino) return true;
    return false;
  }

  std::unique_ptr<OpenFile> checkOpening(std::string_view name, int number);
  // How a file is opened: for appending or for reading.
  struct Opening {
    int flags;
    LockByte lock;
    short lockType;
    FileAction action;
  };
  // Gives the descriptor, and in info the file as it is once locked.
  int openLocked(const std::string& name, std::string_view typed, const Opening& how,
                 struct stat& info);
  void registerFile(int number, std::unique_ptr<OpenFile> file) {
    files[static_cast<std::size_t>(number)] = std::move(file);
  }
  std::string checkRemovable(std::string_view typed);
  const std::string& fullPathOf(OpenFile& file);

  // Closes a file that is no save's new file: one open for appending gets
  // its end marker first (a failure to write it is not reported), unless it
  // was found in place with nothing written after it: writing it again would
  // change no byte, only the file's time.
  void closeWithMarker(OpenFile& file) {
    if (file.append && !file.markerInPlace)
      writeAllAt(fs, file.fd, &kEndMarker, 1, file.position);
    closeAndRemoveQuietly(fs, file.fd);
  }

  bool nextByte(OpenFile& file, char& byte);
  // The reading rules. A line longer than `longest` bytes fails (15);
  // `end`, when given, is told where the line's bytes end in the file
  // (before the CR, or the end marker, that ends it).
  const std::string& readLineBytes(OpenFile& file, std::size_t longest = kLongestLine,
                                   std::int64_t* end = nullptr);
  // Forgets the numbers of the new files of a save (their descriptors are
  // the replacement's).
  void dropReplacements() noexcept {
    for (auto& file : files)
      if (file && file->replacement) file.reset();
  }
};

// The checks every open makes before it asks the file system, in order.
std::unique_ptr<OpenFile> QuestionFiles::State::checkOpening(std::string_view name, int number) {
  if (number < 1 || number > kHighestFileNumber) raiseError(kErrorBadFileNumber, name);
  if (name.size() >= kNameLimit) raiseError(kErrorBadFileName, name, FailureCause::NameTooLong);
  if (files[static_cast<std::size_t>(number)]) raiseError(kErrorAlreadyOpen, name);
  // A 00 byte would cut the name short on its way to the kernel.
  if (name.find_first_of(std::string_view("?*\0", 3)) != std::string_view::npos)
    raiseError(kErrorBadFileName, name, FailureCause::CharacterNotAllowed);
  bool option = false;
  const std::size_t open = name.find('(');
  if (open != std::string_view::npos) {
    const std::size_t close = name.find(')', open + 1);
    if (close == std::string_view::npos || close == open + 1 ||
        !readsAsRecordLength(name.substr(open + 1, close - open - 1)))
      raiseError(kErrorIllegalCall, name, FailureCause::MalformedParentheses);
    option = true;
  }
  // The bookkeeping (running out of memory for it is error 7, caught
  // around each operation).
  auto file = std::make_unique<OpenFile>();
  if (option) raiseError(kErrorBadFileMode, name, FailureCause::OptionInName);
  file->typed = std::string(name);
  return file;
}

// Opens a regular file, never through a symbolic link, and locks it. The
// lock ends up on the file the name still names afterwards: when another
// program replaced the name between the open and the lock, it is opened
// again. Returns the descriptor; info is what the name holds once the file
// is locked (its size as it is then).
int QuestionFiles::State::openLocked(const std::string& name, std::string_view typed,
                                     const Opening& how, struct stat& info) {
  auto refuseLink = [&] {
    struct stat link;
    if (fs.lstat(name, &link) == 0 && S_ISLNK(link.st_mode))
      raiseError(kErrorAccessDenied, typed, FailureCause::SymbolicLink);
  };
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    // A name that is a link is refused before anything is opened: the file
    // it leads to (or the one it would create) is none of the set's.
    // Devices, pipes and directories are never opened: opening a pipe
    // could wait forever, opening a device could do anything.
    struct stat before;
    if (fs.lstat(name, &before) == 0) {
      if (S_ISLNK(before.st_mode))
        raiseError(kErrorAccessDenied, typed, FailureCause::SymbolicLink);
      if (!S_ISREG(before.st_mode)) raiseError(kErrorAccessDenied, typed);
    }
    const int opened = openFile(fs, name, how.flags | O_NONBLOCK | O_NOFOLLOW, 0666);
    if (opened < 0) {
      const int err = errno;
      if (err == ELOOP) refuseLink();
      raiseError(openErrorNumberFor(fs, err, name, how.action), typed);
    }
    PendingDescriptor fd(fs, opened);
    struct stat got;
    if (fs.fstat(fd.fd(), &got) != 0) raiseError(errorNumberFor(errno, how.action), typed);
    if (!S_ISREG(got.st_mode)) raiseError(kErrorAccessDenied, typed);
    // Two names of the set that are one file would not stay one file
    // through a save.
    if (how.lock == LockByte::Appender && holds(got))
      raiseError(kErrorAccessDenied, typed, FailureCause::SameFile);
    // A reader's lock is taken where it can be; an appender's is refused
    // only by another appender's (a reader's in the way: used without it).
    if (how.lockType == F_WRLCK)
      raiseLockRefusal(takeWriteLock(fs, fd.fd(), how.lock), how.action, typed);
    else if (const int err = takeLock(fs, fd.fd(), how.lock, how.lockType); err != EAGAIN)
      raiseLockRefusal(err, how.action, typed);
    if (fs.lstat(name, &info) == 0 && info.st_dev == got.st_dev && info.st_ino == got.st_ino)
      return fd.release();
    fd.close();
  }
  raiseError(kErrorAccessDenied, typed);
}

// The checks of a deletion, in order: the name as typed, existence, open
// here. Gives the name on disk. The name's full path is worked out only
// when a file is open to compare it with; else the existence is left to the
// caller's look at the file.
std::string QuestionFiles::State::checkRemovable(std::string_view typed) {
  checkRemovableName(typed);
  std::string name = systemFileName(typed);
  const bool anyOpen =
      std::any_of(files.begin(), files.end(), [](const auto& file) { return file != nullptr; });
  if (anyOpen) {
    const std::string fullPath = resolvePath(fs, name, FileAction::Remove, typed);
    for (const auto& file : files)
      if (file && fullPathOf(*file) == fullPath) raiseError(kErrorAlreadyOpen, typed);
  }
  return name;
}

// The full path an open file was opened under: its name resolved, or, for
// a name that holds no file now (a replacement's new name), its directory's
// path followed by the rest of the name. "" when neither resolves.
const std::string& QuestionFiles::State::fullPathOf(OpenFile& file) {
  if (!file.fullPath.empty()) return file.fullPath;
  if (std::optional<std::string> full = fs.realpath(file.name)) {
    file.fullPath = std::move(*full);
  } else if (errno == ENOENT) {
    const auto [dir, rest] = splitName(file.name);
    if (std::optional<std::string> full = fs.realpath(directoryPath(dir))) {
      if (full->back() != '/') *full += '/';
      file.fullPath = std::move(*full) + rest;
    }
  }
  return file.fullPath;
}

// The next unread byte, through the chunk; false at the physical end of the
// file (or of the size it had when it was opened).
bool QuestionFiles::State::nextByte(OpenFile& file, char& byte) {
  if (file.position >= file.size) return false;
  const std::int64_t offset = file.position - file.chunkStart;
  if (offset < 0 || offset >= static_cast<std::int64_t>(file.chunkLength)) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kChunkSize), file.size - file.position));
    if (want > file.chunkCapacity) {
      file.chunk.reset();
      file.chunkCapacity = 0;
      file.chunk = std::make_unique_for_overwrite<char[]>(want);
      file.chunkCapacity = want;
    }
    const ssize_t n = retryOnSignal([&] {
      return fs.pread(file.fd, file.chunk.get(), want, static_cast<off_t>(file.position));
    });
    if (n < 0) raiseError(kErrorDeviceIo, file.typed);
    file.chunkStart = file.position;
    file.chunkLength = static_cast<std::size_t>(n);
    if (n == 0) return false;
    readSinceCheck += file.chunkLength;
    if (readSinceCheck >= kBytesBetweenReadChecks) {
      readSinceCheck = 0;
      if (longReadCheck != nullptr) longReadCheck->checkDuringLongWork();
    }
  }
  byte = file.chunk[static_cast<std::size_t>(file.position - file.chunkStart)];
  return true;
}

// ---------------------------------------------------------------------------
// The operations

QuestionFiles::QuestionFiles() : QuestionFiles(realFileSystem()) {}

QuestionFiles::QuestionFiles(FileSystem& fs) : state_(std::make_unique<State>(fs)) {}

QuestionFiles::~QuestionFiles() { closeAll(); }

void QuestionFiles::openSet(const FamilyNames& names) {
  const std::string_view question = names[familyIndex(kQuestionFile)].view();
  withMemory(question, [&] {
    State& s = *state_;
    // The name fails here as its open for appending would.
    s.checkOpening(question, kQuestionFile.number);
    s.hold.open(names);
  });
}

void QuestionFiles::holdSet(const FamilyNames& names) {
  withMemory(names[familyIndex(kQuestionFile)].view(), [&] { state_->hold.keep(names); });
}

void QuestionFiles::openAppend(std::string_view nameView, int number) {
  withMemory(nameView, [&] {
    State& s = *state_;
    auto file = s.checkOpening(nameView, number);
    const std::string name = systemFileName(nameView);
    // Others may read the file meanwhile but not write it: the appender's
    // lock keeps every other quorle from appending.
    struct stat info;
    PendingDescriptor fd(s.fs, s.openLocked(name, nameView,
                                            {O_RDWR | O_CREAT, LockByte::Appender, F_WRLCK,
                                             FileAction::Create},
                                            info));
    file->append = true;
    file->device = info.st_dev;
    file->inode = info.st_ino;
    file->size = info.st_size;
    if (file->size > 0) {
      // A last byte 1A is taken back: the next line overwrites it.
      char last = 0;
      const ssize_t n = retryOnSignal(
          [&] { return s.fs.pread(fd.fd(), &last, 1, static_cast<off_t>(file->size - 1)); });
      if (n < 0) raiseError(kErrorDeviceIo, nameView);
      if (n == 1 && last == kEndMarker) {
        --file->size;
        file->markerInPlace = true;
      }
    }
    file->position = file->size;
    file->name = name;
    file->fd = fd.release();
    s.registerFile(number, std::move(file));
  });
}

void QuestionFiles::openRead(std::string_view nameView, int number) {
  withMemory(nameView, [&] {
    State& s = *state_;
    auto file = s.checkOpening(nameView, number);
    const std::string name = systemFileName(nameView);
    // Others may read and write the file meanwhile; the reader's lock only
    // keeps a deletion out. A reader that must see the set whole reads it
    // again when a save came between (store/set_identity.h): saves never
    // wait for readers.
    struct stat info;
    PendingDescriptor fd(s.fs, s.openLocked(name, nameView,
                                            {O_RDONLY, LockByte::Reader, F_RDLCK,
                                             FileAction::Open},
                                            info));
    file->device = info.st_dev;
    file->inode = info.st_ino;
    file->size = info.st_size;
    file->name = name;
    file->fd = fd.release();
    s.registerFile(number, std::move(file));
  });
}

void QuestionFiles::writeLine(int number, std::string_view text) {
  withMemory({}, [&] {
    State& s = *state_;
    OpenFile& file = s.require(number);
    if (!file.append) raiseError(kErrorBadFileMode, file.typed);
    // One write per line: every line written is in the file at once.
    file.markerInPlace = false;
    std::string& bytes = s.written;
    if (bytes.size() < text.size() + kLineEnd.size()) bytes.resize(text.size() + kLineEnd.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    std::memcpy(bytes.data() + text.size(), kLineEnd.data(), kLineEnd.size());
    const int error =
        writeAllAt(s.fs, file.fd, bytes.data(), text.size() + kLineEnd.size(), file.position);
    file.size = std::max(file.size, file.position);
    if (error) raiseError(error, file.typed);
  });
}

namespace {

// The bytes the reading rules treat apart: CR, 00 and 1A (all at or below
// 1A, so that the ordinary bytes are told apart by one comparison).
bool isSpecialByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b <= static_cast<unsigned char>(kEndMarker) && (c == '\r' || c == '\0' || c == kEndMarker);
}

// Skips the words of eight bytes from `at` in which no byte is at or below
// 1A (most of a line's bytes); stops at the first word that may hold one.
const char* skipOrdinaryWords(const char* at, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr std::uint64_t kBelow = kOnes * (static_cast<unsigned char>(kEndMarker) + 1);
  while (end - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    // Not zero exactly when one of the bytes is below 1B.
    if (((word - kBelow) & ~word & kHighBits) != 0) break;
    at += 8;
  }
  return at;
}

}  // namespace

// The reading rules: the next line of the file into `line`.
const std::string& QuestionFiles::State::readLineBytes(OpenFile& file, std::size_t longest,
                                                       std::int64_t* end) {
  if (file.position >= file.size) raiseError(kErrorPastEnd, file.typed);
  line.clear();
  line.reserve(kLineBufferSize);
  char byte;
  while (nextByte(file, byte)) {
    // The ordinary bytes up to the next CR, 00 or 1A in this chunk go in
    // as one run; the byte that ends it is taken from the chunk too.
    const char* run = file.chunk.get() + (file.position - file.chunkStart);
    const char* chunkEnd = file.chunk.get() + file.chunkLength;
    const char* special = skipOrdinaryWords(run, chunkEnd);
    while (special < chunkEnd && !isSpecialByte(*special)) ++special;
    const auto length = static_cast<std::size_t>(special - run);
    if (length > 0) {
      if (line.size() + length > longest) raiseError(kErrorStringTooLong, file.typed);
      line.append(run, length);
      file.position += static_cast<std::int64_t>(length);
      if (special == chunkEnd) continue;
      byte = *special;
    }
    ++file.position;
    if (byte == '\r') {
      if (end != nullptr) *end = file.position - 1;
      // The byte after the CR: in this chunk, or the next one's first.
      if (special + 1 < chunkEnd) {
        if (special[1] == '\n') ++file.position;
        return line;
      }
      char after;
      if (nextByte(file, after) && after == '\n') ++file.position;
      return line;
    }
    if (byte == '\0') {
      // The 00 bytes after it in this chunk go the same way at once.
      const char* zero = file.chunk.get() + (file.position - file.chunkStart);
      const char* zeros = zero;
      while (zeros < chunkEnd && *zeros == '\0') ++zeros;
      file.position += static_cast<std::int64_t>(zeros - zero);
      continue;
    }
    if (byte == kEndMarker && file.position == file.size) {
      if (end != nullptr) *end = file.position - 1;
      return line;
    }
    if (line.size() == longest) raiseError(kErrorStringTooLong, file.typed);
    line.push_back(byte);
  }
  if (end != nullptr) *end = file.position;
  return line;
}

void QuestionFiles::setLongReadCheck(RunState* run) { state_->longReadCheck = run; }

StringValue QuestionFiles::readLine(int number) {
  return withMemory({}, [&] {
    State& s = *state_;
    OpenFile& file = s.require(number);
    if (file.append) raiseError(kErrorBadFileMode, file.typed);
    return StringValue(s.readLineBytes(file));
  });
}

void QuestionFiles::readLineInto(int number, StringValue& target) {
  withMemory({}, [&] {
    State& s = *state_;
    OpenFile& file = s.require(number);
    if (file.append) raiseError(kErrorBadFileMode, file.typed);
    assignNewText(target, s.readLineBytes(file));
  });
}

QuestionFiles::LineAsRead QuestionFiles::readLineAsIs(int number) {
  return withMemory({}, [&] {
    State& s = *state_;
    OpenFile& file = s.require(number);
    if (file.append) raiseError(kErrorBadFileMode, file.typed);
    LineAsRead out;
    out.begin = static_cast<std::size_t>(file.position);
    std::int64_t end = file.position;
    out.text = s.readLineBytes(file, std::string::npos, &end);
    out.end = static_cast<std::size_t>(end);
    out.tooLong = out.text.size() > kLongestLine;
    return out;
  });
}

std::string QuestionFiles::readRemainingBytes(int number) {
  return withMemory({}, [&] {
    State& s = *state_;
    OpenFile& file = s.require(number);
    if (file.append) raiseError(kErrorBadFileMode, file.typed);
    // In chunks, a run of 00 bytes kept to its first kLongestZeroRun bytes.
    std::string bytes;
    std::string chunk(kReadChunkBytes, '\0');
    std::size_t zeros = 0;  // the 00 bytes the run so far has
    while (file.position < file.size) {
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()), file.size - file.position));
      const ssize_t got = readAllAt(s.fs, file.fd, chunk.data(), want,
                                    static_cast<off_t>(file.position));
      if (got < 0) raiseError(kErrorDeviceIo, file.typed);
      // Fewer where the file is shorter than it was when it was opened.
      if (got == 0) break;
      file.position += got;
      for (std::size_t i = 0; i < static_cast<std::size_t>(got);) {
        if (chunk[i] != '\0') {
          const std::size_t from = i;
          while (i < static_cast<std::size_t>(got) && chunk[i] != '\0') ++i;
          bytes.append(chunk, from, i - from);
          zeros = 0;
          continue;
        }
        const std::size_t from = i;
        while (i < static_cast<std::size_t>(got) && chunk[i] == '\0') ++i;
        const std::size_t kept = std::min(i - from, kLongestZeroRun - std::min(zeros, kLongestZeroRun));
        bytes.append(kept, '\0');
        zeros += i - from;
      }
    }
    return bytes;
  });
}

bool QuestionFiles::isAtEnd(int number) {
  State& s = *state_;
  OpenFile& file = s.require(number);
  if (file.append) raiseError(kErrorBadFileMode, file.typed);
  return file.position + 1 >= file.size;
}

void QuestionFiles::checkReadable(int number) {
  State& s = *state_;
  OpenFile& file = s.require(number);
  if (file.append) raiseError(kErrorBadFileMode, file.typed);
}

void QuestionFiles::closeAll() {
  State& s = *state_;
  for (auto& file : s.files) {
    if (!file) continue;
    // A save's new file is the replacement's to let go of (below).
    if (!file->replacement) s.closeWithMarker(*file);
    file.reset();
  }
  // A save that did not finish: its new files go, the old ones stay.
  s.replacement.abandon();
}

void QuestionFiles::deleteFile(std::string_view nameView) {
  withMemory(nameView, [&] {
    State& s = *state_;
    const std::string name = s.checkRemovable(nameView);
    struct stat info;
    if (s.fs.stat(name, &info) != 0)
      raiseError(errorNumberFor(errno, FileAction::Remove), nameView);
    // Another quorle that has the file open keeps it.
    if (S_ISREG(info.st_mode)) checkFreeForRemoval(s.fs, name, info, true, nameView);
    if (s.fs.unlink(name) != 0) raiseError(errorNumberFor(errno, FileAction::Remove), nameView);
  });
}

// ---------------------------------------------------------------------------
// The save's replacing of the family (store/family_replacement.h)

void QuestionFiles::checkReplaceable(std::string_view nameView) {
  withMemory(nameView, [&] {
    State& s = *state_;
    const std::string name = s.checkRemovable(nameView);
    s.replacement.check(name, nameView);
  });
}

void QuestionFiles::openReplacement(std::string_view nameView, int number) {
  withMemory(nameView, [&] {
    State& s = *state_;
    auto file = s.checkOpening(nameView, number);
    const std::string name = systemFileName(nameView);
    const int created = s.replacement.create(name, number, nameView);
    file->append = true;
    file->replacement = true;
    file->name = name;
    file->fd = created;
    s.registerFile(number, std::move(file));
  });
}

void QuestionFiles::prepareReplacement() {
  State& s = *state_;
  try {
    // The end markers, then the replacement flushes every new file to disk
    // and makes its record.
    for (auto& file : s.files) {
      if (!file || !file->replacement) continue;
      if (const int error = writeAllAt(s.fs, file->fd, &kEndMarker, 1, file->position))
        raiseError(error, file->typed);
    }
    s.replacement.prepare();
  } catch (...) {
    s.dropReplacements();
    s.replacement.abandon();
    throw;
  }
}

void QuestionFiles::closeAndReplace() {
  State& s = *state_;
  for (auto& file : s.files) {
    if (!file || file->replacement) continue;
    s.closeWithMarker(*file);
    file.reset();
  }
  if (!s.replacement.prepared()) prepareReplacement();
  s.dropReplacements();
  s.replacement.commit();
}

void QuestionFiles::abandonReplacements() noexcept {
  State& s = *state_;
  s.dropReplacements();
  s.replacement.abandon();
}

}  // namespace quorle
