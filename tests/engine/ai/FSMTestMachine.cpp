/*
 * Defines the type information for the test parameter, process and actor classes.
 */
#include "FSMTestMachine.h"

namespace fsmtest {
KX_DEFINE_DTI(cAITestTag, cAICopiableParameter, 0);
KX_DEFINE_DTI(cAITestRecorder, cAIUserProcess, 0);
KX_DEFINE_DTI(cAITestActor, cAIObject, 0);
}  // namespace fsmtest
