#pragma once
// Every error number the program raises, in one place. The report shows the
// number; the message library and the help topics are keyed by it.

namespace quorle {

inline constexpr int kErrorIllegalCall = 5;        // an argument out of range, a bad file option
inline constexpr int kErrorOverflow = 6;           // a number too large for where it goes
inline constexpr int kErrorOutOfMemory = 7;
inline constexpr int kErrorSubscript = 9;          // a table index outside 0 to h
inline constexpr int kErrorAlreadyExists = 10;     // a table created twice
inline constexpr int kErrorStringTooLong = 15;     // more than 32767 bytes
inline constexpr int kErrorOtherRefusal = 27;      // a file-system refusal of no other kind
inline constexpr int kErrorBadFileNumber = 50;
inline constexpr int kErrorBadFileMode = 51;
inline constexpr int kErrorAlreadyOpen = 52;
inline constexpr int kErrorDeviceIo = 53;
inline constexpr int kErrorPastEnd = 54;
inline constexpr int kErrorBadFileName = 55;
inline constexpr int kErrorNotOpen = 57;
inline constexpr int kErrorNotFound = 63;
inline constexpr int kErrorNoDirectoryEntry = 65;
inline constexpr int kErrorTooManyFiles = 66;
inline constexpr int kErrorDiskFull = 67;
inline constexpr int kErrorMediumUnknown = 71;
inline constexpr int kErrorNotReady = 72;
inline constexpr int kErrorWriteProtected = 73;
inline constexpr int kErrorAccessDenied = 75;
inline constexpr int kErrorStringSpaceFull = 82;
inline constexpr int kErrorPrintItemMemory = 89;
inline constexpr int kErrorNoConsole = 1000;       // the console window no longer exists

}  // namespace quorle
