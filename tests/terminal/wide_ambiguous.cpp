// Loaded into tmux by the terminal tests (LD_PRELOAD) to make it a terminal
// that draws East Asian ambiguous-width characters two columns wide, as
// terminals set up for CJK text do: every character the C library gives one
// column, beyond Latin-1 and other than the half-width katakana, takes two.

#include <dlfcn.h>

extern "C" int wcwidth(wchar_t c) noexcept {
  using Width = int (*)(wchar_t);
  static Width next = reinterpret_cast<Width>(dlsym(RTLD_NEXT, "wcwidth"));
  int w = next ? next(c) : 1;
  if (w == 1 && c > 0xFF && !(c >= 0xFF61 && c <= 0xFF9F)) return 2;
  return w;
}
