#pragma once
// Tasks: units of work that the AI system steps once a frame on the main
// system's job threads until they report that they are done.
#include <atomic>
#include <limits>

#include "engine/ai/cAIObject.h"

// One job step: a member function without arguments of an object.
class cAITaskJobPrim : public cAIObject {
  KX_DECLARE_DTI(cAITaskJobPrim)
 public:
  using Function = void (KxObject::*)();

  template <class T>
  void set(T* object, void (T::*function)()) {
    mpObject = object;
    mFunction = static_cast<Function>(function);
  }
  void step() {
    if (mpObject && mFunction) (mpObject->*mFunction)();
  }
  cAITaskJobPrim* getNext() const { return mpNext; }

 private:
  friend class cAITaskJobPrimList;
  KxObject* mpObject = nullptr;
  Function mFunction = nullptr;
  cAITaskJobPrim* mpNext = nullptr;
};

class cAITaskJobPrimList : public cAIObject {
  KX_DECLARE_DTI(cAITaskJobPrimList)
 public:
  cAITaskJobPrimList() = default;
  ~cAITaskJobPrimList() override;
  cAITaskJobPrimList(const cAITaskJobPrimList&) = delete;
  cAITaskJobPrimList& operator=(const cAITaskJobPrimList&) = delete;

  // Appends a primitive, which the list then owns; false for null or one already listed.
  bool push(cAITaskJobPrim* prim);
  cAITaskJobPrim* getFirst() const { return mpHead; }

 private:
  cAITaskJobPrim* mpHead = nullptr;
};

class cAITask : public cAIObject {
  KX_DECLARE_DTI(cAITask)
 public:
  enum : u32 { STATUS_RUNNING = 0, STATUS_FINISHED = 3 };
  enum : u32 { MODE_STEP = 0, MODE_WAIT = 1 };

  cAITask() = default;
  // A task still in the AI system's list takes itself out.
  ~cAITask() override;
  cAITask(const cAITask&) = delete;
  cAITask& operator=(const cAITask&) = delete;

  void registerProperties(KxPropertyList* list) override;
  virtual void onTaskHook() {}  // slot 6: does nothing

  // The job the AI system queues for the task once a frame: a finished run
  // sets the status to finished and calls the completion callback.
  void jobStep(u32 argument);
  // Steps the current job primitive: once when the budget (the allow time
  // times the system's step scale) is 0, else up to the budget's count of
  // steps within the frame while not done. True when done.
  bool runSteps();
  // The allow time times the scale as a step count, saturated to 0 ... 2^64-1.
  static u64 stepBudget(f32 allowTime, u64 scale);

  cAITaskJobPrimList* getJobList() { return &mJobList; }
  cAITaskJobPrim* getCurrentJob() const { return mpCurrentJob; }
  void setCurrentJob(cAITaskJobPrim* prim) { mpCurrentJob = prim; }

  u32 getTaskStatus() const { return mTaskStatus; }
  void setTaskStatus(u32 status) { mTaskStatus = status; }
  bool isDone() const { return mDone.load(std::memory_order_acquire); }
  void setDone(bool done) { mDone.store(done, std::memory_order_release); }
  f32 getTaskAllowTime() const { return mTaskAllowTime; }
  void setTaskAllowTime(f32 frames) { mTaskAllowTime = frames; }
  u32 getMode() const { return mMode; }
  void setMode(u32 mode) { mMode = mode; }

  template <class T>
  void setCallback(T* object, void (T::*function)()) {
    mpCallbackObject = object;
    mCallback = static_cast<cAITaskJobPrim::Function>(function);
  }
  void clearCallback() {
    mpCallbackObject = nullptr;
    mCallback = nullptr;
  }

  cAITask* getNext() const { return mpNext; }

 private:
  friend class sAI;
  cAITaskJobPrimList mJobList;
  cAITaskJobPrim* mpCurrentJob = nullptr;
  u32 mTaskStatus = STATUS_RUNNING;
  std::atomic<bool> mDone{false};
  f32 mTaskAllowTime = std::numeric_limits<f32>::max();
  cAITask* mpPrev = nullptr;
  cAITask* mpNext = nullptr;
  bool mListed = false;
  u32 mMode = MODE_STEP;
  KxObject* mpCallbackObject = nullptr;
  cAITaskJobPrim::Function mCallback = nullptr;
};
