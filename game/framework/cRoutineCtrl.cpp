/*
 * Reports a routine that used up its calls for one move, with "?" for a null owner or one without
 * type information.
 */
#include "game/framework/cRoutineCtrl.h"

void reportRoutineLimit(const KxObject* owner) {
  const char* name = owner && owner->getDTI() ? owner->getDTI()->getName() : "?";
  nativeDebugPrintf(KX_DEBUG_ERROR, "%s: the routine ran %u times in one move; it goes on next frame.\n", name,
                    ROUTINE_CALLS_PER_MOVE);
}
