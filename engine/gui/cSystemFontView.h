#pragma once
// The system font's view: owns the platform's native label view and one
// native record per registered label, and turns a label into its record in
// the platform's points.
#include <map>

#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

class cSystemFontLabel;
namespace native::systemFont {
class View;
struct Label;
}  // namespace native::systemFont

class cSystemFontView : public KxObject {
  KX_DECLARE_DTI(cSystemFontView)
 public:
  cSystemFontView() : cSystemFontView(320, 480) {}
  cSystemFontView(s32 virtualWidth, s32 virtualHeight);
  ~cSystemFontView() override;

  void registerProperties(KxPropertyList* list) override;

  // Applies the label to its native record and queues its styling; false
  // when the label has no record or no frame (a coordinate mode other than
  // 0 or 1, or render-scene pixels while there is no render-scene size).
  bool updateLabel(cSystemFontLabel* label);

  // Gives the label a native record with a fresh platform tag (not 0).
  s32 addLabel(cSystemFontLabel* label);
  void removeLabel(cSystemFontLabel* label);
  const native::systemFont::Label* findRecord(const cSystemFontLabel* label) const;

  native::systemFont::View* getNativeView() const { return mpNativeView; }
  f32 getDisplayScale() const { return mDisplayScale; }
  const KxSize& getVirtualSize() const { return mVirtualSize; }
  const KxSize& getRenderSize() const { return mRenderSize; }

 private:
  void readRenderSize();

  native::systemFont::View* mpNativeView = nullptr;
  std::map<cSystemFontLabel*, native::systemFont::Label*> mRecords;
  f32 mDisplayScale = 0.0f;
  KxSize mVirtualSize;
  KxSize mRenderSize;
  s32 mNextTag = 0;
};
