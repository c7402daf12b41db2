/*
 * Defines the two root records: one for tables, one for rows.
 */
#include "game/framework/cAppParamBase.h"

KX_DEFINE_DTI(cAppParamBase, KxObject, 0);
KX_DEFINE_DTI(cParamBase, KxObject, 0);
