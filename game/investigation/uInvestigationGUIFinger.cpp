// The fingerprint mode of the investigation controller: the powder step,
// the print checks, the dust decide, the scope and the collation hooks.
#include "game/investigation/uInvestigationGUI.h"

void uInvestigationGUI::setupFingerprintScene(bool modelMade) { (void)modelMade; }

void uInvestigationGUI::tearDownFingerprintScene() {}

void uInvestigationGUI::moveFingerprint() {}

void uInvestigationGUI::decideDust() {}

void uInvestigationGUI::placeScope() {}
