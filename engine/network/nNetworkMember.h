#pragma once
// One member slot of a session: its session key, its message tag and the
// route it is reached by.
// Not yet: the member information record, the state bits, groups, talking
// and newbie times, and the unique id bytes.
#include <atomic>

#include "engine/core/KxObject.h"

namespace nNetwork {

class Member : public KxObject {
  KX_DECLARE_DTI(Member)
 public:
  Member() = default;
  ~Member() override = default;
  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;
  void registerProperties(KxPropertyList* list) override;

  void reset();

  u32 getId() const { return mId; }
  void setId(u32 key) { mId = key; }
  // The own slot counts tagged sends; a remote slot keeps the tag of the last
  // whole message from that member.
  u32 getTag() const { return mTag.load(std::memory_order_acquire); }
  void setTag(u32 tag) { mTag.store(tag, std::memory_order_release); }
  u32 incrementTag() { return mTag.fetch_add(1, std::memory_order_acq_rel) + 1; }
  s32 getRouteIndex() const { return mRouteIndex; }
  void setRouteIndex(s32 index) { mRouteIndex = index; }

 private:
  u32 mId = 0;
  std::atomic<u32> mTag{0};
  s32 mRouteIndex = -1;
};

}  // namespace nNetwork
