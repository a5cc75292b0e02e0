/* The floor of a tool's start over a question set: a small C program that
 * reads the set's eight files (NAME.Q, NAME.S1 to NAME.S5, NAME.A, NAME.NO),
 * each opened, read whole and closed, and counts their lines, as
 * bench/tools_start.sh runs it beside `quorle check`. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv) {
  static const char *const extensions[] = {".Q", ".S1", ".S2", ".S3", ".S4", ".S5", ".A", ".NO"};
  static char buffer[65536];
  char name[4096];
  unsigned long lines = 0;
  if (argc != 2) {
    fprintf(stderr, "usage: read_set NAME\n");
    return 2;
  }
  for (int i = 0; i < 8; i++) {
    snprintf(name, sizeof name, "%s%s", argv[1], extensions[i]);
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      perror(name);
      return 1;
    }
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
      for (ssize_t k = 0; k < n; k++) lines += buffer[k] == '\n';
    close(fd);
  }
  printf("%lu\n", lines);
  return 0;
}
