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
