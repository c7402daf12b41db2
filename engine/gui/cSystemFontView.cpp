/*
 * Keeps a native record for each added label and turns the label's layout into platform units.
 * addLabel makes the record and its tag, updateLabel fills it and hands it to the native view, and
 * removeLabel or the destructor frees it. The labels are not owned and serve as map keys by
 * address, so remove a label before deleting it. updateLabel neither reads nor clears the changed
 * mark; that is left to the caller.
 */
#include "engine/gui/cSystemFontView.h"

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cSystemFontLabel.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeSystemFontView.h"

KX_DEFINE_DTI(cSystemFontView, KxObject, 0);

namespace nsf = native::systemFont;

cSystemFontView::cSystemFontView(s32 virtualWidth, s32 virtualHeight) {
  mVirtualSize = KxSize{virtualWidth, virtualHeight};
  readRenderSize();
  mpNativeView = new nsf::View;
  // Needs the native view made just above for its screen width. A 960 screen over a virtual 480
  // gives 1.0; a zero width gives 0 instead of a division by zero.
  mDisplayScale = virtualWidth ? f32(mpNativeView->screenWidth) / f32(virtualWidth) * 0.5f : 0.0f;
}

cSystemFontView::~cSystemFontView() {
  delete mpNativeView;  // its queued work keeps what it needs
  for (auto& [label, record] : mRecords) delete record;
}

void cSystemFontView::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_SIZE>("mVirtualSize", this, &mVirtualSize);
  list->addField<KX_PROP_F32>("mDisplayScale", this, &mDisplayScale);
}

void cSystemFontView::readRenderSize() {
  const sRender* render = sRender::get();
  const nDraw::Scene* scene = render ? render->getPrimaryScene() : nullptr;
  mRenderSize = scene ? KxSize{scene->getWidth(), scene->getHeight()} : KxSize{};
}

s32 cSystemFontView::addLabel(cSystemFontLabel* label) {
  if (!label) return 0;
  // The lookup inserts a null entry for a new label; a label added twice keeps its record and tag.
  nsf::Label*& record = mRecords[label];
  if (!record) {
    record = new nsf::Label;
    // Tags stay above 0, which is the answer for a null label.
    if (++mNextTag <= 0) mNextTag = 1;
    record->labelTag = mNextTag;
  }
  return record->labelTag;
}

void cSystemFontView::removeLabel(cSystemFontLabel* label) {
  auto it = mRecords.find(label);
  if (it == mRecords.end()) return;
  delete it->second;  // the styling queued from it took a copy
  mRecords.erase(it);
}

const nsf::Label* cSystemFontView::findRecord(const cSystemFontLabel* label) const {
  auto it = mRecords.find(const_cast<cSystemFontLabel*>(label));
  return it == mRecords.end() ? nullptr : it->second;
}

bool cSystemFontView::updateLabel(cSystemFontLabel* label) {
  auto it = mRecords.find(label);
  if (it == mRecords.end() || !mpNativeView) return false;
  nsf::Label* record = it->second;

  // The frame's scale: virtual coordinates or render-scene pixels to points.
  KxSize from;
  if (label->getCoordinateMode() == 0) {
    from = mVirtualSize;
  } else if (label->getCoordinateMode() == 1) {
    // A view made before the primary scene has no size yet: read it again.
    if (mRenderSize.width == 0 || mRenderSize.height == 0) readRenderSize();
    from = mRenderSize;
  } else {
    return false;
  }
  // Guards the divisions below; the record is still untouched here.
  if (from.width == 0 || from.height == 0) return false;
  const f64 sx = f64(mpNativeView->screenWidth) / from.width;
  const f64 sy = f64(mpNativeView->screenHeight) / from.height;
  const KxRect& r = label->getRect();
  const f64 width = f64(r.right) - r.left, height = f64(r.bottom) - r.top;

  nsf::setText(record, label->getText());
  // Top goes before left. Position and size are truncated separately: at scale 1.5, left 1 and
  // right 4 give left 1 and width 4.
  nsf::setRect(record, native::truncateToS32(r.top * sy), native::truncateToS32(r.left * sx),
               native::truncateToS32(width * sx), native::truncateToS32(height * sy));
  // Kind 1 enlarges the font, 11 becoming 26 after truncation; for a kind other than 0 or 1 the
  // record keeps the size it had.
  if (mpNativeView->deviceKind == 1)
    nsf::setFontSize(record, native::truncateToS32(f64(label->getFontSize()) * 2.4));
  else if (mpNativeView->deviceKind == 0)
    nsf::setFontSize(record, native::truncateToS32(f64(label->getFontSize())));
  const KxColor text = label->getTextColor(), back = label->getBackColor();
  nsf::setTextColor(record, nsf::makeColor(text.r, text.g, text.b, text.a));
  nsf::setBackColor(record, nsf::makeColor(back.r, back.g, back.b, back.a));
  nsf::setFlag(record, label->getFlag());
  if (label->getFitMode() <= 3) nsf::setFitMode(record, s32(label->getFitMode()));
  nsf::setHidden(record, label->isHidden());
  // Comes last because it passes on the record as filled above.
  nsf::applyLabel(mpNativeView, record);
  return true;
}
