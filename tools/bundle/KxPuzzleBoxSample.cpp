// The puzzle box's archive: the treasure box's model, materials and motion
// list (data/models/puzzlebox.txt) and its camera list (data/cameras.txt),
// written by their own writers first and packed here in the order the
// loader needs them, in both language variants the game may ask for.
#include "engine/model/rCameraList.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/rMaterial.h"
#include "tools/bundle/KxBundle.h"

bool writeSamplePuzzleBox(KxBundle& bundle) {
  // The materials before the model that names them.
  return bundle.writeArchive({{&rMaterial::DTI, "puzzle\\treasure"},
                              {&rModel::DTI, "puzzle\\treasure"},
                              {&rMotionList::DTI, "puzzle\\puzzle_mot"},
                              {&rCameraList::DTI, "puzzle\\treasure_mobile_cam"}},
                             {"archive\\puzzlebox_eng", "archive\\puzzlebox_jpn"});
}
