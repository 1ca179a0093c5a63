/* A program linked against the installed VEKAPI, as pkg-config or
 * find_package(vekapi) give it: a padded text, a NIF letter and the
 * library's version. Prints "[abc  ] Z 1.0.0" for version 1.0.0. */
#include <stdio.h>
#include <string.h>
#include <vekapi.h>

static BSTR make(const char* text) { return SysAllocStringByteLen(text, (UINT)strlen(text)); }

int main(void) {
  BSTR abc = make("abc");
  BSTR number = make("12345678");
  BSTR padded = VEKPadR(abc, 5);
  BSTR letter = VEKLetraNIF(number);
  printf("[%.*s] %.*s %s\n", (int)SysStringByteLen(padded), (const char*)padded,
         (int)SysStringByteLen(letter), (const char*)letter, VEKAPI_VERSION);
  SysFreeString(abc);
  SysFreeString(number);
  SysFreeString(padded);
  SysFreeString(letter);
  return 0;
}
