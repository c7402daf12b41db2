#pragma once
// A test with its own resource root and resource manager: files written with
// writeResource land in the root's "resource" folder, writeNative in "nativeIOS".
#include <gtest/gtest.h>

#include <string>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/KxTestResource.h"

class KxResourceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    nativeSetResourceRoot(mRoot.path().c_str());
    mpManager = new sResource();
    ASSERT_NE(mpManager, nullptr);
    rTestBlob::resetCounters();  // after the type table's probe instances
  }
  void TearDown() override {
    delete mpManager;
    mpManager = nullptr;
    nativeSetResourceRoot(nullptr);
    rTestBlob::resetCounters();
  }

  bool writeResource(const std::string& relative, const std::string& bytes) {
    return mRoot.write("resource/" + relative, bytes);
  }
  bool writeNative(const std::string& relative, const std::string& bytes) {
    return mRoot.write("nativeIOS/" + relative, bytes);
  }
  rTestBlob* request(const char* path, u32 flags = sResource::REQUEST_NOW, const KxDTI* type = &rTestBlob::DTI) {
    return static_cast<rTestBlob*>(mpManager->requestResource(type, path, flags));
  }

  KxTestFileRoot mRoot;
  sResource* mpManager = nullptr;
};
