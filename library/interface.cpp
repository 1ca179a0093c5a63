// The library's attachment to a process. It keeps nothing per thread, so it
// asks for no notice of threads starting and ending.
#include "byte_string.h"

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
#endif
