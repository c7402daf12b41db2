// Message files and styles the way the game gets them: members of an archive
// that the resource manager loads in the background on its loader thread,
// then read on this thread without locks.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxStream.h"
#include "engine/core/NativeThread.h"
#include "engine/core/rArchive.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/rGUIStyle.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/KxGmdBuilder.h"
#include "tools/builders/KxGstBuilder.h"

namespace {

// Two helpers over the resource fixture: a bounded wait for a background load, and a lookup that
// loads nothing by itself.
class GUITextArchive : public KxResourceFixture {
 protected:
  // The loader publishes the state last; nothing else tells this thread.
  bool waitDone(const cResource* r) {
    // The count is bounded so that a load that never ends fails the test instead of hanging it.
    for (int i = 0; i < 5000; ++i) {
      // A failed load ends the wait too, so true means finished and not loaded; callers check
      // isLoaded() next.
      if (r->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED)) return true;
      nativeSleep(1);
    }
    return false;
  }
  // A successful find adds a reference, which the test has to release before it counts what is
  // left.
  cResource* find(const KxDTI* type, const char* path) {
    return mpManager->requestResource(type, path, sResource::REQUEST_FIND);
  }
};

// The middle message has no label, so OBJECTION is the second label but the third message. A
// mix-up of label position and message index would return the plain text.
std::string messageFile() {
  return KxGmdBuilder()
      .setName("court")
      .add("OPENING", "Court is now in session.")
      .add("plain text")
      .add("OBJECTION", "<COL 2>Objection!</COL>")
      .build();
}

std::string styleFile() {
  return KxGstBuilder().add(1, "Normal", KxColor(255, 255, 255, 255)).add(2, "Evidence", KxColor(255, 128, 0, 255)).build();
}

}  // namespace

TEST_F(GUITextArchive, MembersLoadedOnTheLoaderThreadAreReadHereAndReleasedToNothing) {
  KxArchiveBuilder b;
  // Each member carries its class's DTI id, and the lookups below use the same path and class.
  b.add("ui\\msg\\court_eng", rGUIMessage::DTI.getId(), messageFile());
  b.add("ui\\style", rGUIStyle::DTI.getId(), styleFile());
  ASSERT_TRUE(writeNative("archive/text_eng.arc", b.build()));

  // The request hands back the archive before its load has finished, so nothing may be read from
  // it or its members until waitDone returns.
  cResource* archive = mpManager->requestResource(&rArchive::DTI, "archive\\text_eng", sResource::REQUEST_BACKGROUND);
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(waitDone(archive));
  ASSERT_TRUE(archive->isLoaded());

  auto* message = kxCast<rGUIMessage>(find(&rGUIMessage::DTI, "ui\\msg\\court_eng"));
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->isLoaded());
  const rGUIMessage::LABEL* label = message->findLabel("OBJECTION");
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(message->getMessage(s32(label->getIndex())), "<COL 2>Objection!</COL>");
  EXPECT_STREQ(message->getMessage(message->getIndex("OPENING")), "Court is now in session.");

  auto* style = kxCast<rGUIStyle>(find(&rGUIStyle::DTI, "ui\\style"));
  ASSERT_NE(style, nullptr);
  ASSERT_NE(style->getStyleByName("Evidence"), nullptr);
  EXPECT_EQ(style->getStyleByName("Evidence")->getColor(), KxColor(255, 128, 0, 255));

  // The archive, the message file and the style: finding a member again adds a reference, not a
  // resource.
  EXPECT_EQ(mpManager->getResourceCount(), 3u);
  message->release();
  style->release();
  // Reading the message after its release is valid only while the archive still holds it. Once the
  // archive goes, both member pointers are dead.
  EXPECT_EQ(message->getRefCount(), 1);  // the archive's
  archive->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

// An asynchronous stream sends an archive through the batch, whose decode
// thread inflates and loads the members.
class AsyncStream : public KxMemoryStream {
 public:
  explicit AsyncStream(std::string& bytes) : KxMemoryStream(bytes.data(), u32(bytes.size()), READABLE) {}
  bool isAsync() const override { return true; }
};

// Unlike the background request, this load is expected to be complete when the call returns, so
// the archive is checked at once without a wait. The bytes are declared before the stream and so
// outlive it.
TEST_F(GUITextArchive, MembersLoadedOnTheDecodeThreadAreReadHere) {
  std::string bytes = KxArchiveBuilder()
                          .add("ui\\msg\\court_eng", rGUIMessage::DTI.getId(), messageFile())
                          .add("ui\\style", rGUIStyle::DTI.getId(), styleFile())
                          .build();
  AsyncStream stream(bytes);
  cResource* archive = mpManager->loadFromStream(&stream, &rArchive::DTI, "archive\\text_eng", 2);
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(archive->isLoaded());
  auto* message = kxCast<rGUIMessage>(find(&rGUIMessage::DTI, "ui\\msg\\court_eng"));
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->getMessage(message->getIndex("OBJECTION")), "<COL 2>Objection!</COL>");
  auto* style = kxCast<rGUIStyle>(find(&rGUIStyle::DTI, "ui\\style"));
  ASSERT_NE(style, nullptr);
  // The number 2 and the name given to the builder must lead to the same style object.
  EXPECT_EQ(style->getStyle(2), style->getStyleByName("Evidence"));
  message->release();
  style->release();
  archive->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(GUITextArchive, ABadMemberFailsTheArchiveAndLeavesNothing) {
  KxArchiveBuilder b;
  // A good member goes in beside the bad one, so the final count also shows that the style does
  // not outlive the failed load.
  b.add("ui\\style", rGUIStyle::DTI.getId(), styleFile());
  // The message file is well formed except for one overwritten field, so the failure comes from
  // that field's check and not from the archive around it.
  b.add("ui\\msg\\bad_eng", rGUIMessage::DTI.getId(),
        KxGmdBuilder().add("A", "a").breakField(KxGmdBuilder::Field::LabelNext, 5).build());
  ASSERT_TRUE(writeNative("archive/bad_eng.arc", b.build()));
  cResource* archive = mpManager->requestResource(&rArchive::DTI, "archive\\bad_eng", sResource::REQUEST_BACKGROUND);
  ASSERT_NE(archive, nullptr);
  // Here the wait ends on STATE_FAILED.
  ASSERT_TRUE(waitDone(archive));
  EXPECT_FALSE(archive->isLoaded());
  EXPECT_EQ(find(&rGUIMessage::DTI, "ui\\msg\\bad_eng"), nullptr);
  // A failed archive still holds the reference from the request, so it is released like a loaded
  // one before the count can reach zero.
  archive->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}
