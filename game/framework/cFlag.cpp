/*
 * Registers the bit sets by name, each directly under KxObject: the cFlag template they derive
 * from has no registry entry of its own.
 */
#include "game/framework/cFlag.h"

KX_DEFINE_DTI(cSysFlag, KxObject, 0);
KX_DEFINE_DTI(cSce00Flag, KxObject, 0);
KX_DEFINE_DTI(cSce01Flag, KxObject, 0);
KX_DEFINE_DTI(cSce02Flag, KxObject, 0);
KX_DEFINE_DTI(cSce03Flag, KxObject, 0);
KX_DEFINE_DTI(cSce04Flag, KxObject, 0);
KX_DEFINE_DTI(cSce05Flag, KxObject, 0);
KX_DEFINE_DTI(cSce09Flag, KxObject, 0);
KX_DEFINE_DTI(cSce10Flag, KxObject, 0);
KX_DEFINE_DTI(cReadFlag, KxObject, 0);
KX_DEFINE_DTI(cAnimeFlag, KxObject, 0);
KX_DEFINE_DTI(cKokoroReadFlag, KxObject, 0);
KX_DEFINE_DTI(cExtraNewFlag, KxObject, 0);
