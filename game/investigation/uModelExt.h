#pragma once
// The evidence model of the investigation: a skeletal model with a paintable
// 8-bit mask over its decal materials. The main model (mAnsDisable set) owns
// the mask and an answer map stamped from the fingerprint resource; strokes
// of powder count, per print, the pixels covered and revealed. Motion
// sequence bits play sounds and switch parts, and one joint can be lifted
// into place. Picking a surface point from the screen is in uModelExtPick.cpp.
#include "engine/core/KxShape.h"
#include "engine/model/uModel.h"

class rFinger;
class uInvestigationGUI;
namespace nDraw {
class Texture;
}

class uModelExt : public uModel {
  KX_DECLARE_DTI(uModelExt)
 public:
  static constexpr u32 FINGER_MAX = 26;  // Paint/Powder entries; print numbers 1-25
  static constexpr u32 MASK_FORMAT = 20;  // 8-bit alpha
  static constexpr u32 DEFAULT_MASK_SIZE = 512;
  enum : u8 { MODE_DUST = 0, MODE_REMOVE = 1 };
  enum : u8 { ANS_PRINT_BITS = 0x7f, ANS_REVEALED = 0x80 };

  uModelExt();
  ~uModelExt() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveThird() override { updateMaterial(); }
  void draw(cDraw* draw) override;
  bool setMainMotion(u32 no, u32 attr, f32 inter, f32 start, f32 speed) override;

  // The third pass: materials, then the pending paint and answer requests.
  void updateMaterial();

  void setPaintRequest(s32 primitive, f32 u, f32 v, u8 mode);
  u32 paintAt(s32 primitive, f32 u, f32 v, u8 mode);
  u32 paintMask();
  void createMaskMap();
  void clearMaskMap();
  void subMaskMap();
  void calcFingerPixel();
  void paintAnswer();
  nDraw::Texture* getMaskMap() const;
  void applyMaskMap();
  // Blends the mask into the albedo of every shown decal primitive, each
  // albedo texture once a call (in uModelExtBake.cpp).
  void bakeMaskMap();
  // One pixel of the bake: every target channel becomes
  // (1 - m/255) target + (m/255) source; a four-byte target under a
  // three-byte source takes 255 in its first channel and the source in the
  // other three, a three-byte target under a four-byte source the source's
  // last three.
  static void blendBakePixel(u8* target, u32 targetBytes, const u8* source, u32 sourceBytes, u8 m);
  void updatePartsDisp();
  // One step of the joint lift.
  void liftJoint();

  // The surface point under a viewport point; primitive -1 on a miss.
  bool pickScreen(s32 x, s32 y, u32 viewport, s32* primitive, f32* texCoord);
  // Nearest shown triangle along a model-space ray.
  bool pickRay(const KxVector3& from, const KxVector3& dir, f32* texCoord, s32* primitive);
  // Möller-Trumbore, both faces.
  static bool intersectRayTriangle(const KxRay& ray, const KxVector3& v0, const KxVector3& v1, const KxVector3& v2,
                                   f32* t, f32* u, f32* v);

  u32 getViweportNo() const { return mViweportNo; }
  void setViweportNo(u32 v) {
    if (v <= 2) mViweportNo = v;
  }
  u32 getUpdateRange() const { return mUpdateRange; }
  void setUpdateRange(u32 v) {
    if (v) mUpdateRange = v;
  }
  u32 getUpdateRangeSub() const { return mUpdateRangeSub; }
  void setUpdateRangeSub(u32 v) {
    if (v) mUpdateRangeSub = v;
  }
  u32 getMaskMapSize() const { return mMaskMapSize; }
  void setMaskMapSize(u32 v);
  static bool isMaskMapSize(u32 v);
  u32 getMaskTarget() const { return mMaskTarget; }
  void setMaskTarget(u32 v) {
    if (v <= 1) mMaskTarget = v;
  }
  u32 getBakeTarget() const { return mBakeTarget; }
  void setBakeTarget(u32 v) {
    if (v <= 1) mBakeTarget = v;
  }
  f32 getBaseAlpha() const { return mBaseAlpha; }
  void setBaseAlpha(f32 v);

  const u8* getAnsMap() const { return mpAnsMap; }
  // The mask slot of the controller the sub-panel controller keeps; null without one.
  static uInvestigationGUI* getController();

  u32 mViweportNo = 0;
  u32 mMaskMapNo = 0;
  u32 mMaskMapSize = DEFAULT_MASK_SIZE;
  nDraw::Texture* mpMaskMap[2] = {};
  u32 mMaskTarget = 0;
  u32 mBakeTarget = 1;
  u32 mUpdateRange = 10;
  u32 mUpdateRangeSub = 30;
  bool mUpdateNoFade = false;
  s32 mReqPrimNo = -1;
  f32 mReqTexCoord[2] = {};
  u8 mReqMode = MODE_DUST;
  bool mIsReqSet = false;
  f32 mBaseAlpha = 1.0f;
  u32 mSubRate = 10;
  u32 mAnsPixNum[3] = {};
  bool mRemain = false;
  bool mDecide = false;
  bool mAnsDisable = false;
  u32 mPaintNum[3] = {};
  u32 mRemainNum = 0;
  bool mUseExt = false;
  u8* mpAnsMap = nullptr;
  rFinger* mpFinger = nullptr;
  s32 Paint[FINGER_MAX];
  s32 Powder[FINGER_MAX];
  s32 mSeType = -1;
  s32 mJointSP = -1;
  u32 mJointAttr = 1;
  f32 mTransY = -10.0f;
  f32 mTransYSpd = 0.0f;
  bool mAnsSetReq = false;
  bool mMaskOnly = false;

 private:
  void allocAnsMap();
  void sizeFromDecal();
  // Whether a sequence bit of the first layer fires this frame.
  bool isSequenceFired(u32 word, u32 bit) const;
  // e0-e5 of a word's sequence track; 0 without one.
  u32 getSequenceParam(u32 word, u32 n) const;
  void showPart(u32 part, bool on);
  // A decal material of the model's table; null otherwise.
  nDraw::Material* getDecalMaterial(u32 index) const;
  bool mSharesMask = false;  // this model filled the controller's shared slot
};
