// The chapter interval's text: page n picks two messages of the resource,
// n stops at 5 and a message the resource lacks clears its line.
#include <gtest/gtest.h>

#include <string>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/uIntervalGUI.h"

namespace {

// Records what the GUI writes into it.
class cMessageProbe : public cGUIObjMessage {
 public:
  void setMessagePage(const char* text, u32 length, u32 page) override {
    cGUIObjMessage::setMessagePage(text, length, page);  // clears first
    mText.assign(text, length);
  }
  void clearMessage() override {
    mText = "<cleared>";
    cGUIObjMessage::clearMessage();
  }
  std::string mText;
};

rGUIMessage* messages(u32 count) {
  static std::string texts[32];
  const char* pointers[32];
  for (u32 i = 0; i < count; ++i) {
    texts[i] = "m" + std::to_string(i);
    pointers[i] = texts[i].c_str();
  }
  auto* resource = new rGUIMessage;
  EXPECT_TRUE(resource->setContents("interval", count, pointers, nullptr));
  return resource;
}

}  // namespace

TEST(uIntervalGUI, ShowPicksTwoMessagesAndStopsAtFive) {
  struct Case {
    u32 count, n;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {23, 0, "m10", "m17"},         {23, 2, "m12", "m19"},         {23, 5, "m15", "m22"},
      {23, 9, "m15", "m22"},         {23, 0xffffffffu, "m15", "m22"},  // unsigned: a negative n is large
      {16, 5, "m15", "<cleared>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    rGUIMessage* resource = messages(c.count);
    cMessageProbe first, second;
    {
      uIntervalGUI gui;
      gui.attach(nullptr, resource, &first, &second);
      EXPECT_EQ(resource->getRefCount(), 2);
      gui.show(c.n);
      EXPECT_EQ(first.mText, c.first);
      EXPECT_EQ(second.mText, c.second);
      EXPECT_TRUE(gui.isEnd());  // nothing to play
    }
    EXPECT_EQ(resource->getRefCount(), 1);  // the GUI dropped its own
    resource->release();
  }
}
