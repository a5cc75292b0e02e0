// A reader that locks a set's files as other programs do, and keeps them
// locked until its standard input ends:
//
//   lock_reader MODE FILE...
//
// MODE: "posix", a classic whole-file read lock (fcntl F_SETLK), as backup
// and sync programs take; "flock", flock LOCK_SH; "bytes", shared locks of
// open file descriptions on the bytes quorle locks (2^62 and the two after
// it); "hold", an exclusive lock of an open file description on the first
// of those bytes, as a quorle holds a set (the file opened for reading and
// writing: only its owner's own files). Each file is opened for reading
// only but for "hold". Writes "ready" once every lock is taken; exits 1 when
// one could not be.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string_view mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    const int fd = ::open(argv[i], (mode == "hold" ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return 1;
    int taken = -1;
    if (mode == "flock") {
      taken = ::flock(fd, LOCK_SH | LOCK_NB);
    } else {
      struct flock lock {};
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      if (mode == "posix") {
        taken = ::fcntl(fd, F_SETLK, &lock);  // from 0 to the end, however far
      } else {
        lock.l_type = mode == "hold" ? F_WRLCK : F_RDLCK;
        lock.l_start = off_t{1} << 62;
        lock.l_len = mode == "hold" ? 1 : 3;
        taken = ::fcntl(fd, F_OFD_SETLK, &lock);
      }
    }
    if (taken != 0) return 1;
  }
  if (std::fputs("ready\n", stdout) < 0 || std::fflush(stdout) != 0) return 1;
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  return 0;
}
