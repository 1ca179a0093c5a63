// Unpredictable numbers for the names of new files, so that writers in other
// processes rarely try the same name first.
#ifndef WINCOMPAT_RANDOM_NUMBER_H
#define WINCOMPAT_RANDOM_NUMBER_H

#include <cstdint>

namespace wincompat {

// From the kernel's random source; from the clock and the process id when
// that source cannot answer at once.
uint32_t RandomNumber();

}  // namespace wincompat

#endif
