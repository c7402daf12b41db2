#pragma once
// Fixed-size bit sets: bit n lies in word n / 32 at bit n % 32. Each set the
// game keeps is a class of its own in the registry, so that object files and
// the property editor name it.
#include "engine/core/KxPropertyList.h"

// The types whose values name the bits of each set.
enum SYS_FLAG : u32 {};
enum SCE00_FLAG : u32 {};
enum SCE01_FLAG : u32 {};
enum SCE02_FLAG : u32 {};
enum SCE03_FLAG : u32 {};
enum SCE04_FLAG : u32 {};
enum SCE05_FLAG : u32 {};
enum SCE09_FLAG : u32 {};
enum SCE10_FLAG : u32 {};
enum READ_FLAG : u32 {};
enum ID_ANIME : u32 {};
namespace nExtra {
enum EXTRA_NEW_FLAG : u32 {};
}

template <class T, u32 N>
class cFlag : public KxObject {
 public:
  static constexpr u32 BIT_NUM = N;
  static constexpr u32 WORD_NUM = (N + 31) / 32;

  void registerProperties(KxPropertyList* list) override {
    list->addEvent("On All", this, &cFlag::onAll);
    list->addEvent("Off All", this, &cFlag::offAll);
    list->addArray<KX_PROP_U32>("mRaw", this, mRaw, WORD_NUM);
  }

  // The spare high bits of the last word are set as well.
  void onAll() {
    for (u32& w : mRaw) w = 0xffffffffu;
  }
  void offAll() {
    for (u32& w : mRaw) w = 0;
  }

  // A bit at or past N is outside the set: false, nothing changes.
  bool on(u32 bit) {
    if (bit >= N) return false;
    mRaw[bit / 32] |= 1u << (bit % 32);
    return true;
  }
  bool off(u32 bit) {
    if (bit >= N) return false;
    mRaw[bit / 32] &= ~(1u << (bit % 32));
    return true;
  }
  bool is(u32 bit) const { return bit < N && ((mRaw[bit / 32] >> (bit % 32)) & 1); }

  u32 mRaw[WORD_NUM] = {};
};

#define KX_FLAG_SET(Class, T, N)     \
  class Class : public cFlag<T, N> { \
    KX_DECLARE_DTI(Class)            \
  };

KX_FLAG_SET(cSysFlag, SYS_FLAG, 132)
KX_FLAG_SET(cSce00Flag, SCE00_FLAG, 119)
KX_FLAG_SET(cSce01Flag, SCE01_FLAG, 208)
KX_FLAG_SET(cSce02Flag, SCE02_FLAG, 426)
KX_FLAG_SET(cSce03Flag, SCE03_FLAG, 264)
KX_FLAG_SET(cSce04Flag, SCE04_FLAG, 531)
KX_FLAG_SET(cSce05Flag, SCE05_FLAG, 251)
KX_FLAG_SET(cSce09Flag, SCE09_FLAG, 226)
KX_FLAG_SET(cSce10Flag, SCE10_FLAG, 226)
KX_FLAG_SET(cReadFlag, READ_FLAG, 135000)
KX_FLAG_SET(cAnimeFlag, ID_ANIME, 33)
KX_FLAG_SET(cKokoroReadFlag, unsigned int, 32)
KX_FLAG_SET(cExtraNewFlag, nExtra::EXTRA_NEW_FLAG, 5)

#undef KX_FLAG_SET
