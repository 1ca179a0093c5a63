/* Asks the X server what the end-to-end tests cannot see in a screenshot.
 *   x_probe cursor          prints "hidden" when the pointer's image is fully
 *                           transparent, "visible" otherwise
 *   x_probe root RRGGBB     paints the root window (the "desktop") in a colour
 *   x_probe grabbed         prints "grabbed" when another client holds the
 *                           keyboard and the pointer, "free" otherwise
 *   x_probe maximize WINDOW asks the window manager to maximise the window,
 *                           as a pager or a key binding does (_NET_WM_STATE) */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
    fprintf(stderr, "usage: x_probe cursor | root RRGGBB | grabbed | maximize WINDOW\n");
    return 2;
  }
  XCloseDisplay(display);
  return 0;
}
