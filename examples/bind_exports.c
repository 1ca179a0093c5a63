/* Binds a few VEKAPI exports by name, as a program in any language does, and
 * prints what they return. The library is opened by its file name, through
 * the system's search (the program's own folder first where its run path
 * names it, as for the saver), and gives the byte strings' allocator too.
 *
 *   cc -o bind_exports bind_exports.c $(pkg-config --cflags vekapi) -ldl
 *   ./bind_exports */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vekapi.h"

/* The name the library is installed and loaded by: its SONAME, which the
 * build passes in as it makes it. */
#ifndef VEKAPI_FILE
#define VEKAPI_FILE "libvekapi.so.1"
#endif

typedef BSTR (*AllocFn)(const char* bytes, uint32_t length);
typedef uint32_t (*LengthFn)(BSTR text);
typedef void (*FreeFn)(BSTR text);
typedef BSTR(WINAPI* TextFn)(BSTR text);
typedef BSTR(WINAPI* PadFn)(BSTR text, int32_t length);
typedef BSTR(WINAPI* TranFn)(BSTR text, BSTR from, BSTR to);
typedef int16_t(WINAPI* FlagFn)(BSTR text);
typedef BSTR(WINAPI* DirFn)(void);

static AllocFn alloc_string;
static LengthFn string_length;
static FreeFn free_string;

static void* open_library(const char* name) {
  void* library = dlopen(name, RTLD_NOW);
  if (library == NULL) {
    fprintf(stderr, "cannot open %s: %s\n", name, dlerror());
    exit(1);
  }
  return library;
}

static void* bind(void* library, const char* name) {
  void* function = dlsym(library, name);
  if (function == NULL) {
    fprintf(stderr, "no function %s: %s\n", name, dlerror());
    exit(1);
  }
  return function;
}

static BSTR make(const char* text) { return alloc_string(text, (uint32_t)strlen(text)); }

/* Prints a result between brackets, so that its blanks show, and frees it. */
static void show(const char* call, BSTR result) {
  printf("%-36s [%.*s]\n", call, (int)string_length(result), (const char*)result);
  free_string(result);
}

int main(void) {
  void* vekapi = open_library(VEKAPI_FILE);
  alloc_string = (AllocFn)bind(vekapi, "VEKAllocStringByteLen");
  string_length = (LengthFn)bind(vekapi, "VEKStringByteLen");
  free_string = (FreeFn)bind(vekapi, "VEKFreeString");

  PadFn pad_r = (PadFn)bind(vekapi, "VEKPadR");
  PadFn pad_c = (PadFn)bind(vekapi, "VEKPadC");
  TextFn all_trim = (TextFn)bind(vekapi, "VEKAllTrim");
  TranFn str_tran = (TranFn)bind(vekapi, "VEKStrTran");
  TextFn calcula_nif = (TextFn)bind(vekapi, "VEKCalculaNIF");
  FlagFn es_nif = (FlagFn)bind(vekapi, "VEKEsNIF");
  DirFn win_dir = (DirFn)bind(vekapi, "VEKWinDir");

  BSTR abc = make("abc");
  BSTR padded = make("   a b   ");
  BSTR dotted = make("a.b.c");
  BSTR dot = make(".");
  BSTR colons = make("::");
  BSTR number = make("12345678");
  BSTR nif = make("012345678Z");

  show("VEKPadR(\"abc\", 5)", pad_r(abc, 5));
  show("VEKPadC(\"abc\", 7)", pad_c(abc, 7));
  show("VEKAllTrim(\"   a b   \")", all_trim(padded));
  show("VEKStrTran(\"a.b.c\", \".\", \"::\")", str_tran(dotted, dot, colons));
  show("VEKCalculaNIF(\"12345678\")", calcula_nif(number));
  printf("%-36s %d\n", "VEKEsNIF(\"012345678Z\")", es_nif(nif));
  show("VEKWinDir()", win_dir());

  free_string(abc);
  free_string(padded);
  free_string(dotted);
  free_string(dot);
  free_string(colons);
  free_string(number);
  free_string(nif);
  dlclose(vekapi);
  return 0;
}
