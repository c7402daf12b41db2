// The record views: nothing listed while null, composite pointing, the
// result list's bounds, the score option's shared bytes, and the session
// database listing its records through them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "engine/core/KxPropertyList.h"
#include "engine/network/nNetworkSearchView.h"
#include "engine/network/nNetworkSessionDatabase.h"

namespace {

using namespace nNetwork;

// Uses a fresh list for each call, so the count is what this one object registers at this moment.
u32 countProperties(KxObject& o) {
  KxPropertyList list;
  o.registerProperties(&list);
  return list.getCount();
}

TEST(SearchView, NullViewsListNothingAndUnregisteredOnesAnswerTheObjectRecord) {
  // None of the views gets a setPointer call, so all ten are tested in the state their
  // constructors leave.
  SearchKeyPtr key;
  SearchKeyListPtr keys;
  SearchFilterPtr filter;
  SearchFilterListPtr filters;
  UpdaterPtr updater;
  ScoreOptionPtr option;
  BinaryPtr binary;
  SessionInfoPtr info;
  SearchResultPtr result;
  SearchResultListPtr results;
  KxObject* views[] = {&key, &keys, &filter, &filters, &updater, &option, &binary, &info, &result, &results};
  for (KxObject* v : views) EXPECT_EQ(countProperties(*v), 0u) << v->getDTI()->getName();
  EXPECT_STREQ(key.getDTI()->getName(), "nNetwork::SearchKeyPtr");
  EXPECT_STREQ(option.getDTI()->getName(), "nNetwork::ScoreOptionPtr");
  // These four are compared by the address of the type record: they answer KxObject's own, so a
  // type name cannot tell them apart.
  for (KxObject* v : {static_cast<KxObject*>(&binary), static_cast<KxObject*>(&info), static_cast<KxObject*>(&result),
                      static_cast<KxObject*>(&results)})
    EXPECT_EQ(v->getDTI(), &KxObject::DTI);
  EXPECT_EQ(results.getNum(), 0u);
}

TEST(SearchView, CompositeViewsPointTheirPartsAtTheParts) {
  auto filters = std::make_unique<SearchFilterList>();
  SearchFilterListPtr view;
  view.setPointer(filters.get());
  // Only the outer view was pointed at a record. Its parts, and the key inside a part, must have
  // followed with the addresses inside that same record.
  EXPECT_EQ(view.getFilter(5).getPointer(), &filters->mFilter[5]);
  EXPECT_EQ(view.getFilter(5).getKey().getPointer(), &filters->mFilter[5].mKey);
  KxPropertyList list;
  view.getFilter(5).registerProperties(&list);
  const char* names[] = {"Type", "Value", "Operator", "Target"};
  ASSERT_EQ(list.getCount(), 4u);
  for (u32 i = 0; i < 4; ++i) EXPECT_STREQ(list.getProperty(i)->getName(), names[i]);
  // Writes through the property and reads the record itself, which shows that the property works
  // on the record's memory and not on a copy.
  list.findProperty(KX_PROP_S32, "Operator")->setS32(3);
  EXPECT_EQ(filters->mFilter[5].mOperator, 3);

  auto info = std::make_unique<SessionInfo>();
  SessionInfoPtr infoView;
  infoView.setPointer(info.get());
  EXPECT_EQ(infoView.getKeyList().getKey(7).getPointer(), &info->mKeyList.mKey[7]);
  EXPECT_EQ(infoView.getBinary().getPointer(), &info->mBinary);
  // Null has to reach the nested views too, or key 7 would keep an address inside a record the
  // outer view has let go.
  infoView.setPointer(nullptr);
  EXPECT_EQ(infoView.getKeyList().getKey(7).getPointer(), nullptr);
}

TEST(SearchView, TheResultListKeepsItsIndexAndCountInRange) {
  auto results = std::make_unique<SearchResultList>();
  SearchResultListPtr view;
  view.setPointer(results.get());
  // The list has 32 places, so 31 is the last index and 32 the first refused. 0xffffffff would be
  // -1 as a signed number and must not pass a range test that way.
  EXPECT_NE(view.getSearchResultPtr(31), nullptr);
  EXPECT_EQ(view.getSearchResultPtr(32), nullptr);
  EXPECT_EQ(view.getSearchResultPtr(0xffffffffu), nullptr);
  struct Case {
    u32 set;
    s32 stored;
    u32 read;
  };
  // 40 is cut to 32. 0xffffffff and 0x80000000 are negative as s32 (-1 and the lowest value), so
  // they are stored as 0 and not as a full list.
  const Case cases[] = {{5, 5, 5}, {32, 32, 32}, {40, 32, 32}, {0xffffffffu, 0, 0}, {0x80000000u, 0, 0}};
  for (const Case& c : cases) {
    view.setNum(c.set);
    EXPECT_EQ(results->mNum, c.stored) << c.set;
    EXPECT_EQ(view.getNum(), c.read) << c.set;
  }
  // A count written by other means reads as none when negative.
  results->mNum = -1;
  EXPECT_EQ(view.getNum(), 0u);

  // Another view's pointers are taken over, parts and all.
  auto other = std::make_unique<SearchResult>();
  SearchResultPtr single;
  single.setPointer(other.get());
  view.setSearchResultPtr(&single, 3);
  // Index 32 is out of range, so this call must do nothing; place 3 is looked at only afterwards.
  view.setSearchResultPtr(&single, 32);
  EXPECT_EQ(view.getSearchResultPtr(3)->getPointer(), other.get());
  EXPECT_EQ(view.getSearchResultPtr(3)->getInfo().getKeyList().getKey(2).getPointer(), &other->mInfo.mKeyList.mKey[2]);
}

TEST(SearchView, ScoreOptionFormsShareTheirEightBytes) {
  ScoreOption option;
  ScoreOptionPtr view;
  view.setPointer(&option);
  KxPropertyList list;
  view.registerProperties(&list);
  ASSERT_EQ(list.getCount(), 8u);
  // -2 is 0xfffffffe in 32 bits. Reading the first four bytes of mInt64 gives it back only where
  // the low half comes first in memory, as on a little-endian machine.
  list.findProperty(KX_PROP_S32, "Int32")->setS32(-2);
  s32 low = 0;
  std::memcpy(&low, &option.mInt64, sizeof low);
  EXPECT_EQ(low, -2);
  // The mask drops the upper half, because the Int32 form writes four bytes and says nothing about
  // the other four.
  EXPECT_EQ(u64(list.findProperty(KX_PROP_S64, "Int64")->getS64()) & 0xffffffffu, 0xfffffffeu);
  for (u32 i = 0; i < list.getCount(); ++i) {
    const KxProperty* p = list.getProperty(i);
    // Only Int64 and Kind go without the no-save flag. Int32 is a second reading of the bytes
    // Int64 covers, so saving both would store them twice.
    const bool saved = std::strcmp(p->getName(), "Int64") == 0 || std::strcmp(p->getName(), "Kind") == 0;
    EXPECT_EQ((p->getFlags() & KX_PROP_NO_SAVE) == 0, saved) << p->getName();
  }
}

TEST(SearchView, TheDatabaseShowsItsRecordsThroughItsViews) {
  auto db = std::make_unique<SessionDatabase>();
  db->getSessionInfo().mPort = 4242;
  SearchResultList& results = db->getSearchResults();
  // The count is set before the properties are registered, and the array property below must
  // report the same 2 and not the full 32 places.
  results.mNum = 2;
  std::strcpy(results.mResult[1].mName, "room");
  results.mResult[1].mRtt = 33;
  KxPropertyList list;
  db->registerProperties(&list);
  KxProperty* info = list.findProperty(KX_PROP_CLASS, "SESSION INFO");
  KxProperty* found = list.findProperty(KX_PROP_CLASS, "SEARCH RESULT LIST");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(found, nullptr);
  // Each level gets its own list, since a class property leads to another object that has to
  // register its own fields.
  KxPropertyList infoList;
  info->getClass()->registerProperties(&infoList);
  EXPECT_EQ(infoList.findProperty(KX_PROP_U16, "PORT")->getU16(), 4242);

  KxPropertyList resultList;
  found->getClass()->registerProperties(&resultList);
  KxProperty* array = resultList.findProperty(KX_PROP_CLASS, "SearchResultList");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->getArrayCount(), 2u);
  // The index selects the element that getClass answers for, so it is set first. Element 1 is the
  // one filled above with "room" and 33.
  array->setIndex(1);
  KxPropertyList one;
  array->getClass()->registerProperties(&one);
  EXPECT_STREQ(one.findProperty(KX_PROP_CSTRING, "Name")->getString(), "room");
  EXPECT_EQ(one.findProperty(KX_PROP_U64, "Rtt")->getU64(), 33u);
  // A result also lists the port of its session information directly, without a further class
  // property in between.
  EXPECT_NE(one.findProperty(KX_PROP_U16, "PORT"), nullptr);
}

}  // namespace
