/* Loaded into tmux by the terminal tests (LD_PRELOAD) to make it a terminal
 * that draws East Asian ambiguous-width characters two columns wide, as
 * terminals set up for CJK text do: every character that the C library
 * gives one column, beyond Latin-1 and other than the half-width katakana,
 * takes two. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <wchar.h>

int wcwidth(wchar_t c) {
  static int (*next)(wchar_t);
  if (!next) next = (int (*)(wchar_t))dlsym(RTLD_NEXT, "wcwidth");
  int w = next(c);
  if (w == 1 && c > 0xFF && !(c >= 0xFF61 && c <= 0xFF9F)) return 2;
  return w;
}
