/*
 * Defines the class records of the five bit set sizes.
 */
#include "game/framework/bitset_prop.h"

namespace ost {

// Each size is its own class, registered under a name such as "bitset_prop<32>". A new size needs
// a line below and a matching declaration in the header.
#define KX_BITSET_PROP(N)                                                                          \
  template <>                                                                                      \
  KxDTI bitset_prop<N>::DTI("bitset_prop<" #N ">", &KxObject::DTI, sizeof(bitset_prop<N>), 0, 0, 0, \
                            kxCreateFuncOf<bitset_prop<N>>())

KX_BITSET_PROP(32);
KX_BITSET_PROP(64);
KX_BITSET_PROP(128);
KX_BITSET_PROP(256);
KX_BITSET_PROP(512);

#undef KX_BITSET_PROP

}  // namespace ost
