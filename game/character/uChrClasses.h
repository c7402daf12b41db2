/*
 * Builds the per-id classes from a single macro list, which is expanded here into class
 * definitions and in the source file into their type records and the gChrClass table. The table is
 * filled by row position, so row k must carry id k; a row inserted in the middle would shift every
 * later entry. A new id goes at the end together with a larger CHR_CLASS_NUM, which is 157 for ids
 * 0 to 156. With too many rows the table fails to compile, with too few its tail holds null
 * pointers.
 */
#pragma once
// One plain character class per character id, so that a character of an id
// can be created by class name through the type registry (a timeline's unit
// track names its class). Each is the character constructed with its id.
#include "game/character/uCharacter.h"

// Class name and the id it constructs with, in id order.
#define KX_CHR_CLASSES(X) \
  X(uChrNULL, 0) \
  X(uChr000, 1) \
  X(uChr001, 2) \
  X(uChr010, 3) \
  X(uChr003, 4) \
  X(uChr_05, 5) \
  X(uChr101, 6) \
  X(uChr102, 7) \
  X(uChr103, 8) \
  X(uChr_09, 9) \
  X(uChr105, 10) \
  X(uChr106, 11) \
  X(uChr011, 12) \
  X(uChr118, 13) \
  X(uChr119, 14) \
  X(uChr_15, 15) \
  X(uChr123, 16) \
  X(uChr_17, 17) \
  X(uChr108, 18) \
  X(uChr121, 19) \
  X(uChr_20, 20) \
  X(uChr_21, 21) \
  X(uChr_22, 22) \
  X(uChr201, 23) \
  X(uChr_24, 24) \
  X(uChr202, 25) \
  X(uChr203, 26) \
  X(uChr204, 27) \
  X(uChr206, 28) \
  X(uChr_29, 29) \
  X(uChr207, 30) \
  X(uChr208, 31) \
  X(uChr104, 32) \
  X(uChr210, 33) \
  X(uChr211, 34) \
  X(uChr212, 35) \
  X(uChr213, 36) \
  X(uChr214, 37) \
  X(uChr_38, 38) \
  X(uChr216, 39) \
  X(uChr209, 40) \
  X(uChr218, 41) \
  X(uChr219, 42) \
  X(uChr220, 43) \
  X(uChr222, 44) \
  X(uChr117, 45) \
  X(uChr122, 46) \
  X(uChr_47, 47) \
  X(uChr013, 48) \
  X(uChr112, 49) \
  X(uChr107, 50) \
  X(uChr109, 51) \
  X(uChr110, 52) \
  X(uChr113, 53) \
  X(uChr114, 54) \
  X(uChr115, 55) \
  X(uChr116, 56) \
  X(uChr205, 57) \
  X(uChr217, 58) \
  X(uChr221, 59) \
  X(uChr223, 60) \
  X(uChr224, 61) \
  X(uChr225, 62) \
  X(uChr226, 63) \
  X(uChr227, 64) \
  X(uChr228, 65) \
  X(uChr303, 66) \
  X(uChr304, 67) \
  X(uChr306, 68) \
  X(uChr308, 69) \
  X(uChr309, 70) \
  X(uChr310, 71) \
  X(uChr311, 72) \
  X(uChr312, 73) \
  X(uChr313, 74) \
  X(uChr317, 75) \
  X(uChr318, 76) \
  X(uChr320, 77) \
  X(uChr321, 78) \
  X(uChr324, 79) \
  X(uChr450, 80) \
  X(uChr451, 81) \
  X(uChr111, 82) \
  X(uChr_83, 83) \
  X(uChr152, 84) \
  X(uChr153, 85) \
  X(uChr_86, 86) \
  X(uChr155, 87) \
  X(uChr_88, 88) \
  X(uChr156, 89) \
  X(uChr157, 90) \
  X(uChr993, 91) \
  X(uChr314, 92) \
  X(uChr_93, 93) \
  X(uChr400, 94) \
  X(uChr401, 95) \
  X(uChr402, 96) \
  X(uChr403, 97) \
  X(uChr404, 98) \
  X(uChr_99, 99) \
  X(uChr_100, 100) \
  X(uChr_101, 101) \
  X(uChr300, 102) \
  X(uChr_103, 103) \
  X(uChr_104, 104) \
  X(uChr_105, 105) \
  X(uChr124, 106) \
  X(uChr125, 107) \
  X(uChr126, 108) \
  X(uChr_109, 109) \
  X(uChr229, 110) \
  X(uChr995, 111) \
  X(uChr231, 112) \
  X(uChr_113, 113) \
  X(uChr_114, 114) \
  X(uChr_600, 115) \
  X(uChr_610, 116) \
  X(uChr_603, 117) \
  X(uChr_613, 118) \
  X(uChr_601, 119) \
  X(uChr_120, 120) \
  X(uChr_611, 121) \
  X(uChr_605, 122) \
  X(uChr_700, 123) \
  X(uChr_710, 124) \
  X(uChr_125, 125) \
  X(uChr720, 126) \
  X(uChr721, 127) \
  X(uChr722, 128) \
  X(uChr723, 129) \
  X(uChr724, 130) \
  X(uChr725, 131) \
  X(uChr726, 132) \
  X(uChr730, 133) \
  X(uChr731, 134) \
  X(uChr732, 135) \
  X(uChr733, 136) \
  X(uChr734, 137) \
  X(uChr735, 138) \
  X(uChr736, 139) \
  X(uChr900, 140) \
  X(uChr901, 141) \
  X(uChr902, 142) \
  X(uChr903, 143) \
  X(uChr904, 144) \
  X(uChr905, 145) \
  X(uChr906, 146) \
  X(uChr907, 147) \
  X(uChr908, 148) \
  X(uChr909, 149) \
  X(uChr910, 150) \
  X(uChr911, 151) \
  X(uChr912, 152) \
  X(uChr913, 153) \
  X(uChr914, 154) \
  X(uChr915, 155) \
  X(uChr999, 156)

// The constructor takes no arguments because the registry creates by name and has no id to pass;
// the id is fixed by the row. Names don't reveal it: uChr010 is 3 and uChr003 is 4. Keep line
// comments out of the body, since the backslashes join its lines and such a comment would swallow
// the rest.
#define KX_CHR_DECLARE(Name, Id)             \
  class Name : public uCharacter {            \
    KX_DECLARE_DTI(Name)                      \
   public:                                    \
    Name() : uCharacter(Id) {}                \
  };
// Row (uChr003, 4) becomes a class uChr003 whose constructor calls uCharacter(4). The expansion
// needs uCharacter to be complete, hence the include above the list, and it has to come before the
// macro is undefined.
KX_CHR_CLASSES(KX_CHR_DECLARE)
#undef KX_CHR_DECLARE

constexpr u32 CHR_CLASS_NUM = 157;
// The class record of each id, in id order.
extern const KxDTI* const gChrClass[CHR_CLASS_NUM];
