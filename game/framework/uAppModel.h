#pragma once
// The game's model units.
// uAppModel: the actor model of every character: a base colour that reaches
// the toon material's constants, eight rotation constraints that let a joint
// copy part of another joint's rotation, and a joint-depth draw priority for
// the depth-sorted primitives that holds even with flat transparency on.
// uAppCameraModel: the model of backgrounds and ornaments: a base colour with
// an alpha and a fade, a switch that keeps the materials' own colours, a
// negative mode, and the background fader's tint on the background line.
// uCameraModel: a model with a camera reference and three depth values, kept
// for data that names the class.
#include "engine/model/uActorModel.h"
#include "engine/model/uCamera.h"
#include "engine/model/uModel.h"

class uAppModel : public uActorModel {
  KX_DECLARE_DTI(uAppModel)
 public:
  static constexpr u32 ROT_CONSTRAINT_NUM = 8;

  // Copies a share of its base joint's local rotation, as Euler angles in
  // the owner's order, onto the joint it is attached to.
  class cRotConstraint : public uActorModel::Constraint {
    KX_DECLARE_DTI(cRotConstraint)
   public:
    void registerProperties(KxPropertyList* list) override;
    void apply(Joint* joint, uModel* model) override;

    KxVector3 mRatio;  // per Euler angle
  };

  uAppModel();
  ~uAppModel() override;

  void registerProperties(KxPropertyList* list) override;
  void setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) override;

  // Toon materials take the colour into "fMaterialToonBase" (as many
  // components as it holds), every other material through its set-colour.
  void setBaseColor(const KxVector4& color);
  KxVector4 getBaseColor() const { return BaseColor; }

  cRotConstraint* getRotConstraint(u32 i) { return i < ROT_CONSTRAINT_NUM ? &mRotConstraints[i] : nullptr; }
  KxObject* getRotConstraintForProp(u32 i) const {
    return i < ROT_CONSTRAINT_NUM ? const_cast<cRotConstraint*>(&mRotConstraints[i]) : nullptr;
  }
  u32 getRotConstraintNum() const { return ROT_CONSTRAINT_NUM; }

  cRotConstraint mRotConstraints[ROT_CONSTRAINT_NUM];
  KxVector4 BaseColor{1, 1, 1, 1};
};

class uAppCameraModel : public uModel {
  KX_DECLARE_DTI(uAppCameraModel)
 public:
  static constexpr u32 KEEP_COLOR_OVERRIDE_FLAG = 41;  // system story flag: base colour even when kept

  uAppCameraModel() = default;

  void registerProperties(KxPropertyList* list) override;
  // The fade, then the model's move.
  void move() override;
  // On the background line the background fader tints the model.
  void draw(cDraw* draw) override;

  void setMaterialColor(const KxVector4& color);
  KxVector4 getBaseColorProp() const { return BaseColor; }
  // Clamped to [0, 1]; the colour is applied again.
  void setAlpha(f32 alpha);
  f32 getAlpha() const { return Alpha; }
  void setDisableBaseColor(bool on) { mDisableBaseColor = on; }
  // Fades the model transparency to the target over the frames; a count of
  // 0 or less sets the target at once.
  void startFade(f32 target, f32 frames);
  // Fades in (frames > 0) or out (frames < 0) over |frames|.
  void showFade(f32 frames);
  void applyFadeAlpha();
  void setAnimationSlot(u32 value);
  void setNega(bool on);

  KxVector4 BaseColor{1, 1, 1, 1};
  f32 Alpha = 1.0f;
  f32 mFadeStep = 0.0f;
  f32 mFadeAlpha = 1.0f;
  f32 mFadeRate = 0.0f;
  bool mDisableBaseColor = false;

 private:
  // The material the model's instance i was made from, or null.
  nDraw::Material* getSourceMaterial(u32 i) const;
  cResource* getMaterialResourceProp() const;
  void stepFade();
  void setAlphaAndTransparency(f32 alpha) {
    Alpha = alpha;
    mTransparency = alpha;
  }
};

class uCameraModel : public uModel {
  KX_DECLARE_DTI(uCameraModel)
 public:
  void registerProperties(KxPropertyList* list) override;

  f32 mDepthLevel = 100.0f;
  f32 mDepthRange = 10.0f;
  f32 mDepthBias = 1.0f;
  // Weak: a camera killed before the model leaves null behind.
  cUnitRef<uCamera> mpCamera;

 private:
  KxObject* getCameraProp() const { return mpCamera.get(); }
  void setCameraProp(KxObject* object) { mpCamera = kxCast<uCamera>(object); }
};
