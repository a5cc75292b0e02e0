// A shared library that loads fine but has no lookupErrorMessage.
#include <cstddef>

extern "C" int lookupSomethingElse(void*, int, char*, std::size_t) { return 0; }
