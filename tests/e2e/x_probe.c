/* Asks the X server what the end-to-end tests cannot see in a screenshot.
 *   x_probe cursor          prints "hidden" when the pointer's image is fully
 *                           transparent, "visible" otherwise
 *   x_probe root RRGGBB     paints the root window (the "desktop") in a colour
 *   x_probe grabbed         prints "grabbed" when another client holds the
 *                           keyboard and the pointer, "free" otherwise
 * and plays the other clients the saver meets:
 *   x_probe window WxH+X+Y  a window of its own, as a screen-saver daemon makes
 *                           one for its saver: maps it (bypassing any window
 *                           manager), prints its id in hex, and keeps it until
 *                           killed
 *   x_probe destroy ID      destroys another client's window
 *   x_probe hold-grab       holds the keyboard and the pointer, as an open
 *                           menu or a locker does; prints "held" once it does
 *                           and keeps them until killed
 *   x_probe maximize WINDOW asks the window manager to maximise the window,
 *                           as a pager or a key binding does (_NET_WM_STATE) */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Until a signal ends the process, or the display does. */
static void hold(Display* display) {
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x_probe: no display\n");
    return 2;
  }
  if (argc >= 2 && strcmp(argv[1], "cursor") == 0) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == NULL) return 2;
    int visible = 0;
    for (int i = 0; i < image->width * image->height; ++i) {
      if ((image->pixels[i] >> 24) & 0xFF) visible = 1;
    }
    puts(visible ? "visible" : "hidden");
    XFree(image);
  } else if (argc >= 3 && strcmp(argv[1], "root") == 0) {
    const unsigned long rgb = strtoul(argv[2], NULL, 16);
    Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, rgb);
    XClearWindow(display, root);
    XFlush(display);
  } else if (argc >= 2 && strcmp(argv[1], "grabbed") == 0) {
    Window root = DefaultRootWindow(display);
    const int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync,
                                       CurrentTime);
    const int pointer = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None,
                                     None, CurrentTime);
    if (keyboard == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(display, CurrentTime);
    puts(keyboard == AlreadyGrabbed && pointer == AlreadyGrabbed ? "grabbed" : "free");
  } else if (argc >= 3 && strcmp(argv[1], "window") == 0) {
    unsigned width = 0, height = 0;
    int x = 0, y = 0;
    if (sscanf(argv[2], "%ux%u+%d+%d", &width, &height, &x, &y) < 2 || width == 0 || height == 0) {
      fprintf(stderr, "x_probe: window WxH+X+Y\n");
      return 2;
    }
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    printf("0x%lx\n", window);
    fflush(stdout);
    hold(display);
  } else if (argc >= 3 && strcmp(argv[1], "destroy") == 0) {
    XDestroyWindow(display, (Window)strtoul(argv[2], NULL, 0));
    XSync(display, False);
  } else if (argc >= 2 && strcmp(argv[1], "hold-grab") == 0) {
    Window root = DefaultRootWindow(display);
    /* A client that held them a moment ago may not be gone yet: 2 s. */
    int held = 0;
    for (int attempt = 0; attempt < 100 && !held; ++attempt) {
      if (attempt > 0) usleep(20000);
      held = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                 GrabSuccess &&
             XGrabPointer(display, root, False, ButtonPressMask | PointerMotionMask,
                          GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    }
    if (!held) {
      fprintf(stderr, "x_probe: the input is held already\n");
      return 1;
    }
    XSync(display, False);
    puts("held");
    fflush(stdout);
    hold(display);
  } else if (argc >= 3 && strcmp(argv[1], "maximize") == 0) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)strtoul(argv[2], NULL, 0);
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; /* add */
    event.xclient.data.l[1] = (long)XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    event.xclient.data.l[2] = (long)XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    event.xclient.data.l[3] = 1; /* from an application */
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
  } else {
    fprintf(stderr,
            "usage: x_probe cursor | root RRGGBB | grabbed | window WxH+X+Y | destroy ID | "
            "hold-grab | maximize WINDOW\n");
    return 2;
  }
  XCloseDisplay(display);
  return 0;
}
