/* Other clients the saver meets on a desktop, for the X11 end-to-end tests:
 *   x_clients popup WxH+X+Y RRGGBB  an override-redirect window of that
 *                                   colour (a notification, a menu) mapped
 *                                   over everything; prints "mapped", raises
 *                                   itself once more after 300 ms and prints
 *                                   "raised", then keeps it until killed
 *   x_clients hold pointer|keyboard holds only the pointer (a drag, a remote
 *                                   viewer) or only the keyboard; prints
 *                                   "held" once it does, keeps it until killed */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void hold(Display* display) {
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x_clients: no display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  if (argc == 4 && strcmp(argv[1], "popup") == 0) {
    unsigned width = 0, height = 0;
    int x = 0, y = 0;
    if (sscanf(argv[2], "%ux%u+%d+%d", &width, &height, &x, &y) != 4 || width == 0 ||
        height == 0) {
      fprintf(stderr, "x_clients: popup WxH+X+Y RRGGBB\n");
      return 2;
    }
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = strtoul(argv[3], NULL, 16);
    Window window = XCreateWindow(display, root, x, y, width, height, 0, CopyFromParent,
                                  InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                  &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    puts("mapped");
    fflush(stdout);
    usleep(300000);
    XRaiseWindow(display, window);
    XSync(display, False);
    puts("raised");
    fflush(stdout);
    hold(display);
  } else if (argc == 3 && strcmp(argv[1], "hold") == 0) {
    const int pointer = strcmp(argv[2], "pointer") == 0;
    int held = 0;
    /* A client that held it a moment ago may not be gone yet: 2 s. */
    for (int attempt = 0; attempt < 100 && !held; ++attempt) {
      if (attempt > 0) usleep(20000);
      held = pointer ? XGrabPointer(display, root, False, ButtonPressMask | PointerMotionMask,
                                    GrabModeAsync, GrabModeAsync, None, None,
                                    CurrentTime) == GrabSuccess
                     : XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime) == GrabSuccess;
    }
    if (!held) {
      fprintf(stderr, "x_clients: the %s is held already\n", argv[2]);
      return 1;
    }
    XSync(display, False);
    puts("held");
    fflush(stdout);
    hold(display);
  }
  fprintf(stderr, "usage: x_clients popup WxH+X+Y RRGGBB | hold pointer|keyboard\n");
  return 2;
}
