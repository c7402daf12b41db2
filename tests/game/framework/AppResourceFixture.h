#pragma once
// A test with its own resource root and the game's resource system in place
// of the plain manager, and optionally a GUI system for the language.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/NativeFileSystem.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppResource.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/AppParamTables.h"

class AppResourceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    nativeSetResourceRoot(mRoot.path().c_str());
    mpResource = makeResource();
    ASSERT_NE(mpResource, nullptr);
  }
  void TearDown() override {
    delete mpResource;
    mpResource = nullptr;
    mpGUI.reset();
    nativeSetResourceRoot(nullptr);
  }
  virtual sAppResource* makeResource() { return new sAppResource(); }

  // Language setting 0 of a GUI system of the test's own (1 English).
  void selectLanguage(u32 id) {
    if (!mpGUI) mpGUI = std::make_unique<sGUI>();
    mpGUI->setLanguageIdForProperty(id, 0);
  }

  bool writeResource(const std::string& relative, const std::string& bytes) {
    return mRoot.write("resource/" + relative, bytes);
  }
  bool writeNative(const std::string& relative, const std::string& bytes) {
    return mRoot.write("nativeIOS/" + relative, bytes);
  }
  bool writeTable(const std::string& className, const AppParamTables::Rows& rows) {
    return AppParamTables::writeFile(mRoot.path() + "/nativeIOS", className, rows);
  }

  KxTestFileRoot mRoot;
  sAppResource* mpResource = nullptr;
  std::unique_ptr<sGUI> mpGUI;
};
