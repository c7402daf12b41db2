#include "platform/ios/NativeBridge.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeSystem.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/NativeMovie.h"
#include "platform/ios/NativeNotification.h"
#include "platform/ios/TextConsoleObject.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "platform/ios/iOSLocalizedStringTable.h"
#include "platform/ios/iOSView.h"

namespace native {
namespace {
// Headless there is no view; its state is still kept for the engine to read.
std::atomic<u32> sGestureSet{1};
std::atomic<s32> sViewWidth{320};
std::atomic<s32> sViewHeight{480};
std::atomic<f32> sContentScale{1.0f};
// The platform's half of the start-up has run.
std::atomic<bool> sPlatformStarted{false};
std::atomic<bool> sSecondaryAudioSilenced{false};
std::atomic<AlertResultHook> sAlertResultHook{nullptr};
// Loaded once and kept for the process.
std::atomic<iOSLocalizedStringTable*> sLocalizedStrings{nullptr};

struct CpuFacts {
  s32 physical = 1;
  s32 logical = 1;
  char name[256] = {};
};

bool readNumber(const char* path, long* out) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  const bool ok = std::fscanf(f, "%ld", out) == 1;
  std::fclose(f);
  return ok;
}

// Physical cores are the distinct (package, core) pairs of the online processors.
s32 countPhysicalCores(s32 logical) {
  constexpr s32 kMaxPairs = 1024;
  static long pairs[kMaxPairs][2];
  s32 count = 0;
  for (s32 cpu = 0; cpu < logical * 4 && cpu < kMaxPairs; ++cpu) {
    char path[128];
    long package = 0, core = 0;
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%d/topology/core_id", cpu);
    if (!readNumber(path, &core)) continue;
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%d/topology/physical_package_id", cpu);
    readNumber(path, &package);
    bool seen = false;
    for (s32 i = 0; i < count && !seen; ++i) seen = pairs[i][0] == package && pairs[i][1] == core;
    if (!seen && count < kMaxPairs) {
      pairs[count][0] = package;
      pairs[count][1] = core;
      ++count;
    }
  }
  return count ? (count < logical ? count : logical) : logical;
}

const CpuFacts& cpuFacts() {
  static CpuFacts facts;
  static std::once_flag once;
  std::call_once(once, [] {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    facts.logical = online > 0 ? s32(online) : 1;
    facts.physical = countPhysicalCores(facts.logical);
    utsname u;
    std::snprintf(facts.name, sizeof facts.name, "%s", uname(&u) == 0 ? u.machine : "unknown");
  });
  return facts;
}

// A line of a small system file, without its line end; false when absent or empty.
bool readLine(const char* path, char* out, size_t size) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  const bool ok = std::fgets(out, int(size), f) != nullptr;
  std::fclose(f);
  if (!ok) return false;
  out[std::strcspn(out, "\r\n")] = '\0';
  return out[0] != '\0';
}

const char* firstSetVariable(const char* const* names, u32 count) {
  for (u32 i = 0; i < count; ++i)
    if (const char* v = std::getenv(names[i]); v && v[0]) return v;
  return nullptr;
}

bool isCLocale(const char* locale) {
  return !std::strcmp(locale, "C") || !std::strcmp(locale, "POSIX") || !std::strncmp(locale, "C.", 2);
}

// The first preferred language as gettext reads it: the message locale
// (LC_ALL, LC_MESSAGES, LANG), and while that is not the C locale the first
// entry of the LANGUAGE list in its place. Its language code is what comes
// before the territory, codeset or modifier ("pt" of "pt_BR.UTF-8"),
// lower-cased; empty when there is none.
void preferredLanguageCode(char* out, size_t size) {
  out[0] = '\0';
  static const char* const kLocale[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  const char* locale = firstSetVariable(kLocale, 3);
  if (!locale || isCLocale(locale)) return;
  const char* entry = locale;
  if (const char* list = std::getenv("LANGUAGE")) {
    while (*list == ':') ++list;
    if (*list) entry = list;
  }
  size_t n = 0;
  while (entry[n] && !std::strchr(":_-.@", entry[n]) && n + 1 < size) {
    out[n] = char(std::tolower(u8(entry[n])));
    ++n;
  }
  out[n] = '\0';
}

}  // namespace

// ---- start and end ----

bool init() {
  if (sPlatformStarted.load(std::memory_order_acquire)) return true;
  // Clock, memory, threads, files, and the resource root from the settings;
  // a tool or test may have started this half already.
  if (!nativeIsInitialized() && !nativeInit()) return false;
  notification::release();
  clipboard::init();
  movie::init();
  resetTextConsole();
  sPlatformStarted.store(true, std::memory_order_release);
  return true;
}

void term() {
  sPlatformStarted.store(false, std::memory_order_release);
  releaseTextConsole();
  notification::release();
  movie::term();
  clipboard::term();
  nativeTerm();
}

// ---- application ----

void setAppProcedure(iOSAppProcedureSlots* procedure) { iOSAppDelegate::setAppProcedure(procedure); }
iOSAppProcedureSlots* getAppProcedure() { return iOSAppDelegate::getAppProcedure(); }

// The delegate's one slot, which it calls itself.
void setSoundProcedure(iOSSoundProcedure* procedure) { iOSAppDelegate::setSoundProcedure(procedure); }
iOSSoundProcedure* getSoundProcedure() { return iOSAppDelegate::getSoundProcedure(); }
void setCaptureProcedure(iOSCaptureProcedure* procedure) { iOSAppDelegate::setCaptureProcedure(procedure); }
iOSCaptureProcedure* getCaptureProcedure() { return iOSAppDelegate::getCaptureProcedure(); }

// ---- the program's choices ----

namespace {
// Written at start-up (or by a test) before the systems that read them exist.
std::atomic<u32> sAudioOutput{AUDIO_OUTPUT_MANUAL};
char sAudioOutputPath[1024];
char sCaptureFolder[NATIVE_PATH_MAX];
}  // namespace

void setAudioOutput(AudioOutput output, const char* path) {
  std::snprintf(sAudioOutputPath, sizeof sAudioOutputPath, "%s", path ? path : "");
  sAudioOutput.store(output, std::memory_order_release);
}
AudioOutput getAudioOutput() { return AudioOutput(sAudioOutput.load(std::memory_order_acquire)); }
const char* getAudioOutputPath() { return sAudioOutputPath; }

void setCaptureFolder(const char* folder) {
  std::snprintf(sCaptureFolder, sizeof sCaptureFolder, "%s", folder ? folder : "");
}
const char* getCaptureFolder() { return sCaptureFolder; }

s32 getDeviceType() {
  iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate();
  return d ? d->getDeviceType() : 1;
}

const char* getVersion() {
  iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate();
  return d ? d->getVersion() : "";
}

void setFrameInterval(u32 interval) {
  if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate()) d->setFrameInterval(interval);
}

s32 getDeviceOrientation() {
  iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate();
  return d ? d->getDeviceOrientation() : 1;
}

void setGameOrientation(s32 orientation) {
  if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate()) d->setGameOrientation(orientation);
}

void setOrientationNotification(bool on) {
  if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate()) d->activateOrientationNotification(on);
}

bool isOrientationNotification() {
  iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate();
  return d && d->isOrientationNotification();
}

// ---- view ----

void getViewSize(s32* width, s32* height) {
  if (iOSView* v = iOSView::getMainView()) {
    v->getViewSize(width, height);
    return;
  }
  if (width) *width = sViewWidth.load(std::memory_order_acquire);
  if (height) *height = sViewHeight.load(std::memory_order_acquire);
}

void setDefaultViewSize(s32 width, s32 height) {
  sViewWidth.store(width, std::memory_order_release);
  sViewHeight.store(height, std::memory_order_release);
}

f32 getContentScale() {
  if (iOSView* v = iOSView::getMainView()) return v->getContentScale();
  return sContentScale.load(std::memory_order_acquire);
}

void setContentScale(f32 scale) {
  sContentScale.store(scale, std::memory_order_release);
  if (iOSView* v = iOSView::getMainView()) v->setContentScale(scale);
}

bool initBackbuffer() {
  iOSGLView* view = iOSGLView::get();
  return view && view->initBackbufferStorage();
}

void flushBuffer() {
  if (iOSGLView* view = iOSGLView::get()) view->flushBuffer();
}

namespace {
// With KX_FRAME_FILE naming a file, the count of executed frames is kept in
// it (one line, rewritten in place): a driver outside the program, such as
// the play-through test, learns which frame the picture it reads belongs to.
void countExecutedFrame() {
  static const int fd = [] {
    const char* path = std::getenv("KX_FRAME_FILE");
    return path && path[0] ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
  }();
  static unsigned long long count = 0;
  if (fd < 0) return;
  char line[24];
  const int n = std::snprintf(line, sizeof line, "%20llu\n", ++count);
  // A write that fails leaves the last count, which reads as no progress.
  const ssize_t written = n > 0 ? ::pwrite(fd, line, size_t(n), 0) : 0;
  (void)written;
}
}  // namespace

void frameExecuted() {
  // The movie view lies over the game's picture, in what is shown and read back.
  movie::composeView();
  if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate()) d->captureFrame();
  countExecutedFrame();
}

void* getGLProcAddress(const char* name) { return name ? iOSGLView::getProcAddress(name) : nullptr; }

// ---- input ----

void setGestureSet(u32 set) {
  sGestureSet.store(set, std::memory_order_release);
  if (iOSView* v = iOSView::getMainView()) v->setGestureSet(s32(set));
}

u32 getGestureSet() {
  if (iOSView* v = iOSView::getMainView()) return u32(v->getGestureSet());
  return sGestureSet.load(std::memory_order_acquire);
}

void getTouchPosition(s32* x, s32* y) {
  if (iOSView* v = iOSView::getMainView()) {
    v->getTouchPosition(x, y);
    return;
  }
  if (x) *x = 0;
  if (y) *y = 0;
}

s32 getTapState() {
  iOSView* v = iOSView::getMainView();
  return v ? v->getTapState() : 4;
}

u32 getTapDownCount() {
  iOSView* v = iOSView::getMainView();
  return v ? v->getTapDownCount() : 0;
}

f32 getPinchScaleDiff() {
  iOSView* v = iOSView::getMainView();
  return v ? v->getPinchGestureScaleDiff() : 0.0f;
}

bool getVirtualPad(iOSVirtualPad* out) {
  iOSView* v = iOSView::getMainView();
  return v && v->getVirtualPad(out);
}

void setVirtualPadAttribute(const iOSVPadAttrib* layout) {
  if (!layout) return;
  if (iOSView* v = iOSView::getMainView()) v->setVirtualPadAttribute(*layout);
}

void setAlertResultHook(AlertResultHook hook) { sAlertResultHook.store(hook, std::memory_order_release); }

s32 dispatchAlertResult(s32 code) {
  AlertResultHook hook = sAlertResultHook.load(std::memory_order_acquire);
  return hook ? hook(code) : code;
}

bool openURL(const char* url) {
  if (!url || std::strncmp(url, "https://", 8) != 0 || !url[8]) return false;
  postMainQueue([address = std::string(url)] {
    iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate();
    if (iOSWindow* window = d ? d->getMainWindow() : nullptr)
      window->openURL(address.c_str());
    else
      iOSWindow::recordOpenedURL(address.c_str());
  });
  return true;
}

// ---- device and system ----

s32 getPhysicalCpuCount() { return cpuFacts().physical; }
s32 getLogicalCpuCount() { return cpuFacts().logical; }
const char* getCpuName() { return cpuFacts().name; }

s32 getCpuClock() {
  nativeDebugPrint(KX_DEBUG_ERROR, "We do not get cpu clock frequency on iOS6.\n");
  return 0;
}

const char* getDeviceName() {
  thread_local char name[256];
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) std::snprintf(name, sizeof name, "%s", "localhost");
  name[sizeof name - 1] = '\0';
  return name;
}

const char* getDeviceModel() {
  thread_local char model[256];
  if (readLine("/sys/class/dmi/id/product_name", model, sizeof model)) return model;
  utsname u;
  std::snprintf(model, sizeof model, "%s", uname(&u) == 0 ? u.sysname : "Linux");
  return model;
}

bool isIdleTimerEnabled() {
  iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate();
  return !d || !d->isIdleTimerDisabled();
}

// The delegate keeps the flag; its window's main thread turns the screen
// saver on or off at its next event pump, so the caller never waits.
void setIdleTimerEnabled(bool on) {
  if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate()) d->setIdleTimerDisabled(!on);
}

bool isSecondaryAudioSilenced() { return sSecondaryAudioSilenced.load(std::memory_order_acquire); }
void setSecondaryAudioSilenced(bool silenced) { sSecondaryAudioSilenced.store(silenced, std::memory_order_release); }

s32 getPreferredLanguage() {
  char code[16];
  preferredLanguageCode(code, sizeof code);
  static const char* const kCodes[] = {"en", "ja", "fr", "it", "de", "es"};
  for (s32 i = 0; i < 6; ++i)
    if (!std::strcmp(code, kCodes[i])) return i;
  return 6;
}

const char* getLocalizedString(const char* key) {
  if (!key) return key;
  iOSLocalizedStringTable* table = sLocalizedStrings.load(std::memory_order_acquire);
  if (!table) {
    // Every language without a table of its own reads English.
    static const char* const kTables[] = {"en", "ja", "fr", "it", "de", "es", "en"};
    char root[1024], path[1200];
    if (!nativeGetResourceRoot(root, sizeof root)) {
      nativeDebugPrint(KX_DEBUG_ERROR, "No localised strings: there is no resource root.\n");
      return key;
    }
    std::snprintf(path, sizeof path, "%s/iOSLocalizedString-%s.plist", root, kTables[getPreferredLanguage()]);
    table = iOSLocalizedStringTable::load(path);
    if (!table) {
      nativeDebugPrintf(KX_DEBUG_ERROR, "No localised strings: %s is missing or not a string table.\n", path);
      return key;
    }
    // Another thread may have loaded it meanwhile: its table stays.
    iOSLocalizedStringTable* none = nullptr;
    if (!sLocalizedStrings.compare_exchange_strong(none, table, std::memory_order_acq_rel)) {
      delete table;
      table = none;
    }
  }
  const char* value = table->find(key);
  return value ? value : key;
}

}  // namespace native
