#pragma once
// The library's achievement back end: achievement requests run as jobs of its
// own queue against the platform's achievement functions, and every result
// goes to one listener. The network core owns it and updates it each frame.
#include "engine/network/KxNetJob.h"

// Job kinds.
enum : s32 {
  KX_NET_JOB_ACHIEVEMENT_INIT = 0x401,
  KX_NET_JOB_ACHIEVEMENT_SIGN_IN = 0x402,
  KX_NET_JOB_ACHIEVEMENT_QUERY = 0x403,       // user, number
  KX_NET_JOB_ACHIEVEMENT_UNLOCK = 0x404,      // user, number
  KX_NET_JOB_ACHIEVEMENT_QUERY_LIST = 0x405,  // user, list {s32 count, count numbers}
  KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST = 0x406, // user, list as for 0x405
};

// Fatal numbers set on a job.
enum : u32 {
  KX_NET_FATAL_ACHIEVEMENT_NO_LIST = 0x800b0002,  // or native status 9 or 10
  KX_NET_FATAL_ACHIEVEMENT_STATUS_3 = 0x800b0003,
  KX_NET_FATAL_ACHIEVEMENT_SIGNED_IN = 0x800b0004,
  KX_NET_FATAL_ACHIEVEMENT_NOT_SIGNED_IN = 0x800b0005,
  KX_NET_FATAL_ACHIEVEMENT_STATUS_11 = 0x800b0008,
  KX_NET_FATAL_ACHIEVEMENT_FAILED = 0x800b0012,
  KX_NET_FATAL_ACHIEVEMENT_STATUS_7 = 0x800b0031,
};

// seq is the job's sequence number, error its fatal record, user the
// request's user value.
class KxNetAchievementListener {
 public:
  using Fatal = KxNetObject::Fatal;
  virtual ~KxNetAchievementListener() = default;
  virtual void onRelease() {}
  virtual void onInit(u32 /*seq*/, s32 /*zero*/) {}
  virtual void onInitError(u32 /*seq*/, const Fatal* /*error*/) {}
  virtual void onSignIn(u32 /*seq*/) {}
  virtual void onSignInError(u32 /*seq*/, const Fatal* /*error*/) {}
  virtual void onQuery(u32 /*seq*/, u64 /*user*/, s32 /*number*/, bool /*unlocked*/) {}
  virtual void onQueryError(u32 /*seq*/, const Fatal* /*error*/, u64 /*user*/, s32 /*number*/) {}
  virtual void onUnlock(u32 /*seq*/, u64 /*user*/, s32 /*number*/) {}
  virtual void onUnlockError(u32 /*seq*/, const Fatal* /*error*/, u64 /*user*/, s32 /*number*/) {}
  virtual void onQueryEach(u64 /*user*/, s32 /*number*/, bool /*unlocked*/) {}
  virtual void onQueryEachError(const Fatal* /*error*/, u64 /*user*/, s32 /*number*/) {}
  virtual void onQueryAll(u32 /*seq*/, u64 /*user*/) {}
  virtual void onUnlockEach(u64 /*user*/, s32 /*number*/) {}
  virtual void onUnlockEachError(const Fatal* /*error*/, u64 /*user*/, s32 /*number*/) {}
  virtual void onUnlockAll(u32 /*seq*/, u64 /*user*/) {}
};

class KxNetAchievement : public KxNetObject, public KxNetJobHandler {
 public:
  static constexpr u32 ID_TEXT_SIZE = 102;
  // The longest list of numbers one request takes.
  static constexpr s32 LIST_MAX = 4096;
  // How long destruction waits for aborted jobs to report.
  static constexpr u32 DRAIN_LIMIT_MS = 2000;
  static constexpr u32 DRAIN_STEP_MS = 17;

  KxNetAchievement();
  ~KxNetAchievement() override;

  void setListener(KxNetAchievementListener* listener);
  void clearListener();
  KxNetAchievementListener* getListener() const;
  void postInit(u32* out);
  void update();

  KxNetJobQueue* getQueue() { return &mQueue; }
  bool isSignedIn() const;
  const char* getIdText() const { return mIdText; }

  // The platform name of achievement number: text B then the number,
  // cut to the 102-byte buffer.
  static void makeIdText(char* out, const char* prefix, s32 number);

  // ---- the job handler ----
  bool canStart(KxNetJob* job) override;
  s32 start(KxNetJob* job) override;
  s32 updateJob(KxNetJob* job) override;
  void onJobFinish(KxNetJob* job) override;
  void onJobError(KxNetJob* job) override;

 private:
  static constexpr s32 PHASE_ERROR = 100;

  s32 updateInit(KxNetJob* job);
  s32 updateSignIn(KxNetJob* job);
  s32 updateOne(KxNetJob* job, bool unlock);
  s32 updateQueryList(KxNetJob* job);
  s32 updateUnlockList(KxNetJob* job);
  // The first phase of both list jobs: signed in and given a list, else the
  // job fails; answers whether it may go on.
  bool startListJob(KxNetJob* job, bool haveList);
  // 0 while the platform is busy, 1 on success, -1 with the job's fatal
  // record set from the native status.
  s32 poll(KxNetJob* job);
  void buildIdText(s32 number);
  void freeResults();
  // The list of a 0x405/0x406 job: count and numbers, or false for none.
  static bool readList(const KxNetJob* job, s32* count, const s32** numbers);
  template <class F>
  void tell(F f);

  KxNetJobQueue mQueue;
  KxNetAchievementListener* mpListener = nullptr;
  char mIdText[ID_TEXT_SIZE] = {};
  s32 mPosition = 0;
  u8* mpResults = nullptr;
  u8 mResult = 0;
  u8 mSignedIn = 0;
};
