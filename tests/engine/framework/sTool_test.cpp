// The tool systems: part of the class tree, created by name, inert.
#include "engine/framework/sTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/KxPropertyList.h"

// The names go from the base tool down to the ones derived from it, and the same checks run on
// each.
TEST(sTool, EveryToolClassIsCreatedByNameAndDoesNothing) {
  for (const char* name : {"sTool", "sAppTool", "sAppToolIOS", "sSkeletonTool", "sMobileSkeletonTool"}) {
    SCOPED_TRACE(name);
    const KxDTI* record = KxDTI::findByName(name);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isKindOf(&sToolBase::DTI));
    sTool* tool = kxCast<sTool>(record->newInstance());
    ASSERT_NE(tool, nullptr);
    // Construction alone makes the tool the current one behind sToolBase::get(). That is why it is
    // deleted before the next name is tried.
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
    // The destructor clears the shared pointer, so no deleted tool can be reached through it.
    EXPECT_EQ(sToolBase::get(), nullptr);
  }
}

// A trace is taken and dropped: nothing is printed, nothing is kept.
TEST(sTool, TheGamesToolSystemAcceptsTraces) {
  sAppToolIOS tool;
  EXPECT_EQ(sAppToolIOS::get(), &tool);
  EXPECT_EQ(sToolBase::get(), &tool);
  const std::string longText(300, 'x');
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Null needs the cast: a bare nullptr has another type than the strings, and the braced list
  // could not deduce one element type.
  for (const char* text : {"RNO_INIT\n", "", longText.c_str(), static_cast<const char*>(nullptr)})
    static_cast<sAppTool&>(tool).trace(text);
  // Text still held in a stdio buffer has to reach the capture before it is read.
  std::fflush(stdout);
  std::fflush(stderr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(sAppToolIOS::get(), &tool);
  KxPropertyList list;
  tool.registerProperties(&list);
  EXPECT_EQ(list.getCount(), 0u);
}
