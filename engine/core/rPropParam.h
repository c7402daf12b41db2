#pragma once
// A resource holding one serialised object, extension "prp": every parameter
// table of the game is one. The file is the magic "PRPZ", a format tag, the
// held object's class id (u32 each, little-endian) and the object in the
// binary object form, with the object's version as the data version.
#include "engine/core/cResource.h"

class rPropParam : public cResource {
  KX_DECLARE_DTI(rPropParam)
 public:
  static constexpr u32 MAGIC = 0x5a505250;  // "PRPZ"
  static constexpr u32 FORMAT_TAG = 0x77ced14c;

  rPropParam();
  ~rPropParam() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "prp"; }
  bool load(KxStream* stream) override;
  bool save(KxStream* stream) override;
  void clear() override;

  // Null before a successful load.
  KxObject* getObject() const { return mpEditObject; }

  // An object's version: its first entry when that is a u16 "ver" flagged
  // 0x1 and 0x2, else 0.
  static u16 getVersion(KxObject* object);

 private:
  u32 mMagic = 0;
  u32 mFormatTag = 0;
  KxObject* mpEditObject = nullptr;  // owned
};
