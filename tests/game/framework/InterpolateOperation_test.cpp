// The interpolation operations: registry records, their property lists and
// initial values, and what an object file sets.
#include "game/framework/InterpolateOperation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

namespace {

using namespace ost::interpolate::operation;

// Checks the operation classes from a table and through a save and load in memory. The first test
// finds each class by name, creates an object and walks its property list against a row of Field
// entries, so the order in the table matters. The second uses save and load, where save can write
// an object under another class's record to get a file that lacks some fields.
struct Field {
  const char* name;
  f32 initial;
};
struct ClassCase {
  const char* name;
  const KxDTI* record;
  std::vector<Field> fields;
};

TEST(InterpolateOperation, EachClassIsCreatedByNameWithItsFloatFieldsInOrder) {
  const ClassCase cases[] = {
      {"ost::interpolate::operation::linear", &linear::DTI, {{"mAdd", 1.0f}}},
      {"ost::interpolate::operation::divide", &divide::DTI, {{"mStart", 1.0f}, {"mEnd", 1.0f}, {"mTimer", 0.0f}}},
      {"ost::interpolate::operation::timer", &timer::DTI, {{"mTimer", 0.0f}}},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    const KxDTI* record = KxDTI::findByName(c.name);
    // The lookup must give the very same record object as the class's static DTI, not an equal
    // one.
    ASSERT_EQ(record, c.record);
    EXPECT_EQ(record->getParent(), &KxObject::DTI);
    std::unique_ptr<KxObject> made(record->newInstance());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDTI(), record);
    EXPECT_EQ(made->getSubObject(), nullptr);
    KxPropertyList list;
    made->registerProperties(&list);
    ASSERT_EQ(list.getCount(), c.fields.size());
    const KxProperty* e = list.getFirst();
    for (const Field& f : c.fields) {
      ASSERT_NE(e, nullptr);
      EXPECT_STREQ(e->getName(), f.name);
      EXPECT_EQ(e->getType(), KX_PROP_F32);
      EXPECT_FALSE(e->isAccessor());
      EXPECT_EQ(e->getFloat(), f.initial) << f.name;
      e = e->getNewer();
    }
  }
}

std::string save(KxObject* object, const KxDTI* asClass) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  KxSerializer writer;
  // A failed write gives an empty string, which callers check before loading.
  if (!writer.saveXfs(&out, 0, object, KxSerializer::MODE_NORMAL, asClass)) return {};
  // Copies just the bytes written, up to the stream's position, before the stream and its buffer
  // go.
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}
KxObject* load(std::string& file) {
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  KxSerializer reader;
  return reader.loadXfs(&in, 0, nullptr);
}

TEST(InterpolateOperation, AnObjectFileSetsTheFieldsItHoldsAndNoOthers) {
  linear step;
  step.mAdd = 0.25f;
  std::string file = save(&step, nullptr);
  ASSERT_FALSE(file.empty());
  std::unique_ptr<KxObject> read(load(file));
  auto* readStep = kxCast<linear>(read.get());
  ASSERT_NE(readStep, nullptr);
  EXPECT_EQ(readStep->mAdd, 0.25f);

  // A file of the divide class that holds only a timer: start and end keep
  // their initial values.
  timer onlyTimer;
  onlyTimer.mTimer = 12.5f;
  // The file names divide as its class but holds the timer's single field, so loading creates a
  // divide with mTimer 12.5 and leaves the rest to its constructor.
  file = save(&onlyTimer, &divide::DTI);
  ASSERT_FALSE(file.empty());
  read.reset(load(file));
  auto* span = kxCast<divide>(read.get());
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->mStart, 1.0f);
  EXPECT_EQ(span->mEnd, 1.0f);
  EXPECT_EQ(span->mTimer, 12.5f);
}

}  // namespace
