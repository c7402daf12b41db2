#pragma once
// Groups of the character's model materials, one group per control id: ten
// entries that a timeline or a handler writes during the update. A write
// marks the entry; the third pass commits the marks and the draw hands the
// committed values to the materials of that control id.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

class uCharacter;

class cCharacterMaterialCtrl : public KxObject {
  KX_DECLARE_DTI(cMaterialCtrl)
 public:
  static constexpr u32 MATERIAL_NUM = 10;
  enum : u32 { FLAG_UV_OFFSET = 1u << 0, FLAG_UV_SCALE = 1u << 1, FLAG_COLOR = 1u << 2 };

  class cMaterial : public KxObject {
    KX_DECLARE_DTI(cMaterial)
   public:
    void registerProperties(KxPropertyList* list) override;

    // With no control id the getters read the model's material 0.
    KxFloat2 getBaseUVOffset() const;
    // Stores (x, -y): the materials take the pair as it is stored.
    void setBaseUVOffset(const KxFloat2& offset);
    KxFloat2 getBaseUVScale() const;
    void setBaseUVScale(const KxFloat2& scale);
    KxVector4 getBaseColor() const;
    void setBaseColor(const KxVector4& color);

    uCharacter* mpParent = nullptr;
    u32 mFlags = 0;        // changed since the last commit
    u32 mCommitFlags = 0;  // for the next draw
    s32 mControlId = -1;   // negative: drives no material
    KxVector2 mBaseUVOffset;
    KxVector2 mBaseUVScale;
    KxVector4 mBaseColor{1, 1, 1, 1};
  };

  void registerProperties(KxPropertyList* list) override;

  void setParent(uCharacter* parent);
  // The character's per-frame hook; the work is in commit and the draw.
  void update() {}
  // The marks of the update become the ones the draw applies.
  void commit();

  cMaterial mMaterial[MATERIAL_NUM];
};
