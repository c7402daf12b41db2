// The top-view commands through a compiled script: 296 opens a demo picture
// (making the top view when it is missing), 297 and 298 page it, 294 holds
// the text until the new page has started, 299 closes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/uTopViewGUI.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/PictureLayouts.h"

namespace {

constexpr const char* kDemoPath = "UI\\demo\\page";
const std::vector<u32> kSequences = {1000, 1001, 1002};

class TopViewCommandsTest : public kxtest::ScriptCommandFixture {
 protected:
  Systems systems() const override { return {}; }
  struct Case {
    std::string what;
    std::vector<std::pair<u32, std::vector<s32>>> commands;
  };
  const std::vector<Case> kCases = {
      {"open", {{296, {0, 1}}, {294, {}}}},
      {"next", {{297, {}}, {294, {}}}},
      {"sequence", {{298, {0, 0}}, {294, {}}}},
      {"sequence past the end", {{298, {0, 9}}, {294, {}}}},
      {"close", {{299, {}}}},
      {"wait", {{294, {}}}},
  };
  u32 label(const std::string& what) const {
    for (u32 i = 0; i < kCases.size(); ++i)
      if (kCases[i].what == what) return i + 1;
    ADD_FAILURE() << what;
    return 0;
  }
  void writeFiles() override {
    ASSERT_TRUE(ScriptFixture::writeLayout(native, kDemoPath, PictureLayouts::demoLayout(kSequences, 10)));
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_DEMO", {{{"resPath", kDemoPath}}}));
    writeCaseScript([&](ScriptFixture& s) {
      for (const Case& c : kCases) {
        s.label(c.what).text("A");
        for (const auto& [id, args] : c.commands) s.command(id, args);
        endCase(s);
      }
    });
  }
  void releaseOwn() override {
    if (units->isExistTopViewGUI()) units->deleteTopViewGUI();
  }
  uTopViewGUI* top() const { return units->isExistTopViewGUI() ? units->getTopViewGUI().get() : nullptr; }
  uTopViewGUIImpl* part() const { return top() ? top()->getPart(0) : nullptr; }
  // The frames the text stood in 294 while the case ran.
  u32 heldIn294(const std::string& what) {
    u32 held = 0;
    const s32 waited = runCase(label(what), 120, [&](u32) {
      if (player->mExtendRoutine == 294) ++held;
    });
    EXPECT_GE(waited, 0) << what << " never reached its end";
    return held;
  }
  s32 shownId() const {
    const uTopViewGUIImpl* p = part();
    return p && p->getAnimationInstance() ? p->getAnimationInstance()->getSequenceId() : -1;
  }
};

TEST_F(TopViewCommandsTest, TheScriptOpensPagesAndClosesTheDemoPicture) {
  if (units->isExistTopViewGUI()) units->deleteTopViewGUI();
  step();
  ASSERT_FALSE(units->isExistTopViewGUI());

  // 296 makes the top view, opens row 0 on part 0 at the sequence asked for,
  // unzoomed and behind the front GUIs; 294 holds until that page started.
  EXPECT_GE(heldIn294("open"), 1u);
  ASSERT_NE(part(), nullptr);
  EXPECT_TRUE(part()->isOpen());
  EXPECT_EQ(part()->getRow(), 0);
  EXPECT_EQ(top()->getSequenceIndex(0), 1);
  EXPECT_EQ(shownId(), 1001);
  EXPECT_FLOAT_EQ(part()->getZoom(), 1.0f);
  EXPECT_FALSE(top()->isSequencePending(0));
  EXPECT_EQ(top()->getPart(1)->getRow(), -1) << "part 1 untouched";

  // 297 pages on; at the last page it stays there.
  struct Row {
    const char* what;
    s32 index;
    s32 id;
  } rows[] = {
      {"next", 2, 1002},
      {"next", 2, 1002},
      {"sequence", 0, 1000},
      {"next", 1, 1001},
      {"sequence past the end", 2, 1002},
      {"next", 2, 1002},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    heldIn294(r.what);
    EXPECT_EQ(top()->getSequenceIndex(0), r.index);
    EXPECT_EQ(shownId(), r.id);
    EXPECT_FALSE(top()->isSequencePending(0));
  }

  // 299 closes part 0; the top view stays.
  EXPECT_EQ(runCase(label("close")), 0);
  ASSERT_TRUE(units->isExistTopViewGUI());
  EXPECT_FALSE(part()->isOpen());
  EXPECT_EQ(part()->getRow(), -1);
  EXPECT_EQ(heldIn294("wait"), 0u) << "a closed part has nothing pending";
}

// Without a top view the paging and closing commands do nothing and 294
// does not hold the text.
TEST_F(TopViewCommandsTest, WithoutATopViewNothingWaits) {
  if (units->isExistTopViewGUI()) units->deleteTopViewGUI();
  step();
  for (const char* what : {"next", "sequence", "close", "wait"}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(heldIn294(what), 0u);
    EXPECT_FALSE(units->isExistTopViewGUI());
  }
}

}  // namespace
