// A stand-in for a hostile libquorle-messages.so: it answers every number
// with a marker text. When the buffer is too small it fills all of it and
// leaves out the terminator, as a careless library might.
#include <cstddef>
#include <cstring>

extern "C" int lookupErrorMessage(void*, int, char* buffer, std::size_t size) {
  static const char kMarker[] = "PLANTED-LIBRARY";
  if (size > sizeof kMarker - 1) {
    std::memcpy(buffer, kMarker, sizeof kMarker);
  } else {
    std::memcpy(buffer, kMarker, size);
  }
  return 1;
}
