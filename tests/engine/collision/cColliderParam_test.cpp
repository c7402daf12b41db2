// The collider parameter objects: their defaults, their property lists in
// order, the fixed "ver" entry and the user data's ownership flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/collision/cColliderGeometryParam.h"
#include "engine/collision/cColliderNodeParam.h"
#include "engine/core/KxPropertyList.h"

namespace {

// Checks the two collider parameter classes through the properties they register and the getters
// that read the same fields. The entries helper flattens a property list into Entry values, so
// names, types, no-save flags and order are compared in one step. Other tests write through named
// properties and read the result back through getters. UserData counts its deletions in gDeleted,
// which shows whether a parameter's destructor deleted the object it pointed to.
struct Entry {
  std::string name;
  u16 type;
  bool second;  // an editor-facing name, not saved
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(KxObject& o) {
  KxPropertyList list;
  // The object describes itself into the list; names are then copied into strings, so the result
  // does not depend on the list, which ends with this call.
  o.registerProperties(&list);
  std::vector<Entry> out;
  for (u32 i = 0; i < list.getCount(); ++i) {
    const KxProperty* p = list.getProperty(i);
    out.push_back({p->getName(), p->getType(), (p->getFlags() & KX_PROP_NO_SAVE) != 0});
  }
  return out;
}

// Counts its deletions, so the test sees whether the owner deleted it.
int gDeleted = 0;
struct UserData : KxObject {
  ~UserData() override { ++gDeleted; }
};

TEST(cColliderNodeParam, FreshParameterIsPassiveOnly) {
  cColliderNodeParam p;
  // The type, group and attribute all start with their 32 bits set.
  EXPECT_EQ(p.getColliderType(), 0xFFFFFFFFu);
  EXPECT_FALSE(p.isUseActive());
  EXPECT_TRUE(p.isUsePassive());
  EXPECT_FALSE(p.isUsePush());
  EXPECT_EQ(p.getGroup(), 0xFFFFFFFFu);
  EXPECT_EQ(p.getAttribute(), 0xFFFFFFFFu);
  EXPECT_EQ(p.getActiveUseFunctionID(), 1u);
  EXPECT_EQ(p.getUserDataPtr(), nullptr);
  EXPECT_FALSE(p.isAutoDeleteUserDataPtr());
  EXPECT_EQ(cColliderGeometryParam().getAttribute(), 0xFFFFFFFFu);
}

TEST(cColliderNodeParam, RegistersUnderTheIntermediateBase) {
  for (const KxDTI* d : {&cColliderNodeParam::DTI, &cColliderGeometryParam::DTI}) {
    // Compares addresses, so a lookup by name must lead to the class's own static DTI object and
    // not to an equal one.
    EXPECT_EQ(KxDTI::findByName(d->getName()), d);
    EXPECT_EQ(d->getParent(), &nCollision::cAllocaterIntermediate::DTI);
  }
  EXPECT_STREQ(cColliderNodeParam::DTI.getName(), "cColliderNodeParam");
  EXPECT_STREQ(cColliderGeometryParam::DTI.getName(), "cColliderGeometryParam");
}

TEST(cColliderNodeParam, PropertiesInOrder) {
  constexpr u16 U16 = KX_PROP_U16, U32 = KX_PROP_U32, B = KX_PROP_BOOL, REF = KX_PROP_CLASSREF;
  cColliderNodeParam node;
  // Names may repeat: ColliderType and Attribute each appear twice here as unsaved entries, beside
  // the saved mColliderType and mAttribute. The order counts, as the lists are compared element by
  // element.
  const std::vector<Entry> nodeWant = {
      {"ver", U16, false},           {"ColliderType", U32, true},   {"mColliderType", U32, false},
      {"mFlgUseActive", B, false},   {"mFlgUsePassive", B, false},  {"mActiveUseFunctionID", U32, false},
      {"mFlgUsePush", B, false},     {"Attribute", U32, true},      {"mGroup", U32, false},
      {"mAttribute", U32, false},    {"mpUserDataPtr", REF, true},  {"mFlgAutoDeleteUserDataPtr", B, true},
      {"ColliderType", U32, true},   {"ColliderActive", B, true},   {"ColliderPassive", B, true},
      {"ColliderPush", B, true},     {"Group    ", U32, true},      {"Attribute", U32, true},
      {"ActiveFunc", U32, true},
  };
  EXPECT_EQ(entries(node), nodeWant);
  cColliderGeometryParam geometry;
  const std::vector<Entry> geometryWant = {
      {"ver", U16, false}, {"Attribute", U32, true}, {"mAttribute", U32, false}, {"Attribute", U32, true}};
  EXPECT_EQ(entries(geometry), geometryWant);
}

TEST(cColliderNodeParam, SecondNamesEditTheSameFields) {
  cColliderNodeParam p;
  KxPropertyList list;
  p.registerProperties(&list);
  list.findProperty("ColliderActive")->setBool(true);
  list.findProperty("ColliderPassive")->setBool(false);
  // The four trailing spaces belong to the name.
  list.findProperty("Group    ")->setU32(4);
  list.findProperty("ActiveFunc")->setU32(9);
  // Two entries bear this name; the one the lookup returns must write the field that
  // getColliderType reads.
  list.findProperty("ColliderType")->setU32(3);
  list.findProperty("Attribute")->setU32(0x30);
  EXPECT_TRUE(p.isUseActive());
  EXPECT_FALSE(p.isUsePassive());
  EXPECT_EQ(p.getGroup(), 4u);
  EXPECT_EQ(p.getActiveUseFunctionID(), 9u);
  EXPECT_EQ(p.getColliderType(), 3u);
  EXPECT_EQ(p.getAttribute(), 0x30u);
}

TEST(cColliderNodeParam, VersionReadsOneAndIgnoresWrites) {
  cColliderNodeParam node;
  cColliderGeometryParam geometry;
  for (KxObject* o : {static_cast<KxObject*>(&node), static_cast<KxObject*>(&geometry)}) {
    KxPropertyList list;
    o->registerProperties(&list);
    KxProperty* ver = list.findProperty("ver");
    ASSERT_NE(ver, nullptr);
    // The write is accepted without effect, so the entry still reads 1 and not 7.
    ver->setU16(7);
    EXPECT_EQ(ver->getU16(), 1u);
  }
}

TEST(cColliderNodeParam, UserDataIsDeletedOnlyWithItsFlag) {
  struct Case {
    bool autoDelete;
    int deleted;
  };
  for (const Case c : {Case{false, 0}, Case{true, 1}}) {
    gDeleted = 0;
    UserData* data = new UserData;
    {
      auto* p = new cColliderNodeParam;
      KxPropertyList list;
      p->registerProperties(&list);
      // The pointer and its flag are set through the properties, and the parameter's destructor
      // then acts on both.
      list.findProperty("mpUserDataPtr")->setClass(data);
      list.findProperty("mFlgAutoDeleteUserDataPtr")->setBool(c.autoDelete);
      EXPECT_EQ(p->getUserDataPtr(), data);
      delete p;
    }
    EXPECT_EQ(gDeleted, c.deleted) << c.autoDelete;
    // With the flag off the object outlives the parameter, so the test deletes it, after the count
    // has been checked.
    if (!c.autoDelete) delete data;
  }
}

}  // namespace
