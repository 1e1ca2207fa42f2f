/* The floor for the ping benchmark: answers each line on standard input with one
 * write of that line to standard output, and does nothing else. */
#include <string.h>
#include <unistd.h>

int main(void) {
  static char buffer[1 << 17];
  size_t held = 0; /* bytes of an unfinished line at the start of the buffer */
  for (;;) {
    ssize_t count = read(0, buffer + held, sizeof buffer - held);
    if (count <= 0) return 0;
    size_t end = held + (size_t)count;
    size_t start = 0;
    for (;;) {
      char* newline = memchr(buffer + start, '\n', end - start);
      if (newline == NULL) break;
      size_t length = (size_t)(newline - (buffer + start)) + 1;
      if (write(1, buffer + start, length) != (ssize_t)length) return 0;
      start += length;
    }
    held = end - start;
    if (held == sizeof buffer) held = 0; /* a line longer than the buffer: drop it */
    memmove(buffer, buffer + start, held);
  }
}
