#pragma once
// The entry / match / terminate agreement among a session's members: each
// member announces whether it has entered; the host starts the match and
// later ends it for everyone. Match and terminate messages are taken only
// from the current host; an entry message changes only its sender's bit.
#include "engine/core/KxObject.h"

class cRemoteCall;

namespace nNetwork {

class Session;

class Match : public KxObject {
  KX_DECLARE_DTI(Match)
 public:
  // The error a message moving the session back gives its sender's route.
  static constexpr u32 ERROR_BACKWARD = 0x80050000;

  Match() = default;
  void registerProperties(KxPropertyList*) override {}

  virtual void update();
  virtual void setOwner(Session* session) { mpSession = session; }
  // Every system message the session receives, from member `sender`.
  virtual void receive(s32 sender, cRemoteCall* message);
  virtual void reset();
  virtual void onMemberJoined(s32 member);
  virtual void onHostChanged(s32 member);
  // True when they changed or accepted something.
  virtual bool enterEntry();
  virtual bool leaveEntry();
  virtual bool requestMatch();
  virtual bool requestTerminate();

  bool isMatchRequested() const { return mMatchRequest; }
  bool isTerminateRequested() const { return mTerminateRequest; }

 private:
  bool inSession() const;
  bool isMatched() const;
  bool isTerminated() const;
  bool isLocalHost() const;
  void setEntry(s32 member, bool on);
  void sendMatch(s32 destination, bool forceFlag);
  void sendTerminate(s32 destination, bool forceFlag);
  void onMatch(bool flag, u64 mask, s32 sender);
  void onTerminate(bool flag, u64 mask, s32 sender);

  Session* mpSession = nullptr;
  bool mEntryAnnounced = false;
  bool mMatchRequest = false;
  bool mTerminateRequest = false;
};

}  // namespace nNetwork
