#pragma once
// The service that lists the live state-machine instances. Machines add and
// remove themselves from any thread, under the service lock.
#include "engine/ai/cAIService.h"

class cAIFSM;
class cAISvFSM;

class cAISvFSM : public cAIService {
  KX_DECLARE_DTI(cAISvFSM)
 public:
  class FSMInfo : public KxObject {
    KX_DECLARE_DTI(FSMInfo)
   public:
    ~FSMInfo() override { mpOwner = nullptr; }
    void registerProperties(KxPropertyList* list) override;

    // The low half of the record's own address: a number distinct for every live record.
    u32 getInfoID() const { return u32(reinterpret_cast<uintptr_t>(this)); }
    void setInfoID(u32) {}

    cAIFSM* mpFSM = nullptr;
    FSMInfo* mpPrev = nullptr;
    FSMInfo* mpNext = nullptr;
    cAISvFSM* mpOwner = nullptr;
  };

  cAISvFSM() = default;
  ~cAISvFSM() override;

  void registerProperties(KxPropertyList* list) override;

  void addFSM(cAIFSM* fsm);
  void removeFSM(cAIFSM* fsm);

  u32 getFSMInfoNum();
  KxObject* getFSMInfo(u32 index);
  // The list cannot be changed through the property: both writers do nothing.
  void setFSMInfo(KxObject*, u32) {}
  void setFSMInfoNum(u32) {}

 private:
  FSMInfo* mpHead = nullptr;
  FSMInfo* mpTail = nullptr;
};
