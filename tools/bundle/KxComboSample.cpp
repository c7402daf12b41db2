/*
 * Builds the archive of the objection combo from two text sources: the combo's own and the model
 * source that its route line names. The parser fills three Timeline entries through one shared
 * path, and the build functions turn them into timeline data without checking again.
 * writeSampleObjectionCombo joins it all, as the route timeline needs the model path that only the
 * second source supplies.
 */
#include "tools/bundle/KxComboSample.h"

#include <sstream>

#include "engine/core/rArchive.h"
#include "engine/framework/rScheduler.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/render/rMaterial.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppEffect.h"
#include "game/framework/uAppMotionCamera.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/SdlBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxModelSample.h"
#include "tools/bundle/KxSourceLine.h"

// Unit order matters: the markers take units 0 to 2 and the camera follows as unit 3. Each marker
// gets a child resource track with a key at frame 0 that names the same model.
std::string KxComboSample::buildRoute(const std::string& modelPath) const {
  using R = rScheduler;
  kxtest::SdlBuilder b;
  b.setFrameCount(route.frames);
  for (u32 i = 0; i < ROUTE_MODELS; ++i) {
    const u32 unit = b.addTrack(R::TRACK_UNIT, "marker" + std::to_string(i), sAppUnit::LINE_BG, uModel::DTI.getId());
    b.addResourceKey(b.addTrack(R::TRACK_RESOURCE, "mpModel", unit), 0, rModel::DTI.getId(), modelPath.c_str());
  }
  b.addTrack(R::TRACK_UNIT, "camera", sAppUnit::LINE_CAMERA, uAppMotionCamera::DTI.getId());
  return b.build();
}

std::string KxComboSample::buildStage() const {
  kxtest::SdlBuilder b;
  b.setFrameCount(stage.frames);
  b.addTrack(rScheduler::TRACK_UNIT, "stage", sAppUnit::LINE_EFFECT, uAppEffect::DTI.getId());
  return b.build();
}

// Only the length is set, so the timeline has a frame count and no tracks.
std::string KxComboSample::buildRotation() const {
  kxtest::SdlBuilder b;
  b.setFrameCount(rotation.frames);
  return b.build();
}

bool kxParseComboSample(const std::string& text, KxComboSample* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    std::string extra;
    if (word == "archive") {
      if (!out->archive.empty()) return src.fail("a second \"archive\" line");
      if (!(in >> out->archive) || (in >> extra)) return src.fail("an archive line is \"archive <path>\"");
      continue;
    }
    // Picks the entry the line fills; its path, empty until then, also shows whether the line was
    // already seen.
    KxComboSample::Timeline* t = word == "route" ? &out->route : word == "stage" ? &out->stage
                                 : word == "rotation"                            ? &out->rotation
                                                                                 : nullptr;
    if (!t) return src.fail("unknown line");
    if (!t->path.empty()) return src.fail("a second \"" + word + "\" line");
    // A frame count must lie in 1 to 100000 and also reach this minimum: a route of 1120 frames is
    // refused, 1121 passes.
    const u32 least = word == "route"   ? KxComboSample::ROUTE_MIN_FRAMES
                      : word == "stage" ? KxComboSample::STAGE_MIN_FRAMES
                                        : KxComboSample::ROTATION_MIN_FRAMES;
    if (!(in >> t->path) || !kxReadSourceNumber(in, 1, 100000, &t->frames))
      return src.fail("a timeline line is \"" + word + " <path> <frames>" + (word == "route" ? " <model source>\"" : "\""));
    if (t->frames < least) return src.fail("the " + word + " needs at least " + std::to_string(least) + " frames");
    // Only the route line has this third field. On stage and rotation lines the same word is
    // caught as extra below.
    if (word == "route" && !(in >> out->modelSource)) return src.fail("the route names its model source");
    if (in >> extra) return src.fail("more fields than a " + word + " line has");
  }
  // Names just the first gap, in this order. modelSource needs no test, since a route line without
  // it has already failed.
  const char* missing = out->archive.empty()       ? "archive"
                        : out->route.path.empty()  ? "route"
                        : out->stage.path.empty()  ? "stage"
                        : out->rotation.path.empty() ? "rotation"
                                                     : nullptr;
  if (missing) return kxSourceError(error, std::string("the combo needs its \"") + missing + "\" line");
  return true;
}

bool writeSampleObjectionCombo(KxBundle& bundle) {
  KxComboSample combo;
  if (!bundle.parseSource("combo.txt", [&](const std::string& text, std::string* error) {
        return kxParseComboSample(text, &combo, error);
      }))
    return false;
  KxModelSample marker;
  if (!bundle.parseSource(combo.modelSource, [&](const std::string& text, std::string* error) {
        return kxParseModelSample(text, &marker, error);
      }))
    return false;
  // The models before the timeline that names them, so the archive has them when it binds.
  KxArchiveBuilder arc;
  // Material and model share one path and are told apart by class id.
  arc.add(marker.modelPath, rMaterial::DTI.getId(), marker.buildMaterials());
  arc.add(marker.modelPath, rModel::DTI.getId(), marker.buildModel());
  arc.add(combo.route.path, rScheduler::DTI.getId(), combo.buildRoute(marker.modelPath));
  arc.add(combo.stage.path, rScheduler::DTI.getId(), combo.buildStage());
  arc.add(combo.rotation.path, rScheduler::DTI.getId(), combo.buildRotation());
  return bundle.writeResource(&rArchive::DTI, combo.archive.c_str(), arc.build());
}
