#pragma once
// The GUI property value sets and the word-wrap point record. Three marker
// classes give the registry the names of the value sets that GUI properties
// use (blend states 0-21, sampler states 0-3, languages 0-21); the values
// themselves are plain integers. A WrapPoint names a character the message
// layout may break a line after when AutoWrap is 2.
#include "engine/core/KxObject.h"

namespace nGUI {

class BlendState : public KxObject {
  KX_DECLARE_DTI(BlendState)
};

class SamplerState : public KxObject {
  KX_DECLARE_DTI(SamplerState)
};

class Language : public KxObject {
  KX_DECLARE_DTI(Language)
 public:
  static constexpr u32 COUNT = 22;
};

class WrapPoint : public KxObject {
  KX_DECLARE_DTI(WrapPoint)
 public:
  explicit WrapPoint(u32 code = 0, bool continued = false, bool valid = false)
      : mUnicode(code), mContinued(continued), mValid(valid) {}

  void registerProperties(KxPropertyList* list) override;

  u32 getUnicode() const { return mUnicode; }
  // For a run of identical wrap-point characters: true lets the line break
  // after the run's last character; false makes the run no break point (a
  // single character still is one).
  bool isContinued() const { return mContinued; }
  bool isValid() const { return mValid; }

 private:
  u32 mUnicode;
  bool mContinued;
  bool mValid;
};

// The three-letter code of a language number ("jpn" for 0), null above 21.
const char* getLanguageCode(u32 language);

}  // namespace nGUI
