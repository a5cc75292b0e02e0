#include "store/question_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "runtime/number_text.h"
#include "store/file_name.h"
#include "store/file_system.h"

namespace quorle {
namespace {

// The error numbers the file operations raise.

constexpr int kHighestFileNumber = 255;
// Names of this many bytes or more are refused.
constexpr std::size_t kNameLimit = 128;
constexpr std::size_t kChunkSize = 256;
// The longest line is one byte shorter than the buffer it is collected in.
constexpr std::size_t kLineBufferSize = 32769;
constexpr std::size_t kLongestLine = kLineBufferSize - 2;
constexpr char kEndMarker = 0x1A;
// Retries when another program swaps a name between the open and the lock,
// and when a temporary name is taken already.
constexpr int kOpenAttempts = 8;
constexpr int kNameAttempts = 64;

// What the file system was asked to do when it refused.
enum class Action {
  Open,     // open an existing file (reading)
  Create,   // create or open for writing, make or rename a directory entry
  Write,    // write or flush to disk
  Remove,   // delete, or check that a file could be deleted or replaced
};

// The one table from the kernel's refusals to error numbers.
//
//   errno                                    Open  Create  Write  Remove
//   ENOENT                                   63¹   55      53     63
//   ENOTDIR ENAMETOOLONG ELOOP               55    55      53     55
//   ENFILE EMFILE                            66    66      66     66
//   EACCES EPERM EBUSY ETXTBSY EISDIR
//     EWOULDBLOCK (a lock held elsewhere)    75    75      75     75
//   ENOMEM                                   7     7       7      7
//   EROFS                                    73    73      73     75
//   ENOSPC EDQUOT EMLINK                     65    65      67²    75
//   EFBIG                                    27    27      67     75
//   ENXIO ENODEV ENOMEDIUM                   72    72      53     75
//   EMEDIUMTYPE                              71    71      53     75
//   EIO                                      53    53      53     53
//   anything else                            27    27      53     75
//
// ¹ 55 when the directory part of the name does not exist (see openError).
// ² ENOSPC and EDQUOT only; EMLINK cannot come from a write.
// Reading is refused with 53 whatever the reason.
int errorFor(int err, Action action) {
  switch (err) {
    case ENOENT:
      return action == Action::Open     ? kErrorNotFound
             : action == Action::Create ? kErrorBadFileName
             : action == Action::Write  ? kErrorDeviceIo
                                        : kErrorNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return action == Action::Write ? kErrorDeviceIo : kErrorBadFileName;
    case ENFILE:
    case EMFILE:
      return kErrorTooManyFiles;
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EISDIR:
    case EWOULDBLOCK:
      return kErrorAccessDenied;
    case ENOMEM:
      return kErrorOutOfMemory;
    case EIO:
      return kErrorDeviceIo;
    default:
      break;
  }
  if (action == Action::Remove) return kErrorAccessDenied;
  switch (err) {
    case EROFS:
      return kErrorWriteProtected;
    case ENOSPC:
    case EDQUOT:
      return action == Action::Write ? kErrorDiskFull : kErrorNoDirectoryEntry;
    case EMLINK:
      return action == Action::Write ? kErrorDeviceIo : kErrorNoDirectoryEntry;
    case EFBIG:
      return action == Action::Write ? kErrorDiskFull : kErrorOtherRefusal;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return action == Action::Write ? kErrorDeviceIo : kErrorNotReady;
    case EMEDIUMTYPE:
      return action == Action::Write ? kErrorDeviceIo : kErrorMediumUnknown;
    default:
      return action == Action::Write ? kErrorDeviceIo : kErrorOtherRefusal;
  }
}

// Lock refusals that mean the file system keeps no locks at all: the file
// is used without one rather than not at all.
bool locksUnsupported(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS || err == EINVAL;
}

// The directory part of a name, its trailing "/" kept ("" for none), and
// the rest.
std::pair<std::string, std::string> splitName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {std::string(), name};
  return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

std::string directoryOf(const std::string& name) {
  std::string dir = splitName(name).first;
  return dir.empty() ? std::string(".") : dir;
}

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

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string randomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kLetters[pick(device)];
  return suffix;
}

// The name rule of a deletion, on the name as typed (CP932): 128 bytes or
// more, or a 00 byte that would cut it short on its way to the kernel.
void checkRemovableName(std::string_view name) {
  if (name.size() >= kNameLimit || name.find('\0') != std::string_view::npos)
    raiseError(kErrorBadFileName);
}

}  // namespace

// ---------------------------------------------------------------------------
// State

namespace {

struct OpenFile {
  int fd = -1;
  bool append = false;
  // The resolved full path deleteFile compares with (for a replacement: the
  // path of the file it will replace).
  std::string fullPath;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t position = 0;
  // The chunk read last: the file's bytes chunkStart to chunkStart + chunkLength.
  std::array<char, kChunkSize> chunk{};
  std::int64_t chunkStart = 0;
  std::size_t chunkLength = 0;
  // A save's new file: written under `temporary`, renamed to `target` at the end.
  bool replacement = false;
  std::string target;
  std::string temporary;
};

// A family file that a save's delete pass has checked: held against other
// quorles (an exclusive lock on it) until the save ends.
struct HeldFile {
  std::string name;
  std::string fullPath;
  int lockFd = -1;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

// A descriptor not yet under a file number: closed, and a new temporary
// file removed, when anything stops the open before it is handed over.
class Pending {
 public:
  Pending(FileSystem& fs, int fd, std::string temporary = {})
      : fs_(fs), fd_(fd), temporary_(std::move(temporary)) {}
  ~Pending() {
    if (fd_ < 0) return;
    const int saved = errno;
    fs_.close(fd_);
    if (!temporary_.empty()) fs_.unlink(temporary_);
    errno = saved;
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  int fd() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  FileSystem& fs_;
  int fd_;
  std::string temporary_;
};

}  // namespace

struct QuestionFiles::State {
  explicit State(FileSystem& f) : fs(f) {}

  FileSystem& fs;
  std::array<std::unique_ptr<OpenFile>, kHighestFileNumber + 1> files;
  std::vector<HeldFile> held;
  std::string line;

  // --- system calls, retried when a signal interrupts them ---
  int open(const std::string& path, int flags, mode_t mode) {
    int fd;
    do fd = fs.open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
  }
  int flock(int fd, int operation) {
    int r;
    do r = fs.flock(fd, operation);
    while (r < 0 && errno == EINTR);
    return r;
  }
  int fsync(int fd) {
    int r;
    do r = fs.fsync(fd);
    while (r < 0 && errno == EINTR);
    return r;
  }
  // Writes all the bytes at the offset, which moves past what got in even
  // when the rest fails: 0, or an error number.
  int writeAll(int fd, const char* bytes, std::size_t count, std::int64_t& offset) {
    while (count > 0) {
      const ssize_t n = fs.pwrite(fd, bytes, count, static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errorFor(errno, Action::Write);
      }
      if (n == 0) return kErrorDiskFull;
      bytes += n;
      count -= static_cast<std::size_t>(n);
      offset += n;
    }
    return 0;
  }
  // Closes, keeping errno as it was (the caller may be about to report it).
  void closeQuietly(int fd) {
    const int saved = errno;
    if (fd >= 0) fs.close(fd);
    errno = saved;
  }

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
  int openError(int err, const std::string& name, Action action);
  int openLocked(const std::string& name, int flags, int lockOperation, Action action);
  void registerFile(int number, std::unique_ptr<OpenFile> file) {
    files[static_cast<std::size_t>(number)] = std::move(file);
  }
  std::string resolve(const std::string& name, Action action);
  int lockForRemoval(const std::string& name, const struct stat& info);
  std::string checkRemovable(std::string_view typed, std::string& fullPath);

  bool nextByte(OpenFile& file, char& byte);
  void releaseHeld();
  void discardReplacements();
};

// The checks every open makes before it asks the file system, in order.
std::unique_ptr<OpenFile> QuestionFiles::State::checkOpening(std::string_view name, int number) {
  if (number < 1 || number > kHighestFileNumber) raiseError(kErrorBadFileNumber);
  if (name.size() >= kNameLimit) raiseError(kErrorBadFileName);
  if (files[static_cast<std::size_t>(number)]) raiseError(kErrorAlreadyOpen);
  // A 00 byte would cut the name short on its way to the kernel.
  if (name.find_first_of(std::string_view("?*\0", 3)) != std::string_view::npos)
    raiseError(kErrorBadFileName);
  bool option = false;
  const std::size_t open = name.find('(');
  if (open != std::string_view::npos) {
    const std::size_t close = name.find(')', open + 1);
    if (close == std::string_view::npos || close == open + 1) raiseError(kErrorIllegalCall);
    if (!readsAsRecordLength(name.substr(open + 1, close - open - 1)))
      raiseError(kErrorIllegalCall);
    option = true;
  }
  // The bookkeeping (running out of memory for it is error 7, caught
  // around each operation).
  auto file = std::make_unique<OpenFile>();
  if (option) raiseError(kErrorBadFileMode);
  return file;
}

int QuestionFiles::State::openError(int err, const std::string& name, Action action) {
  if (err == ENOENT && action == Action::Open) {
    struct stat info;
    const std::string dir = directoryOf(name);
    if (fs.stat(dir, &info) != 0 || !S_ISDIR(info.st_mode)) return kErrorBadFileName;
  }
  return errorFor(err, action);
}

// Opens a regular file and locks it. The lock ends up on the file the name
// still names afterwards: when another program replaced the name between
// the open and the lock, it is opened again. Returns the descriptor.
int QuestionFiles::State::openLocked(const std::string& name, int flags, int lockOperation,
                                     Action action) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    struct stat before;
    // Devices, pipes and directories are never opened: opening a pipe
    // could wait forever, opening a device could do anything.
    if (fs.stat(name, &before) == 0 && !S_ISREG(before.st_mode)) raiseError(kErrorAccessDenied);
    const int opened = open(name, flags | O_NONBLOCK, 0666);
    if (opened < 0) raiseError(openError(errno, name, action));
    Pending fd(fs, opened);
    struct stat info;
    if (fs.fstat(fd.fd(), &info) != 0) raiseError(errorFor(errno, action));
    if (!S_ISREG(info.st_mode)) raiseError(kErrorAccessDenied);
    // A file this owner has open already is covered by that lock (a second
    // lock of ours on it would only collide with the first).
    if (holds(info)) return fd.release();
    if (flock(fd.fd(), lockOperation | LOCK_NB) != 0) {
      if (!locksUnsupported(errno)) raiseError(errorFor(errno, action));
      return fd.release();
    }
    struct stat now;
    if (fs.stat(name, &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino)
      return fd.release();
  }
  raiseError(kErrorAccessDenied);
}

std::string QuestionFiles::State::resolve(const std::string& name, Action action) {
  std::optional<std::string> full = fs.realpath(name);
  if (!full) raiseError(errorFor(errno, action));
  return std::move(*full);
}

// Takes the exclusive lock a file must be free for before it is removed or
// replaced: another quorle that has it open refuses that (75). Returns the
// locked descriptor, or -1 where the file cannot be opened to lock it (not
// readable by us) or the file system keeps no locks.
int QuestionFiles::State::lockForRemoval(const std::string& name, const struct stat& info) {
  const int opened = open(name, O_RDONLY | O_NONBLOCK, 0);
  if (opened < 0) {
    if (errno == EACCES) return -1;
    raiseError(errorFor(errno, Action::Remove));
  }
  Pending fd(fs, opened);
  struct stat now;
  // Replaced meanwhile by another program: it is not free.
  if (fs.fstat(fd.fd(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
    raiseError(kErrorAccessDenied);
  if (flock(fd.fd(), LOCK_EX | LOCK_NB) != 0 && !locksUnsupported(errno))
    raiseError(errorFor(errno, Action::Remove));
  // Immutable and append-only files cannot be replaced, even by root.
  int flags = 0;
  if (fs.inodeFlags(fd.fd(), &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
    raiseError(kErrorAccessDenied);
  return fd.release();
}

// The checks of a deletion, in order: the name as typed, existence, open
// here. Gives the name on disk.
std::string QuestionFiles::State::checkRemovable(std::string_view typed, std::string& fullPath) {
  checkRemovableName(typed);
  std::string name = systemFileName(typed);
  fullPath = resolve(name, Action::Remove);
  for (const auto& file : files)
    if (file && file->fullPath == fullPath) raiseError(kErrorAlreadyOpen);
  return name;
}

// The next unread byte, through the chunk; false at the physical end of the
// file (or of the size it had when it was opened).
bool QuestionFiles::State::nextByte(OpenFile& file, char& byte) {
  if (file.position >= file.size) return false;
  const std::int64_t offset = file.position - file.chunkStart;
  if (offset < 0 || offset >= static_cast<std::int64_t>(file.chunkLength)) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kChunkSize), file.size - file.position));
    ssize_t n;
    do n = fs.pread(file.fd, file.chunk.data(), want, static_cast<off_t>(file.position));
    while (n < 0 && errno == EINTR);
    if (n < 0) raiseError(kErrorDeviceIo);
    file.chunkStart = file.position;
    file.chunkLength = static_cast<std::size_t>(n);
    if (n == 0) return false;
  }
  byte = file.chunk[static_cast<std::size_t>(file.position - file.chunkStart)];
  return true;
}

void QuestionFiles::State::releaseHeld() {
  for (HeldFile& h : held) closeQuietly(h.lockFd);
  held.clear();
}

void QuestionFiles::State::discardReplacements() {
  for (auto& file : files) {
    if (!file || !file->replacement) continue;
    closeQuietly(file->fd);
    const int saved = errno;
    if (!file->temporary.empty()) fs.unlink(file->temporary);
    errno = saved;
    file.reset();
  }
  releaseHeld();
}

namespace {

// Runs an operation with running out of memory reported as error 7.
template <typename Body>
auto withMemory(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    raiseError(kErrorOutOfMemory);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The operations

QuestionFiles::QuestionFiles() : QuestionFiles(realFileSystem()) {}

QuestionFiles::QuestionFiles(FileSystem& fs) : state_(std::make_unique<State>(fs)) {}

QuestionFiles::~QuestionFiles() { closeAll(); }

void QuestionFiles::openAppend(std::string_view nameView, int number) {
  withMemory([&] {
    State& s = *state_;
    auto file = s.checkOpening(nameView, number);
    const std::string name = systemFileName(nameView);
    // Others may read the file meanwhile but not write it: the exclusive
    // lock keeps every other quorle out.
    Pending fd(s.fs, s.openLocked(name, O_RDWR | O_CREAT, LOCK_EX, Action::Create));
    struct stat info;
    if (s.fs.fstat(fd.fd(), &info) != 0) raiseError(errorFor(errno, Action::Create));
    file->append = true;
    file->device = info.st_dev;
    file->inode = info.st_ino;
    file->size = info.st_size;
    if (file->size > 0) {
      // A last byte 1A is taken back: the next line overwrites it.
      char last = 0;
      ssize_t n;
      do n = s.fs.pread(fd.fd(), &last, 1, static_cast<off_t>(file->size - 1));
      while (n < 0 && errno == EINTR);
      if (n < 0) raiseError(kErrorDeviceIo);
      if (n == 1 && last == kEndMarker) --file->size;
    }
    file->position = file->size;
    file->fullPath = s.resolve(name, Action::Create);
    file->fd = fd.release();
    s.registerFile(number, std::move(file));
  });
}

void QuestionFiles::openRead(std::string_view nameView, int number) {
  withMemory([&] {
    State& s = *state_;
    auto file = s.checkOpening(nameView, number);
    const std::string name = systemFileName(nameView);
    // Others may read and write the file meanwhile; the shared lock only
    // keeps out another quorle that appends to it or replaces it.
    Pending fd(s.fs, s.openLocked(name, O_RDONLY, LOCK_SH, Action::Open));
    struct stat info;
    if (s.fs.fstat(fd.fd(), &info) != 0) raiseError(errorFor(errno, Action::Open));
    file->device = info.st_dev;
    file->inode = info.st_ino;
    file->size = info.st_size;
    file->fullPath = s.resolve(name, Action::Open);
    file->fd = fd.release();
    s.registerFile(number, std::move(file));
  });
}

void QuestionFiles::writeLine(int number, std::string_view text) {
  withMemory([&] {
    State& s = *state_;
    OpenFile& file = s.require(number);
    if (!file.append) raiseError(kErrorBadFileMode);
    // One write per line: every line written is in the file at once.
    std::string bytes;
    bytes.reserve(text.size() + 2);
    bytes.append(text).append("\r\n");
    const int error = s.writeAll(file.fd, bytes.data(), bytes.size(), file.position);
    file.size = std::max(file.size, file.position);
    if (error) raiseError(error);
  });
}

StringValue QuestionFiles::readLine(int number) {
  return withMemory([&] {
    State& s = *state_;
    OpenFile& file = s.require(number);
    if (file.append) raiseError(kErrorBadFileMode);
    if (file.position >= file.size) raiseError(kErrorPastEnd);
    std::string& line = s.line;
    line.clear();
    line.reserve(kLineBufferSize);
    char byte;
    while (s.nextByte(file, byte)) {
      // The ordinary bytes up to the next CR, 00 or 1A in this chunk go in
      // as one run.
      const char* run = file.chunk.data() + (file.position - file.chunkStart);
      const char* chunkEnd = file.chunk.data() + file.chunkLength;
      const char* special = run;
      while (special < chunkEnd && *special != '\r' && *special != '\0' && *special != kEndMarker)
        ++special;
      const auto length = static_cast<std::size_t>(special - run);
      if (length > 0) {
        if (line.size() + length > kLongestLine) raiseError(kErrorStringTooLong);
        line.append(run, length);
        file.position += static_cast<std::int64_t>(length);
        continue;
      }
      ++file.position;
      if (byte == '\r') {
        char after;
        if (s.nextByte(file, after) && after == '\n') ++file.position;
        break;
      }
      if (byte == '\0') continue;
      if (byte == kEndMarker && file.position == file.size) break;
      if (line.size() == kLongestLine) raiseError(kErrorStringTooLong);
      line.push_back(byte);
    }
    return StringValue(line);
  });
}

bool QuestionFiles::isAtEnd(int number) {
  State& s = *state_;
  OpenFile& file = s.require(number);
  if (file.append) raiseError(kErrorBadFileMode);
  return file.position + 1 >= file.size;
}

void QuestionFiles::checkReadable(int number) {
  State& s = *state_;
  OpenFile& file = s.require(number);
  if (file.append) raiseError(kErrorBadFileMode);
}

void QuestionFiles::closeAll() {
  State& s = *state_;
  for (auto& file : s.files) {
    if (!file) continue;
    if (file->replacement) {
      // A save that did not finish: its new file goes, the old one stays.
      s.closeQuietly(file->fd);
      if (!file->temporary.empty()) s.fs.unlink(file->temporary);
    } else {
      // The end marker; a failure to write it is not reported.
      if (file->append) s.writeAll(file->fd, &kEndMarker, 1, file->position);
      s.fs.close(file->fd);
    }
    file.reset();
  }
  s.releaseHeld();
}

void QuestionFiles::deleteFile(std::string_view nameView) {
  withMemory([&] {
    State& s = *state_;
    std::string fullPath;
    const std::string name = s.checkRemovable(nameView, fullPath);
    struct stat info;
    if (s.fs.stat(name, &info) != 0) raiseError(errorFor(errno, Action::Remove));
    // Another quorle that has the file open keeps it.
    Pending lock(s.fs, S_ISREG(info.st_mode) ? s.lockForRemoval(name, info) : -1);
    if (s.fs.unlink(name) != 0) raiseError(errorFor(errno, Action::Remove));
  });
}

// ---------------------------------------------------------------------------
// The save's replacing of the family
//
// The old files are never removed or truncated before the new ones are
// complete on disk. What a crash (power loss, SIGKILL) leaves at each point:
//
//   checks, creating and writing the new files (up to the end markers and
//   the flushes): the eight old files exactly as they were, and up to eight
//   hidden temporary files ".NAME.EXT.quorle-XXXXXX" beside them (complete
//   or partial new files, never read by a load; they may be deleted);
//
//   the renames (".S1" to ".A", ".NO", and ".Q" last): each name holds
//   either its old file or its new one, whole. A save rewrites the same
//   questions as were loaded but for the one edited (or added), so every
//   question but that one is whole in every file; the edited question may
//   show old texts in some files and new ones in others. ".Q", renamed
//   last, decides how many questions load: an added question appears only
//   once ".Q" is in place, and the count file may run one ahead of it. The
//   old files swapped out remain under the temporary names;
//
//   after the renames, before the directory is flushed: after a power loss
//   the renames may not all have reached the disk, with the same mix;
//
//   after the directory is flushed: the new set, and possibly old files
//   under temporary names not yet removed.
//
// Where the file system cannot swap two names, the old file is first given
// a second name (a hard link), so the name always holds one whole file;
// without hard links the old file is moved aside first, and a crash in the
// short moment before the new one takes its place leaves that name missing
// (the next load creates it empty) with its old contents under the hidden
// name.

void QuestionFiles::checkReplaceable(std::string_view nameView) {
  withMemory([&] {
    State& s = *state_;
    std::string fullPath;
    const std::string name = s.checkRemovable(nameView, fullPath);
    for (auto it = s.held.begin(); it != s.held.end(); ++it) {
      if (it->name == name) {
        s.closeQuietly(it->lockFd);
        s.held.erase(it);
        break;
      }
    }
    HeldFile held;
    held.name = name;
    held.fullPath = fullPath;
    s.held.reserve(s.held.size() + 1);
    // The name can be given to another file only when its directory is
    // writable, and (in a sticky directory) when we own the file or the
    // directory.
    const std::string dir = directoryOf(name);
    if (s.fs.access(dir, W_OK | X_OK) != 0) raiseError(errorFor(errno, Action::Remove));
    struct stat info;
    if (s.fs.stat(name, &info) != 0) raiseError(errorFor(errno, Action::Remove));
    if (!S_ISREG(info.st_mode)) raiseError(kErrorAccessDenied);
    struct stat dirInfo;
    const uid_t me = ::geteuid();
    if (s.fs.stat(dir, &dirInfo) == 0 && (dirInfo.st_mode & S_ISVTX) != 0 && me != 0 &&
        info.st_uid != me && dirInfo.st_uid != me)
      raiseError(kErrorAccessDenied);
    held.mode = info.st_mode & 07777;
    held.owner = info.st_uid;
    held.group = info.st_gid;
    held.lockFd = s.lockForRemoval(name, info);
    s.held.push_back(std::move(held));  // room was made above
  });
}

void QuestionFiles::openReplacement(std::string_view nameView, int number) {
  withMemory([&] {
    State& s = *state_;
    auto file = s.checkOpening(nameView, number);
    const std::string name = systemFileName(nameView);
    const auto [dir, base] = splitName(name);
    const HeldFile* held = nullptr;
    for (const HeldFile& h : s.held)
      if (h.name == name) held = &h;
    if (held) {
      file->fullPath = held->fullPath;
    } else {
      file->fullPath = s.resolve(dir.empty() ? std::string(".") : dir, Action::Create);
      if (file->fullPath.back() != '/') file->fullPath += '/';
      file->fullPath += base;
    }
    file->append = true;
    file->replacement = true;
    file->target = name;
    int created = -1;
    for (int attempt = 0; created < 0; ++attempt) {
      file->temporary = dir + "." + base + ".quorle-" + randomSuffix();
      created = s.open(file->temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
      if (created < 0 && (errno != EEXIST || attempt + 1 == kNameAttempts))
        raiseError(errorFor(errno, Action::Create));
    }
    Pending fd(s.fs, created, file->temporary);
    // The new file keeps the old one's owner (where we may give it) and
    // permissions; a new name gets those of any new file.
    if (held) {
      if (s.fs.fchown(fd.fd(), held->owner, held->group) != 0) { /* not ours to give */ }
      if (s.fs.fchmod(fd.fd(), held->mode) != 0) { /* the file system keeps none */ }
    } else {
      if (s.fs.fchmod(fd.fd(), 0666 & ~currentUmask()) != 0) { /* as above */ }
    }
    if (s.flock(fd.fd(), LOCK_EX | LOCK_NB) != 0) { /* a new name nobody else knows */ }
    file->fd = fd.release();
    s.registerFile(number, std::move(file));
  });
}

void QuestionFiles::closeAndReplace() {
  State& s = *state_;
  FileSystem& fs = s.fs;
  std::vector<OpenFile*> replacements;
  for (auto& file : s.files) {
    if (!file) continue;
    if (file->replacement) {
      replacements.push_back(file.get());
    } else {
      if (file->append) s.writeAll(file->fd, &kEndMarker, 1, file->position);
      s.closeQuietly(file->fd);
      file.reset();
    }
  }
  auto fail = [&](int error) {
    s.discardReplacements();
    raiseError(error);
  };

  // The end markers, and every new file on disk before any name changes.
  for (OpenFile* file : replacements)
    if (int error = s.writeAll(file->fd, &kEndMarker, 1, file->position)) fail(error);
  for (OpenFile* file : replacements)
    if (s.fsync(file->fd) != 0) fail(errorFor(errno, Action::Write));

  // The renames, ".Q" (file 1) last.
  struct Swap {
    OpenFile* file;
    // Where the old file is once the new one has its name (empty when the
    // name was free).
    std::string oldAt;
    bool done = false;
    // Without swapping, on the way: the old file has a second name
    // (Linked), or has been moved aside (MovedAside), under oldAt.
    enum class Stage { None, Linked, MovedAside } stage = Stage::None;
  };
  std::vector<Swap> swaps;
  swaps.reserve(replacements.size());
  for (OpenFile* file : replacements)
    if (file != s.files[1].get()) swaps.push_back(Swap{file, std::string()});
  if (s.files[1] && s.files[1]->replacement) swaps.push_back(Swap{s.files[1].get(), {}});

  // Undoes the half-made steps of a name that did not get its new file.
  auto undoStage = [&](Swap& swap) {
    if (swap.stage == Swap::Stage::Linked) fs.unlink(swap.oldAt);
    if (swap.stage == Swap::Stage::MovedAside) fs.rename(swap.oldAt, swap.file->target);
    swap.stage = Swap::Stage::None;
    swap.oldAt.clear();
  };

  // One name: 0, or the error number. Once the new file has the name, its
  // temporary name is forgotten: it may hold the old file now, which
  // nothing but a roll-back or the final clean-up touches.
  auto replaceOne = [&](Swap& swap) -> int {
    OpenFile& file = *swap.file;
    if (fs.exchange(file.temporary, file.target) == 0) {
      swap.oldAt = file.temporary;
      return 0;
    }
    const int err = errno;
    if (err == ENOENT) {
      // The old file went meanwhile: the new one takes the free name.
      if (fs.rename(file.temporary, file.target) != 0) return errorFor(errno, Action::Create);
      return 0;
    }
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP && err != ENOTSUP)
      return errorFor(err, Action::Create);
    // No swapping here: the old file gets a second name first.
    int linkErr = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string backup = file.temporary + ".old" + randomSuffix();
      if (fs.link(file.target, backup) == 0) {
        swap.oldAt = std::move(backup);
        swap.stage = Swap::Stage::Linked;
        break;
      }
      linkErr = errno;
      if (linkErr != EEXIST) break;
    }
    if (swap.stage == Swap::Stage::None) {
      if (linkErr == ENOENT) {
        if (fs.rename(file.temporary, file.target) != 0) return errorFor(errno, Action::Create);
        return 0;
      }
      // No hard links either: the old file moves aside, then the new one in.
      std::string backup = file.temporary + ".old" + randomSuffix();
      if (fs.rename(file.target, backup) != 0) return errorFor(errno, Action::Create);
      swap.oldAt = std::move(backup);
      swap.stage = Swap::Stage::MovedAside;
    }
    if (fs.rename(file.temporary, file.target) != 0) {
      const int renameErr = errno;
      undoStage(swap);
      return errorFor(renameErr, Action::Create);
    }
    swap.stage = Swap::Stage::None;
    return 0;
  };

  // Puts every old file back under its name (a name that was free is freed
  // again); the new files that had no name yet stay for the discard.
  auto rollBack = [&] {
    for (auto it = swaps.rbegin(); it != swaps.rend(); ++it) {
      if (!it->done) {
        undoStage(*it);
        continue;
      }
      if (!it->oldAt.empty())
        fs.rename(it->oldAt, it->file->target);
      else
        fs.unlink(it->file->target);
      it->done = false;
    }
  };

  // Flushes each directory the names lie in: 0, or the error number.
  auto flushDirectories = [&]() -> int {
    std::vector<std::string> dirs;
    for (const Swap& swap : swaps) {
      std::string dir = directoryOf(swap.file->target);
      if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
    }
    int error = 0;
    for (const std::string& dir : dirs) {
      const int fd = s.open(dir, O_RDONLY | O_DIRECTORY, 0);
      if (fd < 0) {
        if (!error) error = errorFor(errno, Action::Write);
        continue;
      }
      // EINVAL: a file system that cannot flush a directory (nothing to do).
      if (s.fsync(fd) != 0 && errno != EINVAL && !error) error = errorFor(errno, Action::Write);
      s.closeQuietly(fd);
    }
    return error;
  };

  int error = 0;
  try {
    for (Swap& swap : swaps) {
      error = replaceOne(swap);
      if (error) break;
      swap.done = true;
      swap.file->temporary.clear();
    }
    if (!error) error = flushDirectories();
  } catch (...) {
    rollBack();
    flushDirectories();
    s.discardReplacements();
    throw;
  }
  if (error) {
    rollBack();
    flushDirectories();
    fail(error);
  }

  // Done: the old files go, the new ones are closed (their locks with them).
  for (Swap& swap : swaps)
    if (!swap.oldAt.empty()) fs.unlink(swap.oldAt);
  for (auto& file : s.files) {
    if (!file) continue;
    s.closeQuietly(file->fd);
    file.reset();
  }
  s.releaseHeld();
}

void QuestionFiles::abandonReplacements() noexcept { state_->discardReplacements(); }

}  // namespace quorle
