// The saver's entry point: start-up with the backends the program is built
// with, the one to use chosen as it runs (backends.h).
#include "startup.h"
#include "backends.h"

int main(int argc, char** argv) {
  return RunProgram(argc, argv, {&MakeProgramBackend});
}
