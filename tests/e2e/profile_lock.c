/* Holds a profile's writer lock, as another writer of it would:
 *   profile_lock FILE   opens FILE for writing, takes a write lock (fcntl,
 *                       per open file) on its first byte, prints "held" once
 *                       it has it, and keeps it until killed. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: profile_lock FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDWR | O_CLOEXEC);
  struct flock range = {0};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_len = 1;
  if (fd < 0 || fcntl(fd, F_OFD_SETLKW, &range) != 0) {
    perror(argv[1]);
    return 1;
  }
  printf("held\n");
  fflush(stdout);
  for (;;) pause();
}
