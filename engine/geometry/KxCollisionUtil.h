#pragma once
// The collision library's small registered helpers: a class reference, an
// object array with an element class, a list, and holders that only exist
// to be created by name and listed. None of them locks; each lives on the
// thread of its owner.
#include "engine/core/KxArray.h"
#include "engine/core/KxDtiSelecter.h"
#include "engine/core/KxString.h"
#include "engine/core/KxTree.h"

namespace KxCollisionUtil {

// A reference to a registered class. An owner that instantiates the target
// names a required base: a target outside it, abstract or without a
// factory, is refused, so data cannot pick an arbitrary class.
class KxDtiObject : public KxObject {
  KX_DECLARE_DTI(KxDtiObject)
 public:
  explicit KxDtiObject(const KxDTI* target = nullptr) { setTargetDTI(target); }
  void registerProperties(KxPropertyList* list) override;

  const KxDTI* getTargetDTI() const { return mpTarget; }
  // Null, or a refused class, leaves the reference empty.
  void setTargetDTI(const KxDTI* target) { mpTarget = accepts(target) ? target : nullptr; }
  // Null: any class. A target that no longer fits is dropped.
  void setBaseDTI(const KxDTI* base) {
    mpBase = base;
    setTargetDTI(mpTarget);
  }
  const KxDTI* getBaseDTI() const { return mpBase; }
  bool accepts(const KxDTI* target) const {
    return target && (!mpBase || (target->isCreatableAs(*mpBase) && target->canCreate()));
  }

  // The accessors behind "DtiName" and "DtiID".
  const char* getDtiName() const { return mpTarget && mpTarget->getName() ? mpTarget->getName() : ""; }
  void setDtiName(const KxString& name) { setTargetDTI(KxDTI::findByName(name.c_str(), &KxDTI::ROOT)); }
  u32 getDtiId() const { return mpTarget ? mpTarget->getId() : 0; }
  void setDtiId(u32 id) { setTargetDTI(KxDTI::findById(id)); }

 private:
  const KxDTI* mpTarget = nullptr;
  const KxDTI* mpBase = nullptr;
};

class KxArrayElement;

// The collision code's object array: a KxArray that can fill new slots with
// instances of its element class. Element classes must derive from the base
// the owner gives (setElementBase); until then only KxArrayElement's
// subclasses qualify, and none exist, so data alone creates nothing.
class KxArrayEx : public KxArray {
  KX_DECLARE_DTI(KxArrayEx)
 public:
  KxArrayEx();
  void registerProperties(KxPropertyList* list) override;

  // Slots 6 and 7. Indices come from files: one at or past the length is
  // ignored by the setter and reads null.
  virtual void setElement(KxObject* element, u32 index) {
    if (index < mLength) mpArray[index] = element;
  }
  virtual KxObject* getElement(u32 index) { return index < mLength ? mpArray[index] : nullptr; }

  // Shrinking deletes the dropped elements when owning (last first); growing
  // with auto-create makes new element instances. Growth stops at the first
  // refused instance or slot, keeping what was made.
  void resize(u32 count);
  // The class name of element 0, or "".
  const char* getArrayDtiName() const;
  void setDummyString(const KxString&) {}

  KxDtiObject& getElementDTI() { return mElementDTI; }
  const KxDtiObject& getElementDTI() const { return mElementDTI; }
  // The base every element class (and every object a file puts in the array)
  // must derive from.
  void setElementBase(const KxDTI* base) {
    mElementDTI.setBaseDTI(base);
    setElementClass(base);
  }
  bool isAutoCreate() const { return mAutoCreate; }
  void setAutoCreate(bool on) { mAutoCreate = on; }

 private:
  KxDtiObject mElementDTI;
  bool mAutoCreate = false;
};

class KxDtiSelecterIntermediate : public ::KxDtiSelecter {
  KX_DECLARE_DTI(KxDtiSelecterIntermediate)
};

class KxDtiSelecter : public KxDtiSelecterIntermediate {
  KX_DECLARE_DTI(KxDtiSelecter)
};

// Registered as abstract: never created by name.
class KxArrayElement : public KxObject {
  KX_DECLARE_DTI(KxArrayElement)
};

class KxDataBuffer : public KxObject {
  KX_DECLARE_DTI(KxDataBuffer)
 public:
  KxDataBuffer() = default;
  ~KxDataBuffer() override;
  KxDataBuffer(const KxDataBuffer&) = delete;
  KxDataBuffer& operator=(const KxDataBuffer&) = delete;

  void* mpBuffer = nullptr;  // owned, from KxDataBuffer's allocator
  u32 mSize = 0;
};

class KxFuncBase : public KxObject {
  KX_DECLARE_DTI(KxFuncBase)
 public:
  KxFuncBase() = default;
  ~KxFuncBase() override;
  KxFuncBase(const KxFuncBase&) = delete;
  KxFuncBase& operator=(const KxFuncBase&) = delete;
  void registerProperties(KxPropertyList* list) override;

  // Null when unnamed.
  const char* getName() const { return mpName; }
  // An empty text (or null) leaves the name null.
  void setName(const char* text);
  void setName(const KxString& text) { setName(text.c_str()); }

  KxObject* mpOwner = nullptr;

 private:
  char* mpName = nullptr;
};

class KxFunc : public KxFuncBase {
  KX_DECLARE_DTI(KxFunc)
 public:
  u64 mPayload[2] = {};
};

class KxFunc32 : public KxFuncBase {
  KX_DECLARE_DTI(KxFunc32)
 public:
  u64 mPayload[3] = {};
};

class KxFunc32X2 : public KxFuncBase {
  KX_DECLARE_DTI(KxFunc32X2)
 public:
  u64 mPayload[3] = {};
};

class KxFuncPtr : public KxFuncBase {
  KX_DECLARE_DTI(KxFuncPtr)
 public:
  u64 mPayload[2] = {};
};

class KxFuncPtr32 : public KxFuncBase {
  KX_DECLARE_DTI(KxFuncPtr32)
 public:
  u64 mPayload[2] = {};
};

// One link of a KxList. An element with mFlgAutoDelete owns its object and
// the rest of the chain. Links come from files, so the chain is freed
// without recursion and stops at an element it already met.
class KxListElement : public KxObject {
  KX_DECLARE_DTI(KxListElement)
 public:
  KxListElement() = default;
  ~KxListElement() override;
  KxListElement(const KxListElement&) = delete;
  KxListElement& operator=(const KxListElement&) = delete;
  void registerProperties(KxPropertyList* list) override;

  KxString mString;
  KxObject* mpObject = nullptr;
  KxListElement* mpNext = nullptr;
  KxListElement* mpBack = nullptr;
  bool mFlgAutoDelete = true;
};

class KxList : public KxObject {
  KX_DECLARE_DTI(KxList)
 public:
  KxList() = default;
  ~KxList() override;
  KxList(const KxList&) = delete;
  KxList& operator=(const KxList&) = delete;
  void registerProperties(KxPropertyList* list) override;

  KxListElement* mpRoot = nullptr;
  KxListElement* mpTail = nullptr;
  bool mFlgAutoDelete = false;
};

class KxTreeDTI : public KxTree {
  KX_DECLARE_DTI(KxTreeDTI)
};

}  // namespace KxCollisionUtil
