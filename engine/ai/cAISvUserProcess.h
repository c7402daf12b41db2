#pragma once
// The service where user-process containers and user objects are registered:
// state machines find their processes here, condition trees the objects
// whose fields they read.
#include "engine/ai/cAIService.h"
#include "engine/core/KxPropertyList.h"

class cAIUserProcessContainer;

class cAISvUserProcess : public cAIService {
  KX_DECLARE_DTI(cAISvUserProcess)
 public:
  // One user object: its class record, the object and a list of its fields.
  class UserObjectInfo : public KxObject {
    KX_DECLARE_DTI(UserObjectInfo)
   public:
    const KxDTI* getClass() const { return mpClass; }
    KxObject* getObject() const { return mpObject; }
    KxPropertyList* getPropertyList() { return &mProperties; }
    UserObjectInfo* getNext() const { return mpNext; }

   private:
    friend class cAISvUserProcess;
    const KxDTI* mpClass = nullptr;
    KxObject* mpObject = nullptr;
    KxPropertyList mProperties;
    UserObjectInfo* mpNext = nullptr;
  };

  cAISvUserProcess() = default;
  ~cAISvUserProcess() override;

  void registerProperties(KxPropertyList* list) override;

  // The first container named exactly `name` (of `record` or a class derived from it).
  cAIUserProcessContainer* findContainer(const char* name);
  cAIUserProcessContainer* findContainer(const char* name, const KxDTI* record);
  // The first user object whose class record has exactly this name.
  UserObjectInfo* findUserObject(const char* className);

  // Appends a container, which the service then owns; false for null or one already listed.
  bool addContainer(cAIUserProcessContainer* container);
  // Registers an object under a class record (its own when null) with a list
  // of its fields; the object stays the caller's. An object already
  // registered keeps its record, which is returned.
  UserObjectInfo* addUserObject(const KxDTI* record, KxObject* object);
  // Takes every record of the object out; false when there was none.
  bool removeUserObject(KxObject* object);

  u32 getContainerNum();
  KxObject* getContainer(u32 index);
  // The list cannot be changed through the property: both writers do nothing.
  void setContainer(KxObject*, u32) {}
  void setContainerNum(u32) {}

 private:
  cAIUserProcessContainer* mpContainers = nullptr;
  UserObjectInfo* mpUserObjects = nullptr;
};
