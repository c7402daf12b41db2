#pragma once
// The resource root the effect fuzz targets read from: made once under /tmp
// with the files the seed effects name (fuzz/EffectFuzzFiles.h), removed at
// exit, the resource root set to it and a GL device record current, so that
// textures can be made.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/render/cGLDevice.h"
#include "fuzz/EffectFuzzFiles.h"

namespace kxfuzz {

inline std::string& effectFuzzRootPath() {
  static std::string root;
  return root;
}

inline void removeEffectFuzzRoot() {
  const std::string& root = effectFuzzRootPath();
  for (const char* f : {"/nativeIOS/fx/tex.tex", "/nativeIOS/fx/anim.ean", "/nativeIOS/fx/model.mod",
                        "/nativeIOS/fx/child.efl"})
    std::remove((root + f).c_str());
  for (const char* d : {"/nativeIOS/fx", "/resource/fx", "/nativeIOS", "/resource", ""}) rmdir((root + d).c_str());
}

// `pattern` names the folder ("/tmp/<name>XXXXXX"); aborts when it cannot be made.
inline void makeEffectFuzzRoot(const char* pattern) {
  std::string root(pattern);
  if (!mkdtemp(root.data())) std::abort();
  effectFuzzRootPath() = root;
  std::atexit(&removeEffectFuzzRoot);
  if (!writeEffectFuzzFiles(root)) std::abort();
  nativeSetResourceRoot(effectFuzzRootPath().c_str());
  static cGLDevice device;
  cGLDevice::ProbeInput in;
  in.maxTextureSize = 1024;
  device.probe(in);
  cGLDevice::setCurrent(&device);
}

// A loaded file saved and read back gives the same payload, or the target stops.
template <class R>
void checkSavedCopy(R& file) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!file.save(&out)) std::abort();
  KxMemoryStream again(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  R copy;
  if (!copy.load(&again) || copy.getPayloadSize() != file.getPayloadSize() ||
      std::memcmp(copy.getPayload(), file.getPayload(), file.getPayloadSize()) != 0)
    std::abort();
  copy.clear();
}

}  // namespace kxfuzz
