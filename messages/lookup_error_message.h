#pragma once
// The one entry point of libquorle-messages.so. quorle loads the library by
// its full path while it reports a failure and finds this function by name.
//
// handle: the library's own handle (as dlopen gave it; not used here).
// number: the error number.
// buffer, size: where the text goes. At most min(size - 1, 125) bytes of CP932
// are written, always followed by a terminating NUL, and never a double-byte
// character cut in half.
// Returns non-zero when the buffer holds a message, 0 when there is none for
// the number (or no buffer); the buffer then holds the empty string when
// size > 0.

#include <cstddef>

extern "C" int lookupErrorMessage(void* handle, int number, char* buffer, std::size_t size);

// The same for a failure with a cause (the program's FailureCause value, 0
// for none) and a subject (the file or name it concerns, CP932 as typed,
// subjectSize bytes, not terminated; may be null when subjectSize is 0). The
// message names the subject where a text for it exists, shortened with "…"
// where it would not fit, and says why where the cause has a text; else it
// is the number's own message.
extern "C" int lookupErrorMessageAbout(void* handle, int number, int cause, const char* subject,
                                       std::size_t subjectSize, char* buffer, std::size_t size);
