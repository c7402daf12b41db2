// The AI system and its services: the built-in service, creating and adding
// services, the read-only service list, the two passes with pause and single
// step, the hooks, and the state-machine and user-process services.
#include "engine/ai/sAI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ai/cAISvFSM.h"
#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/cAIUserProcess.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"

namespace {

// The log that all test services write to, in call order. It outlives a single test, so the
// fixture empties it, and a test that measures several calls has to clear it between them.
std::vector<std::string> gCalls;

// Records each call as the service's name and the hook, such as "A:update", which lets one
// comparison check both who was called and in what order.
class cAITestService : public cAIService {
  KX_DECLARE_DTI(cAITestService)
 public:
  void update() override { gCalls.push_back(std::string(getName()) + ":update"); }
  void onFirstHook() override { gCalls.push_back(std::string(getName()) + ":first"); }
  void onLastHook(const KxVector3& offset, const KxVector3& origin) override {
    // Only the x parts are logged, cut to whole numbers, so tests should pass whole values there.
    gCalls.push_back(std::string(getName()) + ":last " + std::to_string(int(offset.x)) + " " +
                     std::to_string(int(origin.x)));
  }
};
KX_DEFINE_DTI(cAITestService, cAIService, 0);

// Adds nothing but a class of its own, for telling searches by exact class from searches that
// accept derived ones.
class cAITestServiceEx : public cAITestService {
  KX_DECLARE_DTI(cAITestServiceEx)
};
KX_DEFINE_DTI(cAITestServiceEx, cAITestService, 0);

// A registered class that can be found by name but does not derive from cAIService, so
// createService has to check the kind and not just the name.
class cAITestNotService : public cAIObject {
  KX_DECLARE_DTI(cAITestNotService)
};
KX_DEFINE_DTI(cAITestNotService, cAIObject, 0);

// Service ids are this checksum, with this start value, over the class name, a dash and the
// service's name.
u32 crcOf(const char* text) { return calcCrc32(text, 0xffffffffu); }

std::vector<cAIService*> services(sAI& ai) {
  // Follows the system's linked list, so the result is in list order with the built-in
  // user-process service at index 0. It is a snapshot and does not follow later additions.
  std::vector<cAIService*> out;
  for (cAIService* s = ai.getFirstService(); s; s = s->getNext()) out.push_back(s);
  return out;
}

class sAITest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls.clear(); }
  // The test framework builds a new fixture for each test, so each starts with a new system
  // holding just the built-in service.
  sAI mAI;
};

}  // namespace

TEST_F(sAITest, ConstructionMakesTheUserProcessService) {
  EXPECT_EQ(sAI::get(), &mAI);
  KxPropertyList list;
  mAI.registerProperties(&list);
  KxProperty* p = list.findProperty("ServiceList");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->getFlags() & KX_PROP_NO_SAVE);
  ASSERT_EQ(p->getArrayCount(), 1u);
  // An array property works on one element at a time: the index has to be set before getClass or
  // setClass.
  p->setIndex(0);
  auto* service = kxCast<cAISvUserProcess>(p->getClass());
  ASSERT_NE(service, nullptr);
  EXPECT_STREQ(service->getName(), "UserProcess");
  EXPECT_EQ(service->getID(), crcOf("cAISvUserProcess-UserProcess"));
  KxPropertyList fields;
  service->registerProperties(&fields);
  ASSERT_NE(fields.findProperty("mDTI"), nullptr);
  EXPECT_STREQ(fields.findProperty("mDTI")->getString(), "cAISvUserProcess");
  // The class name is shown as a property but cannot be edited; the write is dropped without an
  // error.
  fields.findProperty("mDTI")->setString("cAISvFSM");  // ignored
  EXPECT_STREQ(fields.findProperty("mDTI")->getString(), "cAISvUserProcess");
  EXPECT_STREQ(fields.getFirst()->getName(), "mName");
  EXPECT_NE(fields.findProperty("ContainerList"), nullptr);
}

TEST_F(sAITest, TheGlobalPointerFollowsTheSystem) {
  EXPECT_EQ(sAI::get(), &mAI);
  {
    sAI* other = new sAI;
    EXPECT_EQ(sAI::get(), other);
    delete other;
  }
  // The newer system took over the pointer, and its deletion clears it. The pointer does not go
  // back to mAI, although mAI still exists.
  EXPECT_EQ(sAI::get(), nullptr);
}

TEST_F(sAITest, CreateServiceTakesOnlyServiceClasses) {
  struct Case {
    const char* className;
    bool added;
  } cases[] = {{"cAINoSuchClass", false}, {"cAITestNotService", false}, {"sAI", false},
               {"cAIService", true},      {"cAITestService", true},     {nullptr, false}};
  for (const Case& c : cases) {
    // Counting before and after shows that a refused request leaves no entry behind, beyond
    // returning null.
    const size_t before = services(mAI).size();
    // The same name serves for all cases. cAIService and cAITestService can both be added under it
    // because a duplicate needs the class to match as well.
    cAIService* s = mAI.createService(c.className, "Named");
    EXPECT_EQ(s != nullptr, c.added) << (c.className ? c.className : "null");
    EXPECT_EQ(services(mAI).size(), before + (c.added ? 1 : 0));
  }
  EXPECT_EQ(sAI::get(), &mAI);  // no second system was made
}

TEST_F(sAITest, ADuplicateServiceReturnsTheFirst) {
  cAIService* first = mAI.createService("cAITestService", "A");
  ASSERT_NE(first, nullptr);
  // Same class and same name: the existing service comes back and the count stays at 2, the
  // built-in one and A.
  EXPECT_EQ(mAI.createService("cAITestService", "A"), first);
  EXPECT_EQ(services(mAI).size(), 2u);
  // Another name, or a subclass found by the base's search, are distinct.
  cAIService* b = mAI.createService("cAITestService", "B");
  EXPECT_NE(b, first);
  EXPECT_EQ(services(mAI).size(), 3u);
  // A null name takes the class name; the id is the CRC of "class-name".
  cAIService* unnamed = mAI.addService(new cAITestServiceEx, nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_STREQ(unnamed->getName(), "cAITestServiceEx");
  EXPECT_EQ(unnamed->getID(), crcOf("cAITestServiceEx-cAITestServiceEx"));
  cAIService* empty = mAI.addService(new cAITestServiceEx, "");
  EXPECT_EQ(empty->getID(), crcOf("cAITestServiceEx-"));
  EXPECT_EQ(mAI.addService(nullptr, "x"), nullptr);
}

TEST_F(sAITest, FindServiceByClassAndName) {
  cAIService* a = mAI.createService("cAITestService", "A");
  cAIService* ex = mAI.createService("cAITestServiceEx", "X");
  // Without a name the first service of the class wins. X would fit too, being of a derived class,
  // but it was added later.
  EXPECT_EQ(mAI.findService(&cAITestService::DTI, nullptr), a);
  EXPECT_EQ(mAI.findService(&cAITestService::DTI, "X"), ex);  // derived classes count
  // Derived classes count but base classes do not: A is a plain cAITestService, so a search for
  // the subclass passes it by.
  EXPECT_EQ(mAI.findService(&cAITestServiceEx::DTI, "A"), nullptr);
  EXPECT_EQ(mAI.findService(&cAIService::DTI, nullptr), services(mAI)[0]);
  EXPECT_EQ(mAI.findService(&cAITestService::DTI, ""), nullptr);
  // Unlike the user-process service, this one is not there from the start and has to be created.
  EXPECT_EQ(mAI.findService(&cAISvFSM::DTI, nullptr), nullptr);
}

TEST_F(sAITest, TheServiceListCannotBeChangedThroughItsProperty) {
  mAI.createService("cAITestService", "A");
  KxPropertyList list;
  mAI.registerProperties(&list);
  KxProperty* p = list.findProperty("ServiceList");
  // Shrinking the list, writing null into slot 0 and putting another service into slot 1 must all
  // have no effect: two services remain and A is still second.
  p->setArrayCount(0);
  p->setIndex(0);
  p->setClass(nullptr);
  p->setIndex(1);
  p->setClass(services(mAI)[0]);
  EXPECT_EQ(p->getArrayCount(), 2u);
  EXPECT_EQ(services(mAI).size(), 2u);
  EXPECT_STREQ(services(mAI)[1]->getName(), "A");
}

TEST_F(sAITest, PassFlagsPauseAndSingleStep) {
  // Pause and single step are states of the main system, so one has to exist before the passes
  // run.
  sMain main;
  struct Setup {
    const char* name;
    u32 flags;
  } setups[] = {{"f0", 0}, {"f1", 1}, {"f2", 2}, {"f3", 3}};
  // Bit 0 of the flags moves a service to the second pass and bit 1 makes it stand still during a
  // pause. So f0 and f2 belong to the first pass, f1 and f3 to the second, and a pause silences f2
  // and f3 unless a step is pending.
  for (const Setup& s : setups) mAI.createService("cAITestService", s.name)->setFlags(s.flags);
  struct Case {
    bool pause;
    u32 step;
    u32 pass;
    std::vector<std::string> calls;
  } cases[] = {
      {false, 0, 0, {"f0:update", "f2:update"}},
      {false, 0, 1, {"f1:update", "f3:update"}},
      {true, 0, 0, {"f0:update"}},
      {true, 0, 1, {"f1:update"}},
      {true, 1, 0, {"f0:update", "f2:update"}},  // the step after Skip
      {true, 1, 1, {"f1:update", "f3:update"}},
  };
  // The step cases come last: the main system's Skip sets a step that only
  // its frame start counts down.
  for (const Case& c : cases) {
    main.setPause(c.pause);
    // No frame starts inside this loop, so a step once set stays set. Skip is therefore called for
    // the first step case only, and the second one reuses the counter.
    if (c.step != 0 && main.getStepCounter() == 0) main.skip();
    // Stops the test if the main system is not in the state the row describes, since the
    // comparison below would then mean nothing.
    ASSERT_EQ(main.getStepCounter() != 0, c.step != 0);
    gCalls.clear();
    if (c.pass == 0) mAI.updateServices(0);
    else mAI.runSecondPass();
    EXPECT_EQ(gCalls, c.calls) << "pause " << c.pause << " step " << c.step << " pass " << c.pass;
  }
}

TEST_F(sAITest, TheUpdateRunsTheFirstPassAlsoWithoutTasks) {
  sMain main;
  mAI.createService("cAITestService", "A");
  // Flag 1 puts B in the second pass, so the update must leave it out of the log.
  mAI.createService("cAITestService", "B")->setFlags(1);
  mAI.update();
  EXPECT_EQ(gCalls, std::vector<std::string>{"A:update"});
  EXPECT_EQ(main.getJobCount(), 0u);
}

TEST_F(sAITest, HooksReachEveryServiceInOrder) {
  mAI.createService("cAITestService", "A");
  mAI.createService("cAITestService", "B");
  mAI.reset();
  KxPropertyList menu;
  mAI.addDebugMenu(&menu);
  // The first vector is the offset and the second the origin. Their x values of 4 and 6 differ, so
  // swapped arguments would show in the log.
  mAI.shiftOrigin(KxVector3(4.0f, 0.0f, 0.0f), KxVector3(6.0f, 0.0f, 0.0f));
  const std::vector<std::string> expected = {"A:first", "B:first", "A:last 4 6", "B:last 4 6"};
  EXPECT_EQ(gCalls, expected);
}

TEST_F(sAITest, TheFSMServiceListsMachinesUnderItsLock) {
  auto* fsm = static_cast<cAISvFSM*>(mAI.createService("cAISvFSM", nullptr));
  ASSERT_NE(fsm, nullptr);
  EXPECT_EQ(mAI.findService(&cAISvFSM::DTI, nullptr), fsm);
  // Only the pointers are kept; the machines stand in as plain objects here.
  cAIObject a, b;
  auto* ma = reinterpret_cast<cAIFSM*>(&a);
  auto* mb = reinterpret_cast<cAIFSM*>(&b);
  fsm->addFSM(ma);
  fsm->addFSM(mb);
  // A null machine is not listed, which is why the count further down is 2.
  fsm->addFSM(nullptr);
  mAI.setOwnLock(true);  // the lock is taken, and taken again inside the list's reads
  KxPropertyList list;
  fsm->registerProperties(&list);
  KxProperty* p = list.findProperty("mFSMList");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->getFlags() & KX_PROP_CONFIG_ALSO);
  ASSERT_EQ(p->getArrayCount(), 2u);
  p->setArrayCount(0);
  EXPECT_EQ(p->getArrayCount(), 2u);
  p->setIndex(1);
  auto* info = static_cast<cAISvFSM::FSMInfo*>(p->getClass());
  ASSERT_NE(info, nullptr);
  KxPropertyList infoList;
  info->registerProperties(&infoList);
  // The entry returns the very pointer that was added, so comparing addresses is enough and
  // nothing is read through the cast type.
  EXPECT_EQ(infoList.findProperty("mpFSM")->getClass(), &b);
  // The id is the low 32 bits of the entry's own address, so it holds for this run only and says
  // nothing about the machine.
  EXPECT_EQ(infoList.findProperty("mInfoID")->getU32(), u32(reinterpret_cast<uintptr_t>(info)));
  p->setIndex(0);
  EXPECT_NE(static_cast<cAISvFSM::FSMInfo*>(p->getClass())->getInfoID(), info->getInfoID());
  fsm->removeFSM(ma);
  // Removing a machine that is no longer listed does nothing: mb must survive and move up to index
  // 0.
  fsm->removeFSM(ma);
  EXPECT_EQ(fsm->getFSMInfoNum(), 1u);
  EXPECT_EQ(static_cast<cAISvFSM::FSMInfo*>(fsm->getFSMInfo(0))->mpFSM, mb);
  mAI.setOwnLock(false);
}

TEST_F(sAITest, UserObjectsAndContainersRegisterWithTheService) {
  auto* up = static_cast<cAISvUserProcess*>(mAI.findService(&cAISvUserProcess::DTI, "UserProcess"));
  ASSERT_NE(up, nullptr);
  auto* plain = new cAIUserProcessContainer;
  plain->setName("Box");
  auto* fsmBox = new cAIFSMProcessContainer;
  fsmBox->setName("Box");
  auto* unnamed = new cAIUserProcessContainer;
  EXPECT_TRUE(up->addContainer(plain));
  // Two containers may share a name when their classes differ. Adding the same object again, two
  // lines on, is refused.
  EXPECT_TRUE(up->addContainer(fsmBox));
  EXPECT_TRUE(up->addContainer(unnamed));
  EXPECT_FALSE(up->addContainer(plain));
  // With no class given the first container of that name is returned; naming the class picks out
  // the second one. The case of the letters matters.
  EXPECT_EQ(up->findContainer("Box"), plain);
  EXPECT_EQ(up->findContainer("Box", &cAIFSMProcessContainer::DTI), fsmBox);
  EXPECT_EQ(up->findContainer(""), unnamed);
  EXPECT_EQ(up->findContainer("box"), nullptr);
  EXPECT_EQ(up->getContainerNum(), 3u);

  cAIDEnum object;
  object.mId = 12;
  // Without a class the object's own is used, and its name becomes the key for findUserObject.
  // Adding the object again gives back the same entry.
  cAISvUserProcess::UserObjectInfo* info = up->addUserObject(nullptr, &object);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(up->addUserObject(nullptr, &object), info);
  EXPECT_EQ(up->findUserObject("cAIDEnum"), info);
  EXPECT_EQ(up->findUserObject("cAIdenum"), nullptr);
  EXPECT_EQ(info->getPropertyList()->findProperty("mId")->getU32(), 12u);
  object.mId = 13;  // the list reads the live object
  EXPECT_EQ(info->getPropertyList()->findProperty("mId")->getU32(), 13u);
  cAIDEnum other;
  // An explicit class overrides the object's own, so this one is filed under "cAIObject", the name
  // of its base.
  EXPECT_NE(up->addUserObject(&cAIObject::DTI, &other), nullptr);
  EXPECT_NE(up->findUserObject("cAIObject"), nullptr);
  EXPECT_TRUE(up->removeUserObject(&object));
  // Only the first removal finds the object; the second reports false.
  EXPECT_FALSE(up->removeUserObject(&object));
  EXPECT_EQ(up->findUserObject("cAIDEnum"), nullptr);
  EXPECT_EQ(up->addUserObject(nullptr, nullptr), nullptr);
}
