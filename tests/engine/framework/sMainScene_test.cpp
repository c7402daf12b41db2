// The main system's scene and configuration files.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxStream.h"
#include "engine/framework/sMain.h"

namespace {

// After a save the stream's position is the number of bytes written, so it bounds the string and
// no closing zero is needed.
std::string text(KxMemoryStream& s) { return std::string(static_cast<char*>(s.getBuffer()), s.getPosition()); }

TEST(sMainScene, TheConfigurationKeepsOnlyItsEntriesAndComesBack) {
  sMain main;
  main.setFps(60);
  main.setPause(true);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(main.saveConfig(&out));
  const std::string config = text(out);
  EXPECT_NE(config.find("<class name=\"Korvandale Config 1.0\" type=\"sMain\">"), std::string::npos) << config;
  EXPECT_NE(config.find("name=\"mFps\" value=\"60.000000\""), std::string::npos);
  EXPECT_NE(config.find("name=\"mGameOrientation\""), std::string::npos);
  // Pause was switched on before the save, so its absence shows the entry is left out, not skipped
  // as a default.
  EXPECT_EQ(config.find("mPause"), std::string::npos);

  // Both settings now differ from their saved state: 60 can only come back from the file, and
  // pause has to stay off because the file doesn't hold it.
  main.setFps(30);
  main.setPause(false);
  KxMemoryStream in(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  ASSERT_TRUE(main.loadConfig(&in));
  EXPECT_EQ(main.getFps(), 60.0f);
  EXPECT_FALSE(main.isPause());
}

TEST(sMainScene, TheSceneLeavesOutConfigurationEntriesAndComesBack) {
  sMain main;
  main.setPause(true);
  main.setGlobalSpeed(0.5f);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(main.saveScene(&out));
  const std::string scene = text(out);
  EXPECT_NE(scene.find("<class name=\"Korvandale Scene 1.0\" type=\"sMain\">"), std::string::npos) << scene;
  EXPECT_NE(scene.find("name=\"mPause\" value=\"true\""), std::string::npos);
  // The quotes are part of the search, so a longer name that merely contains these letters doesn't
  // count.
  EXPECT_EQ(scene.find("\"mFps\""), std::string::npos);

  main.setPause(false);
  // The scene holds no frame rate, so 45 must survive the load; a result of 60 or a default would
  // mean loading touched configuration entries.
  main.setFps(45);
  KxMemoryStream in(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  ASSERT_TRUE(main.loadScene(&in));
  EXPECT_TRUE(main.isPause());
  EXPECT_EQ(main.getFps(), 45.0f);
}

TEST(sMainScene, UnreadableOrBrokenFilesFail) {
  sMain main;
  KxMemoryStream none(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_FALSE(main.loadScene(&none));
  EXPECT_FALSE(main.loadConfig(nullptr));
  // The header, class name and type are those of a real scene, but the class element is never
  // closed, so only the missing end can make the load fail.
  std::string cut = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<class name=\"Korvandale Scene 1.0\" type=\"sMain\">";
  KxMemoryStream in(cut.data(), u32(cut.size()), KxMemoryStream::READABLE);
  EXPECT_FALSE(main.loadScene(&in));
  // Another class's file does not fill the main system.
  std::string other = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<class name=\"x\" type=\"KxArray\"></class>\r\n";
  KxMemoryStream in2(other.data(), u32(other.size()), KxMemoryStream::READABLE);
  EXPECT_FALSE(main.loadConfig(&in2));
  std::string bytes(4, '\0');
  // The stream is opened for reading only, so the save has to report failure instead of claiming a
  // file it couldn't write.
  KxMemoryStream readOnly(bytes.data(), 4, KxMemoryStream::READABLE);
  EXPECT_FALSE(main.saveScene(&readOnly));
}

}  // namespace
