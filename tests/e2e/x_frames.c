/* Records the pictures a window presents, with the X damage extension, for
 * the end-to-end tests of the saver's animation:
 *   x_frames WINDOW SECONDS [W H N]
 * prints "MS X Y W H" for every rectangle of the window that changes, MS the
 * server's time in milliseconds (the first may be the whole window, which a
 * new damage object reports as it was), until the window is unmapped ("unmap MS")
 * or SECONDS have passed ("end MS"). With W H N, once N rectangles of W x H
 * have come in a row (an animation under way), it presses and releases a key
 * through XTest and prints "key MS", the server's time just after the press
 * reached it. */
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

/* The server's time now: a change to a property of our own window comes
 * back with the time the server made it. */
static unsigned long ServerTime(Display* display, Window clock) {
  XChangeProperty(display, clock, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  (const unsigned char*)"", 0);
  XEvent event;
  XWindowEvent(display, clock, PropertyChangeMask, &event);
  return event.xproperty.time;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 6) {
    fprintf(stderr, "usage: x_frames WINDOW SECONDS [W H N]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x_frames: no display\n");
    return 2;
  }
  const Window window = (Window)strtoul(argv[1], NULL, 0);
  const double seconds = atof(argv[2]);
  const int keyWidth = argc == 6 ? atoi(argv[3]) : 0;
  const int keyHeight = argc == 6 ? atoi(argv[4]) : 0;
  const int keyAfter = argc == 6 ? atoi(argv[5]) : 0;
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    fprintf(stderr, "x_frames: the server has no damage extension\n");
    return 2;
  }
  const Window clock = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, clock, PropertyChangeMask);
  XSelectInput(display, window, StructureNotifyMask);
  XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);

  const double deadline = Now() + seconds;
  int inARow = 0, pressed = 0;
  for (;;) {
    while (!XPending(display)) {
      const double left = deadline - Now();
      if (left <= 0) {
        printf("end %lu\n", ServerTime(display, clock));
        return 0;
      }
      struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, (int)(left * 1000) + 1);
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == damageEvent + XDamageNotify) {
      const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&event;
      printf("%lu %d %d %d %d\n", damage->timestamp, damage->area.x, damage->area.y,
             damage->area.width, damage->area.height);
      inARow = damage->area.width == keyWidth && damage->area.height == keyHeight ? inARow + 1 : 0;
      if (keyAfter > 0 && !pressed && inARow >= keyAfter) {
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
        printf("key %lu\n", ServerTime(display, clock));
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XFlush(display);
        pressed = 1;
      }
    } else if (event.type == UnmapNotify || event.type == DestroyNotify) {
      if (event.xany.window != window) continue;
      printf("unmap %lu\n", ServerTime(display, clock));
      return 0;
    }
    fflush(stdout);
  }
}
