// Entry point of the runtime-free DLLs. With no C runtime linked there is no
// startup code: the loader calls this directly, and nothing else runs at load
// time (the libraries have no static objects to construct).
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  // The libraries keep no per-thread state, so thread notices would only
  // cost every thread start and end a call into this DLL.
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
