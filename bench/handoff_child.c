/* The second floor for the ping benchmark: the least a helper built like ours can do.
 * A reader thread reads standard input and hands the lines of each read to the main
 * thread through a locked queue, waking it the way an Asio main loop is woken by work
 * posted from another thread: the main thread sleeps in epoll_wait on an eventfd that
 * is always readable, and the poster re-arms it (EPOLL_CTL_MOD, edge-triggered) only
 * when the main thread is asleep. The main thread writes each block back in one write
 * and parses nothing. */
#define _GNU_SOURCE /* memrchr */
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

struct block {
  struct block* next;
  size_t size;
  char bytes[];
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static struct block* first;
static struct block** last = &first;
static int asleep; /* the main thread waits in epoll_wait, or is about to */
static int ended;
static int poller;
static int wake;

static void rearm(void) {
  struct epoll_event event = {.events = EPOLLIN | EPOLLET};
  epoll_ctl(poller, EPOLL_CTL_MOD, wake, &event);
}

static void post(struct block* block, int end) {
  pthread_mutex_lock(&lock);
  if (block != NULL) {
    *last = block;
    last = &block->next;
  }
  ended = ended || end;
  int wakeUp = asleep;
  asleep = 0;
  pthread_mutex_unlock(&lock);
  if (wakeUp) rearm();
}

static void* reader(void* unused) {
  (void)unused;
  static char buffer[16384];
  size_t held = 0; /* bytes of an unfinished line at the start of the buffer */
  for (;;) {
    ssize_t count = read(0, buffer + held, sizeof buffer - held);
    if (count <= 0) break;
    size_t end = held + (size_t)count;
    char* newline = memrchr(buffer, '\n', end);
    size_t whole = newline == NULL ? 0 : (size_t)(newline - buffer) + 1;
    if (whole > 0) {
      struct block* block = malloc(sizeof *block + whole);
      if (block == NULL) break;
      block->next = NULL;
      block->size = whole;
      memcpy(block->bytes, buffer, whole);
      post(block, 0);
    }
    held = end - whole;
    if (held == sizeof buffer) held = 0; /* a line longer than the buffer: drop it */
    memmove(buffer, buffer + whole, held);
  }
  post(NULL, 1);
  return NULL;
}

int main(void) {
  poller = epoll_create1(EPOLL_CLOEXEC);
  wake = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK); /* readable for ever; only re-armed */
  struct epoll_event event = {.events = EPOLLIN | EPOLLET};
  if (poller < 0 || wake < 0 || epoll_ctl(poller, EPOLL_CTL_ADD, wake, &event) != 0) return 1;
  pthread_t thread;
  if (pthread_create(&thread, NULL, reader, NULL) != 0) return 1;
  for (;;) {
    pthread_mutex_lock(&lock);
    struct block* taken = first;
    first = NULL;
    last = &first;
    int done = ended;
    if (taken == NULL && !done) asleep = 1;
    pthread_mutex_unlock(&lock);
    if (taken == NULL) {
      if (done) return 0;
      struct epoll_event ready;
      epoll_wait(poller, &ready, 1, -1);
      continue;
    }
    while (taken != NULL) {
      struct block* next = taken->next;
      if (write(1, taken->bytes, taken->size) != (ssize_t)taken->size) return 0;
      free(taken);
      taken = next;
    }
  }
}
