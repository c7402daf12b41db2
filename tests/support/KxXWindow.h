#pragma once
// A program's top-level window on an X display, seen and driven from outside
// the program as a player would: the picture read back from the server, and
// pointer and key input injected through the XTest extension, so it arrives
// through the same server queue as a real mouse and keyboard.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// A picture read from the window: 0xRRGGBB, rows from the top.
struct KxXPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  bool empty() const { return rgb.empty(); }
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return rgb[size_t(y) * size_t(width) + size_t(x)];
  }
};

class KxXWindow {
 public:
  ~KxXWindow() { close(); }

  // Connects to the display (DISPLAY when null); false when it cannot.
  bool open(const char* display = nullptr) {
    close();
    mpDisplay = XOpenDisplay(display);
    if (!mpDisplay) return false;
    // A window that goes away between two requests is an answer, not the end
    // of the test process (Xlib's default handler exits).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(mpDisplay, &event, &error, &major, &minor)) {
      close();
      return false;
    }
    mRoot = DefaultRootWindow(mpDisplay);
    return true;
  }

  void close() {
    if (mpDisplay) XCloseDisplay(mpDisplay);
    mpDisplay = nullptr;
    mWindow = 0;
  }

  // Looks once for a viewable top-level window owned by process `pid`
  // (_NET_WM_PID) or, failing that, titled `title` (_NET_WM_NAME or WM_NAME,
  // searched one level below the top, where a window manager's frame puts it).
  bool find(long pid, const std::string& title) {
    mWindow = 0;
    Window match = 0;
    search(mRoot, pid, title, 0, &match);
    mWindow = match;
    return mWindow != 0;
  }
  bool found() const { return mWindow != 0; }
  Window id() const { return mWindow; }

  // The window's size in pixels; false when it is gone.
  bool size(int* width, int* height) const { return sizeOf(mWindow, width, height); }
  bool sizeOf(Window window, int* width, int* height) const {
    XWindowAttributes a;
    if (!mpDisplay || !window || !XGetWindowAttributes(mpDisplay, window, &a)) return false;
    *width = a.width;
    *height = a.height;
    return true;
  }

  // Another viewable top-level window (a dialog the program opened over
  // its own); 0 when there is none.
  Window other() const {
    Window root, up, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!mpDisplay || !XQueryTree(mpDisplay, mRoot, &root, &up, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i)
      if (children[i] != mWindow && viewable(children[i])) found = children[i];
    if (children) XFree(children);
    return found;
  }

  // What the server shows of the window now (or of another one).
  KxXPicture grab() const { return grab(mWindow); }
  KxXPicture grab(Window window) const {
    KxXPicture p;
    int w = 0, h = 0;
    if (!sizeOf(window, &w, &h) || w <= 0 || h <= 0) return p;
    XImage* image = XGetImage(mpDisplay, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return p;
    p.width = w;
    p.height = h;
    p.rgb.resize(size_t(w) * size_t(h));
    const unsigned long rm = image->red_mask, gm = image->green_mask, bm = image->blue_mask;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned long v = XGetPixel(image, x, y);
        p.rgb[size_t(y) * size_t(w) + size_t(x)] =
            uint32_t(channel(v, rm)) << 16 | uint32_t(channel(v, gm)) << 8 | uint32_t(channel(v, bm));
      }
    XDestroyImage(image);
    return p;
  }

  // The pointer to a point of the window (pixels from its top left).
  void moveTo(int x, int y) { moveTo(mWindow, x, y); }
  void moveTo(Window window, int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(mpDisplay, window, mRoot, x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(mpDisplay, DefaultScreen(mpDisplay), rx, ry, CurrentTime);
    XSync(mpDisplay, False);
  }
  void button(bool down) {
    XTestFakeButtonEvent(mpDisplay, 1, down ? True : False, CurrentTime);
    XSync(mpDisplay, False);
  }
  // A quick click: press and release back to back, nothing between them.
  void click(int x, int y) {
    moveTo(x, y);
    XTestFakeButtonEvent(mpDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(mpDisplay, 1, False, CurrentTime);
    XSync(mpDisplay, False);
  }
  void click(Window window, int x, int y) {
    moveTo(window, x, y);
    XTestFakeButtonEvent(mpDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(mpDisplay, 1, False, CurrentTime);
    XSync(mpDisplay, False);
  }
  // A long press: held by the wall clock before the release.
  void press(int x, int y, int holdMs) {
    moveTo(x, y);
    button(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    button(false);
  }
  // A key (an X keysym such as XK_Return) tapped, or held for holdMs.
  void key(KeySym sym, int holdMs = 0) {
    const KeyCode code = XKeysymToKeycode(mpDisplay, sym);
    if (!code) return;
    XTestFakeKeyEvent(mpDisplay, code, True, CurrentTime);
    if (holdMs > 0) {
      XSync(mpDisplay, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    }
    XTestFakeKeyEvent(mpDisplay, code, False, CurrentTime);
    XSync(mpDisplay, False);
  }
  // Keys go to the window whatever the pointer does.
  void focus() {
    XSetInputFocus(mpDisplay, mWindow, RevertToPointerRoot, CurrentTime);
    XSync(mpDisplay, False);
  }

 private:
  static unsigned channel(unsigned long v, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) {
      mask >>= 1;
      v >>= 1;
      ++shift;
    }
    const unsigned long c = v & mask;
    return mask == 0xff ? unsigned(c) : unsigned(c * 255 / mask);
  }

  bool viewable(Window w) const {
    XWindowAttributes a;
    return XGetWindowAttributes(mpDisplay, w, &a) && a.map_state == IsViewable;
  }

  long pidOf(Window w) const {
    const Atom atom = XInternAtom(mpDisplay, "_NET_WM_PID", True);
    if (atom == None) return 0;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(mpDisplay, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32)
      pid = long(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
  }

  std::string titleOf(Window w) const {
    std::string title;
    const Atom net = XInternAtom(mpDisplay, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(mpDisplay, "UTF8_STRING", True);
    if (net != None && utf8 != None) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(mpDisplay, w, net, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
              Success &&
          data)
        title.assign(reinterpret_cast<char*>(data), count);
      if (data) XFree(data);
    }
    if (title.empty()) {
      char* name = nullptr;
      if (XFetchName(mpDisplay, w, &name) && name) title = name;
      if (name) XFree(name);
    }
    return title;
  }

  void search(Window parent, long pid, const std::string& title, int depth, Window* match) const {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mpDisplay, parent, &root, &up, &children, &count)) return;
    for (unsigned i = 0; i < count && !*match; ++i) {
      const Window w = children[i];
      if (!viewable(w)) continue;
      if ((pid > 0 && pidOf(w) == pid) || (!title.empty() && titleOf(w) == title)) *match = w;
    }
    for (unsigned i = 0; i < count && !*match && depth < 1; ++i) search(children[i], pid, title, depth + 1, match);
    if (children) XFree(children);
  }

  Display* mpDisplay = nullptr;
  Window mRoot = 0;
  Window mWindow = 0;
};
