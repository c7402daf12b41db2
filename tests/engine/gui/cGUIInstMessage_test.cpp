// The property list of a message instance: the inherited entries keep their
// order with "ResolutionAdjust" right after "Alignment" and the scales kept
// out of property tables, then the instance's own entries in their order.
#include "engine/gui/cGUIInstMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIInstText.h"

namespace {

// Follows the list's own links from getFirst through getNewer, so the names come out in the order
// the checks below compare.
std::vector<std::string> names(const KxPropertyList& list) {
  std::vector<std::string> out;
  for (const KxProperty* p = list.getFirst(); p; p = p->getNewer()) out.push_back(p->getName());
  return out;
}

// A missing name gives -1, which would pass as the smaller side of an order check; the
// findProperty loop in checkList catches a missing PosX or SclZ.
s32 indexOf(const std::vector<std::string>& v, const char* name) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == name) return s32(i);
  return -1;
}

// Run for both instance classes, so one expected order binds them together. It returns void
// because the ASSERT macros leave the function with a plain return.
template <class T>
void checkList() {
  T inst;
  KxPropertyList list;
  inst.registerProperties(&list);
  const std::vector<std::string> order = names(list);

  const s32 alignment = indexOf(order, "Alignment");
  ASSERT_GE(alignment, 0);
  // The entry after "Alignment" is read next, so it has to exist first.
  ASSERT_LT(size_t(alignment + 1), order.size());
  EXPECT_EQ(order[alignment + 1], "ResolutionAdjust");
  // Moving the entry must not leave a second one at its inherited place.
  EXPECT_EQ(std::count(order.begin(), order.end(), "ResolutionAdjust"), 1);
  // The base's entries that surround the moved one stay where they were.
  EXPECT_LT(indexOf(order, "PosX"), indexOf(order, "SclX"));
  EXPECT_LT(indexOf(order, "SclZ"), indexOf(order, "RotationX"));

  struct Flag {
    const char* name;
    bool noTable;
  };
  for (const Flag& f : {Flag{"SclX", true}, Flag{"SclY", true}, Flag{"SclZ", true}, Flag{"PosX", false},
                        Flag{"RotationZ", false}, Flag{"Alignment", false}, Flag{"ResolutionAdjust", false}}) {
    const KxProperty* p = list.findProperty(f.name);
    ASSERT_NE(p, nullptr) << f.name;
    // The mask is turned into a bool so that other flags on the property do not matter: the three
    // scales carry KX_PROP_NO_TABLE, the entries around them do not.
    EXPECT_EQ((p->getFlags() & KX_PROP_NO_TABLE) != 0, f.noTable) << f.name;
  }

  const char* const own[] = {"Billboard",    "Color",        "Alpha",         "RGB",         "FontStyleId",
                             "BlendState",   "Font",         "FontFilter0",   "FontFilter1", "SamplerState",
                             "AutoWrap",     "AutoScale",    "Monospace",     "UseRuby",     "LineSpace",
                             "LetterSpace",  "TextDirection", "Layout",       "LetterHAlign", "LetterVAlign",
                             "IconColorType", "FontSize",    "Size",          "MessageId",   "MessageIndex"};
  // From "Billboard" on, the 25 names must follow one another without a gap. Entries after
  // "MessageIndex" are not checked, so a class may add its own there.
  s32 at = indexOf(order, "Billboard");
  ASSERT_GT(at, alignment);
  for (const char* name : own) {
    ASSERT_LT(size_t(at), order.size());
    EXPECT_EQ(order[at++], name);
  }

  // The moved entries still reach the instance.
  list.findProperty("ResolutionAdjust")->setU32(3);
  // A changed position or flag must not cut the entry off from its setter: the 3 written through
  // the list is read back from the instance.
  EXPECT_EQ(inst.getResolutionAdjust(), 3u);
  list.findProperty("SclY")->setF32(2.5f);
  EXPECT_EQ(inst.getScaleY(), 2.5f);
}

TEST(InstanceMessageProperties, ResolutionAdjustFollowsAlignmentAndScalesStayOutOfTables) {
  checkList<cGUIInstMessage>();
}

// A text instance passes the same list, so whatever it adds must not stand before or between the
// message entries.
TEST(InstanceMessageProperties, ATextInstanceKeepsTheMessageOrder) { checkList<cGUIInstText>(); }

}  // namespace
