#pragma once
// The picture GUIs' world: the common GUIs' fixture with the flag system, and
// writers of the picture tables, layouts and textures under its root.
#include <string>
#include <vector>

#include "game/framework/sAppFlag.h"
#include "tests/game/framework/CommonGUITestSupport.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/PictureLayouts.h"

class PictureGUITest : public CommonGUITest {
 protected:
  void SetUp() override {
    CommonGUITest::SetUp();
    if (HasFatalFailure()) return;
    mpFlags = new sAppFlag;
  }
  void TearDown() override {
    delete mpUnits;  // the units first: their kills clear flags
    mpUnits = nullptr;
    delete mpFlags;
    CommonGUITest::TearDown();
  }
  bool table(const std::string& className, const AppParamTables::Rows& rows) {
    return AppParamTables::writeFile(mRoot.path() + "/nativeIOS", className, rows);
  }
  bool layout(const std::string& path, const KxGuiBuilder& b) { return write(path + ".gui", b.build()); }
  // A w x h picture of one colour.
  bool texture(const std::string& path, u8 r, u8 g, u8 b, u32 w = 4, u32 h = 4) {
    KxTexBuilder t;
    t.width = w, t.height = h;
    const u8 rgba[4] = {r, g, b, 255};
    t.data = KxTexBuilder::solid(w, h, 1, rgba);
    return write(path + ".tex", t.build());
  }
  bool systemFlag(u32 bit) const { return mpFlags->isFlag(0, bit); }

  sAppFlag* mpFlags = nullptr;
};
