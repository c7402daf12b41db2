// The fingerprint mode's archive, which the script's start of the mode adds:
// the dusting pad's and the collation screen's layouts (data/gui/layouts.txt)
// and the powder puffs (data/effects.txt), written by their own writers
// first, in both language variants the game may ask for. The same files stay
// loose beside it, so a screen opened without the archive still finds them.
#include "engine/effect/rEffect2D.h"
#include "engine/gui/rGUI.h"
#include "tools/bundle/KxBundle.h"

bool writeSampleFingerArchive(KxBundle& bundle) {
  return bundle.writeArchive({{&rGUI::DTI, "UI\\6_scd\\61_scd2\\scd2_detect"},
                              {&rGUI::DTI, "UI\\6_scd\\61_scd2\\scd2_collate"},
                              {&rEffect2D::DTI, "effect\\ef003\\ef003_000"}},
                             {"archive\\finger_eng", "archive\\finger_jpn"});
}
