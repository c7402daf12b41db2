#pragma once
// The bottom of the network library: the status object that knows the
// device's interface addresses, whether the network is reachable and whether
// an invite is pending, and the native functions through which sign-in,
// ranking and achievement services would be reached. This platform has none
// of those services: every native function is empty and answers from one
// table of results (the defaults are "nothing there"), which tests may set.
#include <atomic>

#include "engine/core/KxString.h"
#include "engine/network/KxNetObject.h"

struct ifaddrs;

namespace native::network {

// What the empty functions answer.
struct Results {
  bool available = false;
  bool signedIn = false;
  bool done = false;
  s32 peerCount = 0;
  s32 nextPeer = 0;
  s32 recordValue = 0;
  s32 pendingCount = 0;
  s32 pending = 0;
  s32 localId = 0;
  s32 idValue = 0;
  s32 doneStatus = 0;  // the status of a request that is done; 0 is success
};
Results getResults();
void setResults(const Results& results);
void resetResults();

// The layers the core starts and stops: each gives its argument back.
u64 startA(u64 argument);
u64 stopA(u64 argument);
u64 startB(u64 argument);
u64 stopB(u64 argument);

bool isAvailable();
bool isSignedIn();
u64 initRecord(u64 record);
u64 releaseRecord(u64 record);
u64 getLocalUser(u64 user);
u64 openBegin(u64 request);
u64 openContinue(u64 request);
bool isDone(u64 request);
s32 getDoneStatus(u64 request);
s32 getPeerCount(u64 record);
s32 nextPeer(u64 record);
s32 getRecordValue(u64 record);
s32 getPendingCount();
s32 takePending();
u64 openNamed(u64 request);
u64 closeNamed(u64 request);
u64 initId(u64 id);
s32 getLocalId(u64 id);
s32 getIdValue(u64 id);
u64 copyRecord(u64 record);
u64 copyNativeId(u64 id);
u64 rankingRequestA(u64 request);
u64 rankingRequestB(u64 request);
u64 rankingRequestC(u64 request);
u64 rankingRequestD(u64 request);
u64 achievementRequestA(u64 request);
u64 achievementRequestB(u64 request);
u64 achievementRequestC(u64 request);

// The ranking requests: rankingRequestA submits, B loads by rank, C loads the
// scores of given players; each takes the address of a RankingRequest.
struct RankingEntry {
  char name[33] = {};  // up to 32 characters; not always terminated
  s32 rank = 0;
  s64 score = 0;
  s32 player = 0;  // the platform's player identifier, 0 for none
};
struct RankingRequest {
  const char* board = nullptr;
  s64 score = 0;                         // submit
  u32 first = 0;                         // load by rank
  s32 count = 0;                         // load: entries asked for
  const char* const* players = nullptr;  // load for players: their id texts
  RankingEntry* entries = nullptr;       // load: room for count entries
  s32 entryCount = 0;                    // load: what the platform returned
};
// What a load answers: the entries copied into the request's room (as many
// as it holds) and the count reported, which the platform does not check
// against the room. Cleared by resetResults.
void setRankingEntries(const RankingEntry* entries, s32 count, s32 reported);

}  // namespace native::network

class KxNetNativeLayer : public KxNetObject {
 public:
  static constexpr u32 ADDRESS_MAX = 8;
  static constexpr u32 VALUE_MAX = 8;
  // The network is checked for reachability this often.
  static constexpr u64 REACHABILITY_INTERVAL_MS = 10000;

  struct Address {
    u8 bytes[16] = {};
    u8 length = 0;  // 4 for IPv4, 16 for IPv6
    u8 pad = 0;
  };
  static_assert(sizeof(Address) == 18);

  // Registers the singleton and scans the interface addresses.
  explicit KxNetNativeLayer(u8 option = 0);
  ~KxNetNativeLayer() override;

  static KxNetNativeLayer* get() { return spInstance.load(std::memory_order_acquire); }
  // The interface list a scan walks instead of the system's (null is an
  // empty list), and the way back to the system's; for tests.
  static void useInterfaceList(const ifaddrs* list);
  static void useSystemInterfaces();

  void update();
  bool hasPendingInvite() const;
  s32 takePendingInvite();
  void getAddress(u32 index, Address* out) const;
  void getValue(u32 index, u64* out) const;
  u32 getAddressCount() const { return mAddressCount; }
  bool isReachable() const { return mReachable.load(std::memory_order_acquire); }
  u8 getStatusA() const { return mStatusA; }
  u8 getOption() const { return mOption; }
  s32 getValueA() const { return s32(mValues[1]); }
  s32 getInterfaceIndex() const;
  // Which scanned address the unique value takes.
  void setInterfaceIndex(s32 index);

  // The unique value of the local peer service: the selected interface's
  // first four address bytes above the process id; an index outside the
  // scanned addresses gives zero address bytes.
  u64 getUniqueValue() const;

  // A null or empty text leaves a name empty; getters give "" when unset.
  void setName1(const char* name);
  void setName2(const char* name);
  const char* getName1() const { return mName1.c_str(); }
  const char* getName2() const { return mName2.c_str(); }
  const char* getTextA() const { return mTextA.c_str(); }
  const char* getTextB() const { return mTextB.c_str(); }

 private:
  void scanAddresses();

  u8 mStatusA = 0;
  std::atomic<bool> mReachable{true};
  Address mAddresses[ADDRESS_MAX];
  u32 mAddressCount = 0;
  u64 mValues[VALUE_MAX] = {};
  s32 mInterfaceIndex = 0;
  u64 mLastCheck = 0;
  u8 mOption = 0;
  KxString mTextA;
  KxString mTextB;
  s32 mPendingInvite = 0;
  KxString mName1;
  KxString mName2;

  static std::atomic<KxNetNativeLayer*> spInstance;
  static std::atomic<const ifaddrs*> spInterfaceList;
  static std::atomic<bool> sInterfaceListGiven;
};
