// The tool systems: part of the class tree, created by name, inert.
#include "engine/framework/sTool.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

TEST(sTool, EveryToolClassIsCreatedByNameAndDoesNothing) {
  for (const char* name : {"sTool", "sAppTool", "sAppToolIOS", "sSkeletonTool", "sMobileSkeletonTool"}) {
    SCOPED_TRACE(name);
    const KxDTI* record = KxDTI::findByName(name);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isKindOf(&sToolBase::DTI));
    sTool* tool = kxCast<sTool>(record->newInstance());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(sToolBase::get(), tool);
    tool->reset();
    tool->update();
    tool->beginFrame();
    tool->endFrame();
    tool->open();
    tool->close();
    EXPECT_STREQ(tool->getToolName(), "");
    EXPECT_STREQ(tool->getToolVersion(), "");
    KxPropertyList list;
    tool->registerProperties(&list);
    tool->addDebugMenu(&list);
    EXPECT_EQ(list.getCount(), 0u);
    delete tool;
    EXPECT_EQ(sToolBase::get(), nullptr);
  }
}

TEST(sTool, TheGamesToolSystemAcceptsTraces) {
  sAppToolIOS tool;
  EXPECT_EQ(sAppToolIOS::get(), &tool);
  tool.trace("RNO_INIT\n");
  tool.trace(nullptr);
  static_cast<sAppTool&>(tool).trace("done\n");
}
