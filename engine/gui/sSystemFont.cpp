/*
 * Passes work both ways between the registered labels and entries and the platform view: each
 * update sends changed labels to the view and turns the view's finished bitmaps into the textures
 * of entries with the same id. The label set outlives the view, so a view can be deleted and made
 * again at any time and is refilled from the set. Labels and entries belong to their callers,
 * while an entry holds a reference to its texture and drops it when it dies.
 */
#include "engine/gui/sSystemFont.h"

#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cSystemFontLabel.h"
#include "engine/gui/cSystemFontView.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawTexture.h"
#include "platform/ios/NativeSystemFontView.h"

KX_DEFINE_DTI(sSystemFont, cSystem, 0);
KX_DEFINE_DTI_NAMED(sSystemFont::SystemFontData, "sSystemFont::SystemFontData", KxObject, 0);

namespace nsf = native::systemFont;

namespace {
constexpr u32 kRGBA8 = 1;        // row of the texture format table
constexpr s32 kMaxDescriptorSide = 0xffff;  // what a texture's descriptor holds
}  // namespace

std::atomic<sSystemFont*> sSystemFont::spInstance{nullptr};

sSystemFont::SystemFontData::~SystemFontData() {
  if (mpTexture) mpTexture->release();
}

sSystemFont* sSystemFont::getInstance() {
  if (sSystemFont* existing = get()) return existing;
  sSystemFont* font = static_cast<sSystemFont*>(DTI.newInstance());
  spInstance.store(font, std::memory_order_release);
  return font;
}

// The exchange empties the pointer before the delete starts, so get() already gives null while the
// destructor runs.
void sSystemFont::destroyInstance() { delete spInstance.exchange(nullptr, std::memory_order_acq_rel); }

sSystemFont::~sSystemFont() { deleteView(); }

void sSystemFont::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpSystemFontView", this, &mpSystemFontView, KX_PROP_NO_SAVE);
}

void sSystemFont::createView() {
  deleteView();
  mpSystemFontView = new cSystemFontView(320, 480);
  for (cSystemFontLabel* label : mLabels) mpSystemFontView->addLabel(label);
}

void sSystemFont::deleteView() {
  delete mpSystemFontView;
  mpSystemFontView = nullptr;
}

void sSystemFont::registerLabel(cSystemFontLabel* label) {
  if (!label) return;
  mLabels.insert(label);
  if (mpSystemFontView) mpSystemFontView->addLabel(label);
}

void sSystemFont::unregisterLabel(cSystemFontLabel* label) {
  mLabels.erase(label);
  if (mpSystemFontView) mpSystemFontView->removeLabel(label);
}

void sSystemFont::addData(SystemFontData* data) {
  if (data) mData.insert(data);
}

void sSystemFont::removeData(SystemFontData* data) { mData.erase(data); }

sSystemFont::SystemFontData* sSystemFont::findData(u32 id) const {
  // With two entries of one id the first in the set's order wins, and the other gets no texture.
  for (SystemFontData* d : mData)
    if (d->mId == id) return d;
  return nullptr;
}

bool sSystemFont::takeBitmap(SystemFontData* data, s32 index) {
  const nsf::View* native = mpSystemFontView->getNativeView();
  const s32 w = nsf::getBitmapWidth(native, index), h = nsf::getBitmapHeight(native, index);
  s32 limit = kMaxDescriptorSide;
  if (const cGLDevice* device = cGLDevice::get())
    if (device->getMaxTextureSize() > 0 && device->getMaxTextureSize() < limit) limit = device->getMaxTextureSize();
  // Checked before the entry is touched, so a dropped bitmap leaves its old texture and size in
  // place. With a device limit of 4096, a bitmap 5000 wide is dropped.
  if (w <= 0 || h <= 0 || w > limit || h > limit) return false;
  // The bitmap's own size is the rendered size: nothing else reports one.
  data->mWidth = u32(w);
  data->mHeight = u32(h);
  // The byte count is formed in 64 bits: 65535 x 65535 x 4 does not fit in 32.
  std::vector<u8> pixels(u64(w) * u64(h) * 4, 0);
  nsf::copyBitmap(native, pixels.data(), index);
  if (data->mpTexture) data->mpTexture->release();
  data->mpTexture = new nDraw::Texture(u32(w), u32(h), 1, kRGBA8, 0, pixels.data());
  return true;
}

void sSystemFont::update() {
  for (cSystemFontLabel* label : mLabels) {
    if (!label->isChanged()) continue;
    if (mpSystemFontView) mpSystemFontView->updateLabel(label);
    label->setChanged(false);
  }
  if (mpSystemFontView) {
    nsf::View* native = mpSystemFontView->getNativeView();
    const u32 count = nsf::getBitmapCount(native);
    for (u32 i = 0; i < count; ++i)
      if (SystemFontData* data = findData(u32(nsf::getBitmapTag(native, s32(i))))) takeBitmap(data, s32(i));
    // Cleared after the loop because the indexes refer to this list; bitmaps without a matching
    // entry go with the rest.
    if (count) nsf::clearBitmaps(native);
  }
  mFlag = 0;
}
