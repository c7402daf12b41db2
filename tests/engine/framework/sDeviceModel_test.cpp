// The device's model: never an iPhone on Linux, unless a test pins it.
#include <gtest/gtest.h>

#include "engine/framework/sDevice.h"

TEST(sDeviceModel, IsNoIPhoneUntilPinnedAndBackOnceCleared) {
  sDevice* device = sDevice::create();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->isIPhone());
  device->setIPhone(true);
  EXPECT_TRUE(device->isIPhone());
  device->setIPhone(false);
  EXPECT_FALSE(device->isIPhone());
  device->setIPhone(true);
  device->clearIPhone();
  EXPECT_FALSE(device->isIPhone());
  sDevice::destroy();
}
