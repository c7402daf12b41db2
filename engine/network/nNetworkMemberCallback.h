#pragma once
// A receiver of session data: a target object and one of its member
// functions taking (id, bytes, size). Held by value; free while it has no
// target.
#include "engine/core/KxObject.h"

namespace nNetwork {

class MemberCallback {
 public:
  using Function = void (KxObject::*)(s32 id, const void* bytes, u32 size);

  MemberCallback() = default;
  template <class T>
  MemberCallback(T* target, void (T::*function)(s32, const void*, u32))
      : mpTarget(target), mFunction(target ? static_cast<Function>(function) : nullptr) {}

  // False (and nothing called) while free.
  bool invoke(s32 id, const void* bytes, u32 size) const {
    if (!mpTarget || !mFunction) return false;
    (mpTarget->*mFunction)(id, bytes, size);
    return true;
  }
  KxObject* getTarget() const { return mpTarget; }
  bool isFree() const { return mpTarget == nullptr; }
  void clear() { *this = MemberCallback(); }

 private:
  KxObject* mpTarget = nullptr;
  Function mFunction = nullptr;
};

}  // namespace nNetwork
