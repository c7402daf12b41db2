#pragma once
// User processes: named pieces of the game's own code that the AI module
// calls by name, kept in named containers that are registered with the
// "UserProcess" service, and the reference through which resource data
// names a container.
#include "engine/ai/cAIObject.h"

class cAIUserProcess : public cAIObject {
  KX_DECLARE_DTI(cAIUserProcess)
 public:
  enum : u32 { MATCH_NONE = 0, MATCH_TARGET = 1, MATCH_CONTEXT = 2 };

  void registerProperties(KxPropertyList* list) override;

  // Runs the process; callers ignore the result.
  virtual u64 execute(KxObject* object, KxObject* parameter, KxObject* context);  // slot 6
  // Whether and on what to run: none, the target or the context.
  virtual u32 match(KxObject* target, KxObject* parameter, KxObject* context, bool allowContext);  // slot 7

  const char* getName() const { return mName.c_str(); }
  void setName(const char* name) { mName = name; }
  const KxDTI* getTargetClass() const { return mpTargetClass; }
  void setTargetClass(const KxDTI* record) { mpTargetClass = record; }
  const KxDTI* getParameterClass() const { return mpParameterClass; }
  void setParameterClass(const KxDTI* record) { mpParameterClass = record; }
  cAIUserProcess* getNext() const { return mpNext; }

 protected:
  KxString mName;
  const KxDTI* mpTargetClass = nullptr;
  const KxDTI* mpParameterClass = nullptr;

 private:
  friend class cAIUserProcessContainer;
  cAIUserProcess* mpNext = nullptr;
};

// A process that calls a member function of its target class.
class cAIUserProcessCallback : public cAIUserProcess {
  KX_DECLARE_DTI(cAIUserProcessCallback)
 public:
  using Function = u64 (KxObject::*)(KxObject* parameter, KxObject* context);

  // The function, and its class as the target class.
  template <class T>
  void setFunction(u64 (T::*function)(KxObject*, KxObject*)) {
    mFunction = static_cast<Function>(function);
    mpTargetClass = function ? &T::DTI : nullptr;
  }

  // Calls the function on the object; an object not of the function's class
  // is not called (0), since its code would read the wrong fields.
  u64 execute(KxObject* object, KxObject* parameter, KxObject* context) override;

 private:
  Function mFunction = nullptr;
};

class cAIUserProcessContainer : public cAIObject {
  KX_DECLARE_DTI(cAIUserProcessContainer)
 public:
  cAIUserProcessContainer() = default;
  ~cAIUserProcessContainer() override;
  cAIUserProcessContainer(const cAIUserProcessContainer&) = delete;
  cAIUserProcessContainer& operator=(const cAIUserProcessContainer&) = delete;

  void registerProperties(KxPropertyList* list) override;

  // The first process named exactly `name`; null when none.
  cAIUserProcess* findProcess(const char* name) const;
  // Appends a process, which the container then owns; false for null or one already listed.
  bool addProcess(cAIUserProcess* process);

  u32 getProcessNum() const;
  KxObject* getProcess(u32 index) const;
  // The list cannot be changed through the property: both writers do nothing.
  void setProcess(KxObject*, u32) {}
  void setProcessNum(u32) {}

  const char* getName() const { return mName.c_str(); }
  void setName(const char* name) { mName = name; }
  cAIUserProcessContainer* getNext() const { return mpNext; }

 private:
  friend class cAISvUserProcess;
  KxString mName;
  cAIUserProcess* mpHead = nullptr;
  cAIUserProcessContainer* mpNext = nullptr;
};

// The default category of state-machine node processes.
class cAIFSMProcessContainer : public cAIUserProcessContainer {
  KX_DECLARE_DTI(cAIFSMProcessContainer)
};

class cAIUserProcessReference : public cAIResource {
  KX_DECLARE_DTI(cAIUserProcessReference)
 public:
  void registerProperties(KxPropertyList* list) override;

  // The container of that name (and, with a category, of that class or one
  // derived from it) in the "UserProcess" service; null when none.
  cAIUserProcessContainer* resolveContainer() const;

  KxString mContainerName;
  KxString mCategoryName;
};

// Asks the process whether to run and runs it on the context or the target.
void runProcess(cAIUserProcess* process, KxObject* target, KxObject* parameter, KxObject* context);
