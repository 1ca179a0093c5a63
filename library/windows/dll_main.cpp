// The entry point of VEKAPI.DLL and vekdes.dll, the libraries' attachment to
// a process. With no C runtime linked there is no startup code: the loader
// calls this directly.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  // Nothing is kept per thread, so thread notices would only cost every
  // thread start and end a call into the DLL.
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
