#pragma once
// The receivers of a session's application data: sixteen entries, by index
// (0 the remote procedures, 1 the session driver, 2 the connection layer, 3
// the session's system messages, 4 the voice chat).
// Not yet: the member and self queues; a message is handed to its receiver
// at once, buffering or not.
#include "engine/core/KxObject.h"
#include "engine/network/nNetworkMemberCallback.h"

namespace nNetwork {

class Callback : public KxObject {
  KX_DECLARE_DTI(Callback)
 public:
  static constexpr u32 ENTRY_MAX = 16;

  class Entry : public KxObject {
    KX_DECLARE_DTI(Entry)
   public:
    void registerProperties(KxPropertyList* list) override;
    // Not owned.
    const MemberCallback* getReceiver() const { return mpReceiver; }
    bool isBuffering() const { return mBuffering; }
    bool isRoute() const { return mRoute; }

   private:
    friend class Callback;
    const MemberCallback* mpReceiver = nullptr;
    bool mBuffering = false;
    bool mRoute = false;
  };

  void registerProperties(KxPropertyList* list) override;

  // Indices past the last entry do nothing.
  void setEntry(u32 index, const MemberCallback* receiver, bool buffering, bool route);
  void clearEntry(u32 index);
  const Entry* getEntry(u32 index) const { return index < ENTRY_MAX ? &mEntry[index] : nullptr; }
  // One message from a route and its member: the receiver gets the route or
  // the member index as its entry asks. False when no receiver takes it.
  bool deliver(u32 index, s32 route, s32 member, const void* data, u32 length) const;

 private:
  Entry mEntry[ENTRY_MAX];
};

}  // namespace nNetwork
