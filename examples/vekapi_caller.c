/* A program linked against the installed VEKAPI: a padded text, a NIF
 * control letter and the library's version. Prints "[abc  ] Z 1.0.0" for
 * version 1.0.0.
 *
 *   cc -o vekapi_caller vekapi_caller.c $(pkg-config --cflags --libs vekapi)
 *
 * or with CMake and find_package(vekapi): cmake/CMakeLists.txt. */
#include <stdio.h>
#include <string.h>
#include <vekapi.h>

static BSTR make(const char* text) { return VEKAllocStringByteLen(text, (uint32_t)strlen(text)); }

int main(void) {
  BSTR abc = make("abc");
  BSTR number = make("12345678");
  BSTR padded = VEKPadR(abc, 5);
  BSTR letter = VEKLetraNIF(number);
  printf("[%.*s] %.*s %s\n", (int)VEKStringByteLen(padded), (const char*)padded,
         (int)VEKStringByteLen(letter), (const char*)letter, VEKAPI_VERSION);
  VEKFreeString(abc);
  VEKFreeString(number);
  VEKFreeString(padded);
  VEKFreeString(letter);
  return 0;
}
