/*
 * Fills a 32-bit number from getrandom without blocking; an error or a short result falls through
 * to a mix of clock and process id.
 */
#include "random_number.h"

#include <sys/random.h>
#include <unistd.h>

#include <ctime>

namespace wincompat {

uint32_t RandomNumber() {
  uint32_t number;
  if (::getrandom(&number, sizeof number, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof number)) {
    return number;
  }
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(now.tv_sec) ^
         (static_cast<uint32_t>(::getpid()) << 16);
}

}  // namespace wincompat
