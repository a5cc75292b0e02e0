#include "store/file_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "runtime/error_numbers.h"
#include "store/file_calls.h"
#include "store/file_system.h"

namespace quorle {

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
// ¹ 55 when the directory part of the name does not exist (see
//   openErrorNumberFor).
// ² ENOSPC and EDQUOT only; EMLINK cannot come from a write.
// Reading is refused with 53 whatever the reason.
int errorNumberFor(int err, FileAction action) {
  switch (err) {
    case ENOENT:
      return action == FileAction::Open     ? kErrorNotFound
             : action == FileAction::Create ? kErrorBadFileName
             : action == FileAction::Write  ? kErrorDeviceIo
                                            : kErrorNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return action == FileAction::Write ? kErrorDeviceIo : kErrorBadFileName;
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
  if (action == FileAction::Remove) return kErrorAccessDenied;
  const bool write = action == FileAction::Write;
  switch (err) {
    case EROFS:
      return kErrorWriteProtected;
    case ENOSPC:
    case EDQUOT:
      return write ? kErrorDiskFull : kErrorNoDirectoryEntry;
    case EMLINK:
      return write ? kErrorDeviceIo : kErrorNoDirectoryEntry;
    case EFBIG:
      return write ? kErrorDiskFull : kErrorOtherRefusal;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return write ? kErrorDeviceIo : kErrorNotReady;
    case EMEDIUMTYPE:
      return write ? kErrorDeviceIo : kErrorMediumUnknown;
    default:
      return write ? kErrorDeviceIo : kErrorOtherRefusal;
  }
}

int openErrorNumberFor(FileSystem& fs, int err, const std::string& name, FileAction action) {
  if (err == ENOENT && action == FileAction::Open) {
    struct stat info;
    if (fs.stat(directoryOf(name), &info) != 0 || !S_ISDIR(info.st_mode)) return kErrorBadFileName;
  }
  return errorNumberFor(err, action);
}

bool locksUnsupported(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS || err == EINVAL;
}

bool swappingUnsupported(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
}

}  // namespace quorle
