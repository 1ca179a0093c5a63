/* Holds a lock on a profile, as another of its writers, or a reader, would:
 *   profile_lock FILE         opens FILE for writing and takes the writers'
 *                             lock: a write lock (fcntl, per open file) on
 *                             its first byte
 *   profile_lock --read FILE  opens FILE for reading only and takes a read
 *                             lock on all of it, as any reader may
 * Prints "held" once it has the lock, and keeps it until killed. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const int reading = argc == 3 && strcmp(argv[1], "--read") == 0;
  if (argc != 2 && !reading) {
    fprintf(stderr, "usage: profile_lock [--read] FILE\n");
    return 2;
  }
  const char* file = argv[argc - 1];
  const int fd = open(file, (reading ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  struct flock range = {0};
  range.l_type = reading ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_len = reading ? 0 : 1;
  if (fd < 0 || fcntl(fd, F_OFD_SETLKW, &range) != 0) {
    perror(file);
    return 1;
  }
  printf("held\n");
  fflush(stdout);
  for (;;) pause();
}
