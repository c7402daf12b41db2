/*
 * Lays out constant action tables at compile time and defines the updateActionTable methods that
 * hand them, with their record counts, to stepActionTable. The class number ties the two halves
 * together, as the step macro pastes it into both the class name and the table name. The order of
 * the ranges fixes the motion entries, so reordering a list changes which motion an action plays.
 */
#include "game/character/uActCharacterTableRule.h"

// The action tables of the characters whose motions follow one rule: a
// record per action number in the order listed, its loop main entry the
// record's position in the list (0, 1, 2, ...), no in, out, talking or blend
// entries. The "chr" files of these characters put the loop timeline of their
// n-th action at motion entry n.

namespace {

using kxact::ruleTable;

// Class number, then record count: action numbers, those with no previous out motion.
constexpr auto kTable010 = ruleTable<12>({{64, 74}, {93, 93}}, {{71, 71}});
// Gaps between ranges close up in the motion numbering: 64 to 66 get entries 0 to 2, 72 gets 3, 75
// to 79 get 4 to 8 and 93 gets 9. That makes 10 records, so a range added here must raise the
// template argument too.
constexpr auto kTable011 = ruleTable<10>({{64, 66}, {72, 72}, {75, 79}, {93, 93}}, {{76, 79}});
constexpr auto kTable101 = ruleTable<14>({{0, 13}}, {{1, 13}});
constexpr auto kTable104 = ruleTable<13>({{64, 76}}, {});
constexpr auto kTable109 = ruleTable<17>({{0, 10}, {16, 20}, {64, 64}}, {{1, 10}, {16, 20}});
constexpr auto kTable110 = ruleTable<12>({{0, 8}, {10, 12}}, {{1, 8}, {10, 12}});
constexpr auto kTable112 = ruleTable<13>({{0, 8}, {16, 19}}, {{3, 3}, {4, 4}, {6, 6}, {7, 7}});
constexpr auto kTable117 = ruleTable<28>({{64, 91}}, {{90, 90}, {91, 91}});
constexpr auto kTable122 = ruleTable<11>({{0, 3}, {64, 68}, {80, 80}, {81, 81}}, {});
constexpr auto kTable124 = ruleTable<2>({{0, 0}, {1, 1}}, {});
constexpr auto kTable125 = ruleTable<2>({{0, 0}, {1, 1}}, {});
constexpr auto kTable126 = ruleTable<2>({{0, 0}, {1, 1}}, {});
constexpr auto kTable152 = ruleTable<2>({{0, 0}, {1, 1}}, {});
constexpr auto kTable157 = ruleTable<2>({{0, 0}, {1, 1}}, {});
// The second list matches action numbers, not positions: 40 to 43 are records 0 to 3 and carry
// mNoPrevOut, while 64 starts at motion entry 4.
constexpr auto kTable204 = ruleTable<37>({{40, 43}, {64, 96}}, {{40, 43}});
constexpr auto kTable205 = ruleTable<1>({{64, 64}}, {});
constexpr auto kTable210 = ruleTable<15>({{64, 78}}, {{65, 69}, {71, 78}});
constexpr auto kTable212 = ruleTable<19>({{40, 40}, {64, 81}}, {{81, 81}});
constexpr auto kTable213 = ruleTable<9>({{40, 42}, {64, 69}}, {{40, 42}, {68, 68}, {69, 69}});
constexpr auto kTable216 = ruleTable<7>({{64, 70}}, {{70, 70}});
constexpr auto kTable217 = ruleTable<13>({{40, 40}, {64, 75}}, {{40, 40}, {75, 75}});
constexpr auto kTable218 = ruleTable<21>({{64, 84}}, {{81, 84}});
constexpr auto kTable219 = ruleTable<22>({{64, 85}}, {{79, 79}, {83, 85}});
constexpr auto kTable220 = ruleTable<19>({{64, 82}}, {{81, 81}, {82, 82}});
constexpr auto kTable222 = ruleTable<25>({{40, 43}, {64, 84}}, {{40, 43}});
constexpr auto kTable224 = ruleTable<4>({{64, 67}}, {{67, 67}});
constexpr auto kTable226 = ruleTable<5>({{64, 68}}, {});
constexpr auto kTable227 = ruleTable<4>({{64, 67}}, {});
constexpr auto kTable228 = ruleTable<25>({{64, 88}}, {{83, 83}, {87, 87}, {88, 88}});
constexpr auto kTable229 = ruleTable<15>({{64, 78}}, {{65, 65}});
constexpr auto kTable304 = ruleTable<3>({{64, 66}}, {});
constexpr auto kTable313 = ruleTable<1>({{64, 64}}, {});
constexpr auto kTable314 = ruleTable<2>({{72, 72}, {73, 73}}, {});
constexpr auto kTable317 = ruleTable<16>({{0, 8}, {64, 70}}, {});
constexpr auto kTable400 = ruleTable<1>({{67, 67}}, {});
constexpr auto kTable401 = ruleTable<1>({{69, 69}}, {});
constexpr auto kTable403 = ruleTable<1>({{81, 81}}, {{81, 81}});
constexpr auto kTable404 = ruleTable<1>({{95, 95}}, {});
// Six records for 40 to 45 put 64 at motion entry 6 and 68 at 8; the last action, 95, lands on
// entry 27.
constexpr auto kTable451 = ruleTable<28>({{40, 45}, {64, 64}, {65, 65}, {68, 76}, {79, 81}, {85, 88}, {91, 91}, {92, 92}, {94, 94}, {95, 95}}, {{40, 45}});
constexpr auto kTable993 = ruleTable<2>({{0, 0}, {1, 1}}, {});
constexpr auto kTable995 = ruleTable<3>({{64, 66}}, {});

}  // namespace

// A class number that reaches this macro without a kTable of the same number stops the build.
#define KX_ACT_CHARACTER_STEP(Number, ResId, Id) \
  void uActCharacter##Number::updateActionTable() { stepActionTable(kTable##Number.data(), u32(kTable##Number.size())); }
// Expands to nothing, so a class passed to it gets no updateActionTable from the expansion below.
#define KX_ACT_CHARACTER_SKIP(Number, ResId, Id)
#define KX_ACT_CHARACTER_SKIP_DERIVED(Number, ResId, Id, Parent)
// The three macros go in as arguments and so must be defined above; class 229 gets its method from
// the direct call that follows.
KX_ACT_CHARACTER_CLASSES(KX_ACT_CHARACTER_STEP, KX_ACT_CHARACTER_SKIP, KX_ACT_CHARACTER_SKIP_DERIVED)
KX_ACT_CHARACTER_STEP(229, 110, 110)
#undef KX_ACT_CHARACTER_SKIP_DERIVED
#undef KX_ACT_CHARACTER_SKIP
#undef KX_ACT_CHARACTER_STEP
