// Any bytes given to the font reader load or fail cleanly: no crash, no
// overread, no huge allocation, no leak, and nothing of a failed font left in
// the resource manager. Static fonts named "font\fuzz" find two page textures
// in the manager; the device allows pages up to 1024 texels, so the larger
// dynamic page sizes are refused as on a small device.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUIFont.h"
#include "engine/render/cGLDevice.h"
#include "fuzz/rGUIFontFuzzSeeds.h"

namespace {

char gRoot[] = "/tmp/kxfontfuzzXXXXXX";

// The pages' folder goes with the run.
void removeRoot() {
  const std::string font = std::string(gRoot) + "/nativeIOS/font";
  for (const char* page : {"/fuzz_00_BM_NOMIP.tex", "/fuzz_01_BM_NOMIP.tex"}) std::remove((font + page).c_str());
  rmdir(font.c_str());
  rmdir((std::string(gRoot) + "/nativeIOS").c_str());
  rmdir(gRoot);
}

// The manager over a root that holds the pages, and the small device.
sResource* manager() {
  static sResource* const m = [] {
    if (!mkdtemp(gRoot)) std::abort();
    std::atexit(&removeRoot);
    if (!kxWriteFontFuzzPages(std::string(gRoot) + "/nativeIOS")) std::abort();
    nativeSetResourceRoot(gRoot);
    static cGLDevice device;
    cGLDevice::ProbeInput in;
    in.maxTextureSize = 1024;
    device.probe(in);
    cGLDevice::setCurrent(&device);
    return new sResource();
  }();
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  sResource* const m = manager();
  KxMemoryStream stream(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (cResource* r = m->loadFromStream(&stream, &rGUIFont::DTI, "fuzz", 2)) {
    auto* f = static_cast<rGUIFont*>(r);
    // Every glyph of a loaded font is found by its code.
    for (u32 i = 0; i < f->getGlyphNum(); ++i)
      if (f->findGlyph(f->getGlyph(i)->mCode) != f->getGlyph(i)) std::abort();
    for (u32 p = 0; p < 16; ++p) f->getTexture(p);
    r->release();
  }
  // The pages of a failed or released font went back with it.
  if (m->getResourceCount() != 0) std::abort();
  return 0;
}
