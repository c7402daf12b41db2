#pragma once
// The common base of the collision object model: an active flag, a binary
// stream form and the per-frame slots the collision nodes call.
#include "engine/core/KxObject.h"
#include "engine/core/KxString.h"

class KxStream;
class KxStreamReader;
class KxStreamWriter;

namespace nCollision {

class cObjectBase : public KxObject {
  KX_DECLARE_DTI(cObjectBase)
 public:
  void registerProperties(KxPropertyList* list) override;

  // The binary form; the stream under the reader or writer carries embedded
  // object files.
  virtual bool readBinary(KxStreamReader* reader, KxStream* stream);   // slot 6
  virtual bool writeBinary(KxStreamWriter* writer, KxStream* stream);  // slot 7
  virtual void update() {}                                             // slot 8
  // Copies another object of this class or a derived one; others are left.
  virtual void copy(const cObjectBase* other);                         // slot 9
  virtual bool isActive() const { return Active; }                     // slot 10
  virtual void setActive(bool active) { Active = active; }             // slot 11

  // Setters of entries that only show a value.
  void setDummyU32(u32) {}
  void setDummyString(const KxString&) {}
  void setDummyBool(bool) {}

  bool Active = true;

 protected:
  // Whether `other` is of this object's class or derives from it.
  bool isCopyable(const cObjectBase* other) const;
};

}  // namespace nCollision
