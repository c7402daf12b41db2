// The platform systems the game's main system creates: one instance each,
// made by their creation functions and safe to destroy twice.
#include "platform/ios/sDevice.h"

#include <gtest/gtest.h>

#include "engine/core/sResource.h"
#include "platform/ios/sCloudStorage.h"
#include "platform/ios/sLocalNotification.h"

namespace {

template <class T>
void createOnceDestroyTwice() {
  T* first = T::create();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(T::get(), first);
  EXPECT_EQ(T::create(), first);
  T::destroy();
  EXPECT_EQ(T::get(), nullptr);
  T::destroy();
  EXPECT_EQ(T::get(), nullptr);
}

}  // namespace

TEST(sDevice, EachPlatformSystemIsOneInstanceAndDestroysTwiceSafely) {
  createOnceDestroyTwice<sDevice>();
  createOnceDestroyTwice<sCloudStorage>();
  createOnceDestroyTwice<sLocalNotification>();
}

TEST(sDevice, TurnsThePatchFolderOff) {
  sResource resources;
  resources.setPatchFolder(true, "apps://elsewhere");
  sDevice::create();
  EXPECT_FALSE(resources.isPatchEnabled());
  EXPECT_STREQ(resources.getPatchFolder(), "apps://patches");
  sDevice::destroy();
}
