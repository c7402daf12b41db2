#pragma once
// A procedure that peers address by a 32-bit id: the remote procedure
// system hands it every message received for that id. Registered under one
// or more group names; deleted by the next purge once mKill is set.
#include <set>

#include "engine/core/KxString.h"
#include "engine/core/NativeThread.h"
#include "engine/network/cRemoteCall.h"
#include "engine/network/nNetworkMemberCallback.h"

class sRemoteProcedure;

class cRemoteProcedure : public KxObject {
  KX_DECLARE_DTI(cRemoteProcedure)
 public:
  // What getReceiver may name: handles a message in one pass.
  class Receiver {
   public:
    virtual ~Receiver() = default;
    virtual bool onRemoteCall(cRemoteCall* message, bool firstPass, s32 sender) = 0;
  };

  explicit cRemoteProcedure(u32 id = 0);
  ~cRemoteProcedure() override;
  cRemoteProcedure(const cRemoteProcedure&) = delete;
  cRemoteProcedure& operator=(const cRemoteProcedure&) = delete;
  void registerProperties(KxPropertyList* list) override;

  // Calls the bound handler; false when none is bound.
  virtual bool invoke(s32 id, const void* bytes, u32 size);
  virtual bool onReceive(cRemoteCall* message, bool firstPass, s32 sender);
  // Both passes run, the first one first; true when either handled it.
  virtual bool receive(cRemoteCall* message, s32 sender);
  virtual bool dispatch(cRemoteCall* message, bool firstPass, s32 sender);
  virtual Receiver* getReceiver(cRemoteCall* message, bool firstPass, s32 sender);

  bool deliver(cRemoteCall* message, bool firstPass, s32 sender);

  void bind(const nNetwork::MemberCallback& handler) { mHandler = handler; }
  u32 getId() const { return mID; }
  void setId(u32 id) { mID = id; }
  const KxString& getGroup() const { return mGroup; }
  void setGroup(const char* group) { mGroup = group; }
  bool isValid() const { return mValid; }
  void setValid(bool on) { mValid = on; }
  bool isKill() const { return mKill; }
  void setKill(bool on) { mKill = on; }
  const std::set<KxString>& getGroupNames() const { return mGroupNames; }

 private:
  friend class sRemoteProcedure;

  std::set<KxString> mGroupNames;
  bool mValid = true;
  bool mKill = false;
  s32 mTableIndex = 0;
  s32 mVisitStamp = 0;
  u32 mID;
  KxString mGroup;
  NativeMutex mMutex;
  nNetwork::MemberCallback mHandler;
};

// A procedure that every member of the first session answers.
class cRemoteProcedureAsync : public cRemoteProcedure {
  KX_DECLARE_DTI(cRemoteProcedureAsync)
 public:
  // The answer of one member; no fields of its own, raw form.
  class MsgQXRV_Async : public cRemoteCall {
    KX_DECLARE_DTI(MsgQXRV_Async)
   public:
    MsgQXRV_Async() { mAttribute = ATTRIBUTE_RAW; }

    // Fills what would be padding: the raw form sends every byte of the image.
    u32 mFill = 0;
  };

  explicit cRemoteProcedureAsync(u32 id = 0) : cRemoteProcedure(id) {}

  bool dispatch(cRemoteCall* message, bool firstPass, s32 sender) override;
  // Senders outside member indices 0-31 are ignored.
  virtual void onAnswer(cRemoteCall* message, s32 member);

  u32 getAnsweredMask() const { return mAnswered; }
  bool isComplete() const { return mComplete; }

 private:
  u32 mAnswered = 0;
  f32 mScale = 1.0f;
  u8 mFlag = 1;
  bool mComplete = false;
};
