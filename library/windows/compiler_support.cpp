// GCC may emit calls to these four even in code that never names them (a
// struct copy, a loop that fills or copies bytes), and requires them of a
// freestanding environment. The DLLs link no C runtime, so they are here;
// the .def files keep them out of the export tables.
#include <stddef.h>

extern "C" {

void *memcpy(void *destination, const void *source, size_t count) {
  auto *to = static_cast<unsigned char *>(destination);
  auto *from = static_cast<const unsigned char *>(source);
  while (count-- != 0) {
    *to++ = *from++;
  }
  return destination;
}

void *memmove(void *destination, const void *source, size_t count) {
  auto *to = static_cast<unsigned char *>(destination);
  auto *from = static_cast<const unsigned char *>(source);
  if (to < from) {
    while (count-- != 0) {
      *to++ = *from++;
    }
  } else {
    while (count-- != 0) {
      to[count] = from[count];
    }
  }
  return destination;
}

void *memset(void *destination, int value, size_t count) {
  auto *to = static_cast<unsigned char *>(destination);
  while (count-- != 0) {
    *to++ = static_cast<unsigned char>(value);
  }
  return destination;
}

int memcmp(const void *left, const void *right, size_t count) {
  auto *a = static_cast<const unsigned char *>(left);
  auto *b = static_cast<const unsigned char *>(right);
  for (; count != 0; --count, ++a, ++b) {
    if (*a != *b) {
      return *a < *b ? -1 : 1;
    }
  }
  return 0;
}

}
