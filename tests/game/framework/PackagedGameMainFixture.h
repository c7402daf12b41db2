#pragma once
// The game's main system reading its shader package from a resource root of
// the test's own, with the screen the size of the GL view.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppArea.h"
#include "platform/ios/NativeBridge.h"
#include "tests/support/GameMainFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/QuietGameScreen.h"
#include "tools/shaders/ShaderPackage.h"

namespace kxtest {

class PackagedGameMainTest : public GameMainTest {
 protected:
  // Writes the package and starts the main system on it; the caller returns
  // when the test was skipped or failed here.
  void startWithPackage(const std::vector<u8>& package) {
    ASSERT_TRUE(root.write(std::string("resource/") + kxtools::SHADER_PACKAGE_FILE,
                           std::string(package.begin(), package.end())));
    startOnRoot(root.path().c_str());
  }
  // Starts the main system on the bundle as shipped; skipped without it.
  void startOnBundle() {
    if (access((std::string(KX_BUNDLE_FOLDER) + "/nativeIOS").c_str(), F_OK) != 0) GTEST_SKIP() << "no bundle";
    startOnRoot(KX_BUNDLE_FOLDER);
  }
  void startOnRoot(const char* path) {
    nativeSetResourceRoot(path);
    // The screen has the size of the GL view the back buffer's storage comes from.
    if (iOSGLView* view = gameGLView()) native::setDefaultViewSize(view->getWidth(), view->getHeight());
    GameMainTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(sShader::get()->isReady());
    // Before the first frame: a quiet screen in place of the start-up check.
    sMobileSkeletonMain* main = mpMain;
    mpGame->run([main] { main->getArea()->changeArea(&aQuietGameScreen::DTI); });
  }
  // Starts the main system on the engine's own shader package.
  void startWithEnginePackage() {
    std::vector<u8> package;
    std::string error;
    ASSERT_TRUE(kxtools::shaderPackageBytes(&package, &error)) << error;
    startWithPackage(package);
  }
  void TearDown() override {
    GameMainTest::TearDown();
    nativeSetResourceRoot(nullptr);
    native::setDefaultViewSize(320, 480);
  }

  KxTestFileRoot root;
};

}  // namespace kxtest
