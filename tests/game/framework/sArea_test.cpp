// The area system: the tree built from the registry, switching with kept
// levels, ready tests that hold inner areas back, reload, clear and the
// program errors of a chain or tree that does not fit.
#include "engine/framework/sArea.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "game/framework/aAppArea.h"
#include "game/framework/sAppArea.h"
#include "game/menu/aScrnCheck.h"
#include "tests/support/KxAllocatorTestSupport.h"

namespace {

// What the test areas did, in order, and which of them are not ready yet.
std::vector<std::string> gLog;
std::set<std::string> gNotReady;

void note(const cArea* area, const char* what) { gLog.push_back(std::string(area->getName()) + "." + what); }

// The construction of a probe at start-up must stay silent: only the slots log.
#define T_AREA_BODY(Class)                                             \
  KX_DECLARE_DTI(Class)                                                \
 public:                                                               \
  bool isReady() override { return !gNotReady.count(getName()); }     \
  void start() override { note(this, "start"); }                       \
  void update() override { note(this, "update"); }                     \
  void end() override { note(this, "end"); }

class tAreaOuter : public cArea {
  T_AREA_BODY(tAreaOuter)
};
class tAreaInner : public cArea {
  T_AREA_BODY(tAreaInner)
  const KxDTI* getParentArea() const override { return &tAreaOuter::DTI; }
};
class tAreaOther : public cArea {
  T_AREA_BODY(tAreaOther)
  const KxDTI* getParentArea() const override { return &tAreaOuter::DTI; }
};
class tScreenA : public aAppArea {
  T_AREA_BODY(tScreenA)
};
class tScreenB : public aAppArea {
  T_AREA_BODY(tScreenB)
};
KX_DEFINE_DTI(tAreaOuter, cArea, 0);
KX_DEFINE_DTI(tAreaInner, cArea, 0);
KX_DEFINE_DTI(tAreaOther, cArea, 0);
KX_DEFINE_DTI(tScreenA, aAppArea, 0);
KX_DEFINE_DTI(tScreenB, aAppArea, 0);

// Nine areas each inside the one before: one level more than the stack holds.
template <int N>
class tAreaChain : public cArea {
  KX_DECLARE_DTI(tAreaChain)
 public:
  const KxDTI* getParentArea() const override {
    if constexpr (N == 1) return &cArea::DTI;
    else return &tAreaChain<N - 1>::DTI;
  }
};
#define T_CHAIN(N) \
  template <>      \
  KX_DEFINE_DTI_NAMED(tAreaChain<N>, "tAreaChain" #N, cArea, KX_DTI_HIDDEN)
T_CHAIN(1);
T_CHAIN(2);
T_CHAIN(3);
T_CHAIN(4);
T_CHAIN(5);
T_CHAIN(6);
T_CHAIN(7);
T_CHAIN(8);
T_CHAIN(9);

// A registered area class without a default constructor: its record makes no instance.
class tAreaNoInstance : public cArea {
  KX_DECLARE_DTI(tAreaNoInstance)
 public:
  explicit tAreaNoInstance(int) {}
};
KX_DEFINE_DTI(tAreaNoInstance, cArea, KX_DTI_HIDDEN);

// Two hidden areas that name each other as their enclosing area.
class tCircleB;
class tCircleA : public cArea {
  KX_DECLARE_DTI(tCircleA)
 public:
  const KxDTI* getParentArea() const override;
};
class tCircleB : public cArea {
  KX_DECLARE_DTI(tCircleB)
 public:
  const KxDTI* getParentArea() const override { return sCircle ? &tCircleA::DTI : &cArea::DTI; }
  static inline bool sCircle = false;  // only the death test closes the circle
};
const KxDTI* tCircleA::getParentArea() const { return &tCircleB::DTI; }
KX_DEFINE_DTI(tCircleA, cArea, KX_DTI_HIDDEN);
KX_DEFINE_DTI(tCircleB, cArea, KX_DTI_HIDDEN);

class sAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KxDTI::sortAll();  // as the main system does at start-up
    gLog.clear();
    gNotReady.clear();
    mpArea = new sArea;
  }
  void TearDown() override { delete mpArea; }

  std::vector<std::string> take() {
    std::vector<std::string> log;
    log.swap(gLog);
    return log;
  }
  const char* nameAt(u32 level) const {
    const cArea* a = mpArea->getArea(level);
    return a ? a->getName() : "(none)";
  }

  sArea* mpArea = nullptr;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(sAreaTest, BuildsTheTreeFromTheRegistry) {
  const sArea::AreaInfo* root = mpArea->getNode(0);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->mName, "AreaRoot");
  EXPECT_EQ(root->mpClass, &cArea::DTI);

  const sArea::AreaInfo* outer = mpArea->findNode(&tAreaOuter::DTI);
  ASSERT_NE(outer, nullptr);
  EXPECT_STREQ(outer->mName, "tAreaOuter");
  EXPECT_EQ(outer->mpParent, root);
  // Children in registry order, linked both ways.
  ASSERT_NE(outer->mpChild, nullptr);
  EXPECT_EQ(outer->mpChild->mpClass, &tAreaInner::DTI);
  ASSERT_NE(outer->mpChild->mpNext, nullptr);
  EXPECT_EQ(outer->mpChild->mpNext->mpClass, &tAreaOther::DTI);
  EXPECT_EQ(outer->mpChild->mpNext->mpPrev, outer->mpChild);

  // Game screens sit inside aGame; the abstract game area base has no node.
  const sArea::AreaInfo* game = mpArea->findNode(&aGame::DTI);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->mpParent, root);
  EXPECT_EQ(mpArea->findNode(&aScrnCheck::DTI)->mpParent, game);
  EXPECT_EQ(mpArea->findNode(&tScreenA::DTI)->mpParent, game);
  EXPECT_EQ(mpArea->findNode(&aAppArea::DTI), nullptr);
  EXPECT_EQ(mpArea->findNode(&cArea::DTI), root);
}

TEST_F(sAreaTest, ARequestIsCarriedOutInALaterUpdateAndAreasStartWhenReady) {
  mpArea->request(&tAreaInner::DTI);
  EXPECT_EQ(mpArea->getDepth(), 0u);
  mpArea->update();  // the switch: created, not started
  ASSERT_EQ(mpArea->getDepth(), 2u);
  EXPECT_STREQ(nameAt(0), "tAreaOuter");
  EXPECT_STREQ(nameAt(1), "tAreaInner");
  EXPECT_EQ(mpArea->getArea(1)->getAreaPt(), 1);
  EXPECT_EQ(take(), Log{});
  mpArea->update();
  EXPECT_EQ(take(), (Log{"tAreaOuter.start", "tAreaOuter.update", "tAreaInner.start", "tAreaInner.update"}));
  mpArea->update();
  EXPECT_EQ(take(), (Log{"tAreaOuter.update", "tAreaInner.update"}));
}

TEST_F(sAreaTest, SwitchingEndsOnlyTheLevelsTheNewChainDoesNotShare) {
  mpArea->request(&tAreaInner::DTI);
  mpArea->update();
  mpArea->update();
  const cArea* outer = mpArea->getArea(0);
  take();

  mpArea->request(&tAreaOther::DTI);
  mpArea->update();
  EXPECT_EQ(take(), (Log{"tAreaOuter.update", "tAreaInner.update", "tAreaInner.end"}));
  EXPECT_EQ(mpArea->getArea(0), outer);
  EXPECT_STREQ(nameAt(1), "tAreaOther");

  // Asking for the innermost area again ends it and makes a fresh one.
  mpArea->update();
  const cArea* other = mpArea->getArea(1);
  take();
  mpArea->request(&tAreaOther::DTI);
  mpArea->update();
  EXPECT_EQ(take(), (Log{"tAreaOuter.update", "tAreaOther.update", "tAreaOther.end"}));
  EXPECT_EQ(mpArea->getArea(0), outer);
  ASSERT_EQ(mpArea->getDepth(), 2u);
  EXPECT_NE(mpArea->getArea(1), nullptr);
  EXPECT_FALSE(mpArea->getArea(1)->isInit());
  (void)other;

  // A chain that shares nothing ends every level, innermost first.
  mpArea->update();
  take();
  mpArea->request(&aGame::DTI);
  mpArea->update();
  EXPECT_EQ(take(), (Log{"tAreaOuter.update", "tAreaOther.update", "tAreaOther.end", "tAreaOuter.end"}));
  EXPECT_EQ(mpArea->getDepth(), 1u);
  EXPECT_STREQ(nameAt(0), "aGame");
}

TEST_F(sAreaTest, AGameScreenReplacesOnlyTheScreenInsideAGame) {
  mpArea->request(&tScreenA::DTI);
  mpArea->update();
  mpArea->update();
  const cArea* game = mpArea->getArea(0);
  EXPECT_STREQ(game->getName(), "aGame");
  take();
  mpArea->request(&tScreenB::DTI);
  mpArea->update();
  EXPECT_EQ(mpArea->getArea(0), game);
  EXPECT_STREQ(nameAt(1), "tScreenB");
  EXPECT_EQ(take(), (Log{"tScreenA.update", "tScreenA.end"}));
}

TEST_F(sAreaTest, AnAreaThatIsNotReadyHoldsBackItsInnerAreasAndThePendingRequest) {
  gNotReady = {"tAreaOuter"};
  mpArea->request(&tAreaInner::DTI);
  mpArea->update();
  mpArea->update();
  mpArea->update();
  EXPECT_EQ(take(), Log{});  // neither the outer nor the inner area starts or updates

  // Requests wait for the innermost area's start; a second replaces the first.
  mpArea->request(&tAreaOther::DTI);
  mpArea->update();
  mpArea->request(&tAreaInner::DTI);
  mpArea->update();
  EXPECT_STREQ(nameAt(1), "tAreaInner");
  EXPECT_EQ(mpArea->getPending(), &tAreaInner::DTI);

  gNotReady = {"tAreaInner"};
  mpArea->update();
  EXPECT_EQ(take(), (Log{"tAreaOuter.start", "tAreaOuter.update"}));
  EXPECT_EQ(mpArea->getPending(), &tAreaInner::DTI);  // the inner area has not started

  gNotReady.clear();
  mpArea->update();  // starts the inner area, then carries out the request: a fresh inner area
  EXPECT_EQ(take(), (Log{"tAreaOuter.update", "tAreaInner.start", "tAreaInner.update", "tAreaInner.end"}));
  EXPECT_EQ(mpArea->getPending(), nullptr);
}

TEST_F(sAreaTest, ReloadRecreatesEveryLevelAndClearEndsThemAll) {
  mpArea->reload();  // an empty stack: nothing happens
  EXPECT_EQ(mpArea->getDepth(), 0u);
  EXPECT_EQ(take(), Log{});

  mpArea->request(&tAreaInner::DTI);
  mpArea->update();
  mpArea->update();
  const cArea* outer = mpArea->getArea(0);
  take();
  mpArea->reload();
  EXPECT_EQ(take(), (Log{"tAreaInner.end", "tAreaOuter.end"}));
  ASSERT_EQ(mpArea->getDepth(), 2u);
  EXPECT_STREQ(nameAt(0), "tAreaOuter");
  EXPECT_STREQ(nameAt(1), "tAreaInner");
  EXPECT_FALSE(mpArea->getArea(0)->isInit());
  EXPECT_EQ(mpArea->getArea(1)->getAreaPt(), 1);
  (void)outer;
  mpArea->update();
  EXPECT_EQ(take(), (Log{"tAreaOuter.start", "tAreaOuter.update", "tAreaInner.start", "tAreaInner.update"}));

  mpArea->request(&tAreaOther::DTI);
  mpArea->reset();
  EXPECT_EQ(take(), (Log{"tAreaInner.end", "tAreaOuter.end"}));
  EXPECT_EQ(mpArea->getDepth(), 0u);
  EXPECT_EQ(mpArea->getPending(), nullptr);
  EXPECT_EQ(mpArea->getArea(0), nullptr);
}

TEST_F(sAreaTest, TheDestructorEndsTheActiveAreas) {
  mpArea->request(&tAreaInner::DTI);
  mpArea->update();
  take();
  delete mpArea;
  mpArea = nullptr;
  EXPECT_EQ(take(), (Log{"tAreaInner.end", "tAreaOuter.end"}));
}

TEST_F(sAreaTest, TheDebugMenuReloadsAndRequestsEveryVisibleLeaf) {
  KxPropertyList menu;
  mpArea->addDebugMenu(&menu);
  ASSERT_GT(menu.getCount(), 0u);
  EXPECT_STREQ(menu.getFirst()->getName(), "Reload");
  std::set<std::string> events;
  for (const KxProperty* p = menu.getFirst()->getNewer(); p; p = p->getNewer()) {
    EXPECT_EQ(p->getType(), KX_PROP_EVENT64);
    events.insert(p->getName());
  }
  // Leaves only: an area with inner areas contributes those instead.
  EXPECT_TRUE(events.count("tAreaInner"));
  EXPECT_TRUE(events.count("tAreaOther"));
  EXPECT_TRUE(events.count("aScrnCheck"));
  EXPECT_TRUE(events.count("aGridGUI"));
  EXPECT_FALSE(events.count("tAreaOuter"));
  EXPECT_FALSE(events.count("aGame"));
  EXPECT_FALSE(events.count("aGrid"));
  // Hidden classes are left out.
  EXPECT_FALSE(events.count("tAreaChain9"));

  menu.findProperty("tAreaOther")->callEvent();
  EXPECT_EQ(mpArea->getPending(), &tAreaOther::DTI);
  mpArea->update();
  mpArea->update();
  take();
  menu.findProperty("Reload")->callEvent();
  EXPECT_EQ(take(), (Log{"tAreaOther.end", "tAreaOuter.end"}));
}

TEST_F(sAreaTest, TheAreaArrayPropertyReadsTheStackAndOnlyAppends) {
  mpArea->request(&tAreaOuter::DTI);
  mpArea->update();
  KxPropertyList list;
  mpArea->registerProperties(&list);
  KxProperty* areas = list.findProperty("mpArea");
  ASSERT_NE(areas, nullptr);
  EXPECT_EQ(areas->getType(), KX_PROP_CLASSREF);
  EXPECT_EQ(areas->getArrayCount(), 8u);
  areas->setIndex(0);
  EXPECT_EQ(areas->getClass(), mpArea->getArea(0));
  areas->setIndex(1);
  EXPECT_EQ(areas->getClass(), nullptr);
  areas->setArrayCount(3);  // ignored
  EXPECT_EQ(areas->getArrayCount(), 8u);

  // Writing over an active area or leaving a gap is ignored: nothing is lost unended.
  cArea* spare = kxCast<cArea>(tAreaInner::DTI.newInstance());
  areas->setIndex(0);
  areas->setClass(spare);
  EXPECT_NE(mpArea->getArea(0), spare);
  areas->setIndex(3);
  areas->setClass(spare);
  EXPECT_EQ(mpArea->getArea(3), nullptr);
  areas->setIndex(1);
  areas->setClass(nullptr);
  EXPECT_EQ(mpArea->getDepth(), 1u);
  areas->setClass(spare);  // the top of the stack takes it
  EXPECT_EQ(mpArea->getArea(1), spare);
  EXPECT_EQ(mpArea->getDepth(), 2u);
  EXPECT_EQ(list.findProperty("mAreaPt")->getFlags(), KX_PROP_NO_TABLE);
}

TEST_F(sAreaTest, AreaNamesAndDisplayNames) {
  mpArea->request(&aScrnCheck::DTI);
  mpArea->update();
  EXPECT_STREQ(mpArea->getArea(1)->getName(), "aScrnCheck");
  EXPECT_STREQ(mpArea->getArea(1)->getDisplayName(), "ScrnCheck");
  EXPECT_STREQ(mpArea->getArea(0)->getDisplayName(), "Game");
  mpArea->request(&tAreaOuter::DTI);
  mpArea->update();
  mpArea->update();
  EXPECT_STREQ(mpArea->getArea(0)->getDisplayName(), "tAreaOuter");
}

TEST_F(sAreaTest, AClassThatMakesNoInstanceEndsTheChainAboveIt) {
  mpArea->request(&tAreaInner::DTI);
  mpArea->update();
  mpArea->update();
  take();
  mpArea->request(&tAreaNoInstance::DTI);
  mpArea->update();
  EXPECT_EQ(take(), (Log{"tAreaOuter.update", "tAreaInner.update", "tAreaInner.end", "tAreaOuter.end"}));
  EXPECT_EQ(mpArea->getDepth(), 0u);
  EXPECT_EQ(mpArea->getArea(0), nullptr);
  mpArea->update();  // an empty stack, no hole to step on
  EXPECT_EQ(take(), Log{});
}

TEST_F(sAreaTest, AChainDeeperThanEightAreasIsAProgramError) {
  EXPECT_KX_REPORT(
      {
        mpArea->request(&tAreaChain<9>::DTI);
        mpArea->update();
      },
      "deeper than 8");
  // Eight levels fit.
  mpArea->request(&tAreaChain<8>::DTI);
  mpArea->update();
  EXPECT_EQ(mpArea->getDepth(), 8u);
  EXPECT_STREQ(nameAt(7), "tAreaChain8");
}

TEST_F(sAreaTest, MoreAreaClassesThanTheTreeHoldsAreAProgramError) {
  EXPECT_KX_REPORT(
      {
        // Records made in the child only, in zeroed memory as static records
        // are; each is an area class of its own.
        static char names[600][16];
        for (int i = 0; i < 600; ++i) {
          std::snprintf(names[i], sizeof names[i], "tMany%03d", i);
          new (std::calloc(1, sizeof(KxDTI))) KxDTI(names[i], &cArea::DTI, sizeof(cArea), 0, 0, 0, nullptr);
        }
        sArea tree;
      },
      "more than 512 area classes");
  // A class named by a request but not in the tree gets a bare node: the
  // abstract game area base stands alone at level 0.
  const u32 before = mpArea->getNodeCount();
  mpArea->request(&aAppArea::DTI);
  mpArea->update();
  EXPECT_EQ(mpArea->getNodeCount(), before + 1);
  EXPECT_EQ(mpArea->getDepth(), 1u);
}

TEST_F(sAreaTest, AreasThatEncloseEachOtherAreAProgramError) {
  EXPECT_KX_REPORT(
      {
        tCircleB::sCircle = true;
        sArea tree;
      },
      "inside itself");
}

TEST(sAppArea, RequestsSwitchAtTheNextUpdate) {
  KxDTI::sortAll();
  sAppArea area;
  EXPECT_EQ(sArea::get(), &area);
  EXPECT_EQ(sAppArea::get(), &area);
  area.request(&aScrnCheck::DTI);
  EXPECT_EQ(area.getDepth(), 0u);
  area.update();
  EXPECT_EQ(area.getDepth(), 2u);
}
