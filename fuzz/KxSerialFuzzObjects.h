#pragma once
// Classes for the object-file fuzz targets: one field of every type that has
// a file form, arrays, embedded objects and references, accessor entries. They
// own nothing: every instance is recorded and the target frees them all after
// each input, so any graph a file describes can be taken apart.
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"

class FuzzLeaf : public KxObject {
  KX_DECLARE_DTI(FuzzLeaf)
 public:
  FuzzLeaf();
  ~FuzzLeaf() override;
  void registerProperties(KxPropertyList* list) override;
  u8 mByte = 0;
  KxString mName;
  KxObject* mpNext = nullptr;
};

class FuzzNode : public KxObject {
  KX_DECLARE_DTI(FuzzNode)
 public:
  FuzzNode();
  ~FuzzNode() override;
  void registerProperties(KxPropertyList* list) override;
  // A small graph with a value in every field.
  void fill();

  // The fixed-size values, each at its own offset of one block.
  alignas(16) u8 mBlock[4096] = {};
  KxString mString;
  KxString mStrings[3];
  const char* mpText = "text";
  KxProperty mEntry{};
  KxPropertyList mEntries;
  u64 mCustom = 0;
  u32 mU32Array[4] = {};
  KxObject* mpRefs[4] = {};
  FuzzLeaf* mpChild = nullptr;  // takes leaves only
  KxObject* mpBack = nullptr;  // 0x0010
  FuzzLeaf mEmbedded;
  FuzzLeaf mEmbeddedArray[2];

  // Accessor entries.
  u32 getU32() const { return mAccU32; }
  void setU32(u32 v) { mAccU32 = v; }
  const char* getText() const { return mAccText.c_str(); }
  void setText(const KxString& v) { mAccText = v; }
  KxMatrix getMatrix() const { return mAccMatrix; }
  void setMatrix(const KxMatrix& v) { mAccMatrix = v; }
  KxOscillator getOscillator() const { return mAccOscillator; }
  void setOscillator(const KxOscillator& v) { mAccOscillator = v; }
  KxObject* getRef(u32 i) { return i < mRefCount ? mAccRefs[i] : nullptr; }
  u32 getRefCount() const { return mRefCount; }
  void setRef(KxObject* v, u32 i) {
    if (i < mRefCount) mAccRefs[i] = v;
  }
  void resizeRefs(u32 n) { mRefCount = n < 16 ? n : 16; }

  u32 mAccU32 = 0;
  KxString mAccText;
  KxMatrix mAccMatrix;
  KxOscillator mAccOscillator;
  KxObject* mAccRefs[16] = {};
  u32 mRefCount = 0;
};

// Every FuzzNode and FuzzLeaf alive, embedded ones included.
std::vector<KxObject*>& fuzzObjects();
// Deletes every recorded object that is not embedded in another.
void fuzzFreeAll();
// Sets up the engine and the custom type once.
void fuzzSetup();
// A first input for an empty corpus: when the first corpus folder among the
// arguments is empty, writes `fileName` there with the bytes `make` gives.
void fuzzWriteSeed(int argc, char** argv, const char* fileName, std::string (*make)());
