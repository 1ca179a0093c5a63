/* The pictures a Wayland client shows, for effects_bench.py: loaded into the
 * client with LD_PRELOAD, it counts the client's wl_surface.commit requests
 * in an 8-byte file that TEZ_BENCH_COMMITS names, which the bench reads while
 * the client runs. It costs the client one comparison per request.
 *
 * libwayland-client's marshalling functions all end in
 * wl_proxy_marshal_array_flags, through the library's own symbol table, so
 * that one function taken over sees every request. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

static _Atomic uint64_t* commits;

__attribute__((constructor)) static void OpenCount(void) {
  const char* path = getenv("TEZ_BENCH_COMMITS");
  if (path == NULL) return;
  const int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  if (ftruncate(fd, sizeof *commits) == 0) {
    void* shared = mmap(NULL, sizeof *commits, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (shared != MAP_FAILED) commits = shared;
  }
  close(fd);
}

typedef struct wl_proxy* Marshal(struct wl_proxy*, uint32_t, const struct wl_interface*, uint32_t,
                                 uint32_t, union wl_argument*);

struct wl_proxy* wl_proxy_marshal_array_flags(struct wl_proxy* proxy, uint32_t opcode,
                                              const struct wl_interface* interface,
                                              uint32_t version, uint32_t flags,
                                              union wl_argument* args) {
  static Marshal* next;
  if (next == NULL) next = (Marshal*)dlsym(RTLD_NEXT, "wl_proxy_marshal_array_flags");
  if (commits != NULL && opcode == WL_SURFACE_COMMIT &&
      strcmp(wl_proxy_get_class(proxy), wl_surface_interface.name) == 0) {
    atomic_fetch_add_explicit(commits, 1, memory_order_relaxed);
  }
  return next(proxy, opcode, interface, version, flags, args);
}
