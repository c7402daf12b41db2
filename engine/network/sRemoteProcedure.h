#pragma once
// The registry of remote procedures: procedures addressed by a 32-bit id and
// listed in named groups. Application data that arrives on callback 0 of the
// first session is a big-endian procedure id followed by an encoded message;
// the message goes to the procedure of that id, or, with the keep-unknown
// flag, into a bounded store of copies.
#include <atomic>
#include <deque>
#include <map>
#include <vector>

#include "engine/core/KxString.h"
#include "engine/framework/cSystem.h"
#include "engine/network/cRemoteCall.h"

class cRemoteProcedure;
class KxStream;

class sRemoteProcedure : public cSystem {
  KX_DECLARE_DTI(sRemoteProcedure)
 public:
  // A kept copy of a received message and its sender; deleting it deletes
  // the copy.
  class cTemporaryRemoteCall : public cRemoteCall {
    KX_DECLARE_DTI(cTemporaryRemoteCall)
   public:
    cTemporaryRemoteCall() = default;
    cTemporaryRemoteCall(cRemoteCall* copy, s32 sender) : mpCopy(copy), mSender(sender) {}
    ~cTemporaryRemoteCall() override { delete mpCopy; }
    cTemporaryRemoteCall(const cTemporaryRemoteCall&) = delete;
    cTemporaryRemoteCall& operator=(const cTemporaryRemoteCall&) = delete;
    cRemoteCall* getCopy() const { return mpCopy; }
    s32 getSender() const { return mSender; }

   private:
    cRemoteCall* mpCopy = nullptr;
    s32 mSender = -1;
  };

  // Kept calls over all ids; the oldest goes first.
  static constexpr u32 KEPT_MAX = 64;
  // The most a received message may take, as a datagram's application data.
  static constexpr u32 COPY_MAX = 0x10000;

  sRemoteProcedure();
  ~sRemoteProcedure() override;
  void registerProperties(KxPropertyList* list) override;

  static sRemoteProcedure* get() { return spInstance.load(std::memory_order_acquire); }

  void reset() override;
  void update() override;
  virtual void purgeUnlocked();
  virtual void resetSettings();
  virtual void clearTemporaryCalls();
  virtual void registerProcedureProperty(KxPropertyList* list);
  virtual void spare() {}

  // Nothing when the group exists; otherwise it gets one empty table.
  void createGroup(const char* name);
  // Enters the procedure under its id (which must be free or its own) and
  // into the named group (made when missing); false for id 0 or a taken id.
  bool registerProcedure(cRemoteProcedure* procedure, const char* group);
  void unregister(cRemoteProcedure* procedure);
  cRemoteProcedure* findProcedure(u32 id) const;

  // The callback-0 handler; fewer than 4 bytes do nothing.
  void receiveData(s32 sender, const void* bytes, u32 size);
  // What receiveData reads: the id as a big-endian word, then the message.
  static bool makeCall(KxStream* stream, u32 id, cRemoteCall* message);

  bool isKeepUnknown() const { return mKeepUnknown; }
  void setKeepUnknown(bool on) { mKeepUnknown = on; }
  // The kept calls of an id, oldest first (empty for none).
  std::vector<const cTemporaryRemoteCall*> getTemporaryCalls(u32 id) const;
  u32 getTemporaryCallCount() const { return u32(mKeptOrder.size()); }

  // The "cRemoteProcedure" property: the procedures in id order.
  u32 getElementNum() const { return u32(mIndex.size()); }
  KxObject* getElement(u32 index) const;
  void setElement(KxObject*, u32) {}
  void setElementNum(u32) {}

  bool hasGroup(const char* name) const { return mGroups.count(KxString(name)) != 0; }

 private:
  struct Slot {
    cRemoteProcedure* procedure;
    s32 link;  // -1 in use, else the next free slot
  };
  struct Table {
    std::vector<Slot> slots;
    s32 freeHead = -1;
    std::map<u32, s32> ids;
  };

  void purge(bool locked);
  void keep(u32 id, cRemoteCall* message, s32 sender);

  std::map<u32, cRemoteProcedure*> mIndex;
  std::map<KxString, std::vector<Table>> mGroups;
  std::map<u32, std::deque<cTemporaryRemoteCall*>> mStore;
  std::deque<u32> mKeptOrder;  // the id of each kept call, oldest first
  bool mKeepUnknown = false;

  static std::atomic<sRemoteProcedure*> spInstance;
  static std::atomic<s32> sVisitCounter;
};
