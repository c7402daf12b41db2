// Any bytes given to the layout reader load or fail cleanly: no crash, no
// overread, no hang, no leak. A loaded layout answers its lookups, every
// string it set up ends, and it unloads.
#include <cstdlib>
#include <cstring>

#include "engine/core/KxStream.h"
#include "engine/gui/rGUI.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  // The reader sets its own copy up in place; the caller's bytes stay as they are.
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rGUI layout;
  if (!layout.load(&in)) {
    if (layout.getHeader() || layout.isSetup()) std::abort();  // nothing kept
    return 0;
  }
  using H = nGUI::LayoutHeader;
  const auto* animations = layout.getTableAs<nGUI::AnimationInfo>(H::TABLE_ANIMATION);
  for (u32 i = 0; i < layout.getCount(H::TABLE_ANIMATION); ++i) {
    (void)std::strlen(animations[i].mpName);
    for (u32 s = 0; s < animations[i].mSequenceNum; ++s) (void)std::strlen(animations[i].mpSequences[s].mpName);
    if (layout.getAnimation(animations[i].mId) == nullptr) std::abort();
  }
  const auto* tracks = layout.getTableAs<nGUI::Track>(H::TABLE_TRACK);
  for (u32 i = 0; i < layout.getCount(H::TABLE_TRACK); ++i) {
    (void)std::strlen(tracks[i].mpName);
    for (u32 k = 0; k < tracks[i].mKeyCount; ++k) {
      (void)tracks[i].mpKeys[k].getFrame();
      if (tracks[i].mType == nGUI::VALUE_STRING)
        (void)std::strlen(static_cast<const char* const*>(tracks[i].mpValues)[k]);
    }
  }
  const auto* objects = layout.getTableAs<nGUI::ObjectInfo>(H::TABLE_OBJECT);
  for (u32 i = 0; i < layout.getCount(H::TABLE_OBJECT); ++i) (void)std::strlen(objects[i].mpName);
  const auto* instances = layout.getTableAs<nGUI::InstanceInfo>(H::TABLE_INSTANCE);
  for (u32 i = 0; i < layout.getCount(H::TABLE_INSTANCE); ++i)
    if (!instances[i].mpClass) std::abort();
  (void)layout.getFontFilter(0);
  layout.unload();
  return 0;
}
