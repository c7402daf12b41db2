#pragma once
// Prints for the controller's checks, made in memory: a fingerprint file
// from the builder, loaded through the resource manager, and a bare evidence
// model whose per-print counts a test sets to the state it wants; and the
// bundle files the fingerprint mode reads on the sample clock.
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/rFinger.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uModelExt.h"
#include "tools/builders/FngBuilder.h"

namespace kxtest {

// The bundle files of the fingerprint mode on the sample clock (evidence 3):
// the evidence and pad layouts, the tables, the clock's archive, textures
// and prints, and the powder puffs.
inline std::vector<std::string> clockFingerprintFiles() {
  return {"UI/0_system/02_common/invest_evidence.gui", "UI/0_system/02_common/invest_cursor.gui",
          "UI/6_scd/61_scd2/scd2_detect.gui",          "system/texture/NullWhite.tex",
          "table/APP_PARAM_INV_EVI.prp",               "table/APP_PARAM_INV_EVI_TGT.prp",
          "msg/UI_eng.gmd",                            "archive/evidence_clock.arc",
          "evidence/sample/tex/clock_albedo.tex",      "evidence/sample/tex/powder.tex",
          "evidence/sample/tex/clock_print00.tex",     "evidence/sample/tex/clock_print01.tex",
          "effect/ef003/ef003_000.e2d",                "effect/sample/spark.tex",
          "effect/sample/spark.ean"};
}

// Every print of these has this many pixels.
constexpr u32 kPrintPixels = 100;

inline FngPrint printAt(s32 hitId, u32 profId = 0, bool tuto = false) {
  FngPrint p;
  p.hitId = hitId;
  p.profId = profId;
  p.tuto = tuto;
  p.pixNum = kPrintPixels;
  return p;
}

// The controller takes the file (its person files the collation's
// candidates) and a bare model in place of its own; every count starts at 0.
// On the game thread.
inline uModelExt* givePrints(uInvestigationGUI* g, const std::vector<FngPrint>& prints,
                             const std::vector<u32>& profiles = {1}) {
  FngBuilder b;
  b.prints = prints;
  for (u32 id : profiles) {
    FngProfile p;
    p.profId = id;
    b.profiles.push_back(p);
  }
  const std::vector<u8> bytes = b.build();
  if (g->mpFinger) g->mpFinger->release();
  KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  g->mpFinger = static_cast<rFinger*>(sResource::get()->loadFromStream(&stream, &rFinger::DTI, "test\\prints", 2));
  if (uModelExt* old = g->mpEvidenceModel.get()) old->kill();
  auto* model = new uModelExt;
  if (!sUnit::get()->addUnit(sAppUnit::LINE_GUI_01, model, 1ull << sAppUnit::GROUP_STATIC)) return nullptr;
  for (u32 i = 0; i < uModelExt::FINGER_MAX; ++i) model->Paint[i] = model->Powder[i] = 0;
  g->mpEvidenceModel = model;
  return model;
}

// The counts of print i for a state of checkPrint (3 and 4 differ by the
// print's person file).
inline void setPrintState(uModelExt* model, u32 i, s32 state) {
  static constexpr s32 kCounts[5][2] = {{0, 0}, {30, 0}, {10, 0}, {0, 100}, {0, 100}};  // powder, paint
  model->Powder[i + 1] = kCounts[state][0];
  model->Paint[i + 1] = kCounts[state][1];
}

inline void dropPrints(uInvestigationGUI* g) {
  if (g->mpFinger) g->mpFinger->release();
  g->mpFinger = nullptr;
  if (uModelExt* model = g->mpEvidenceModel.get()) model->kill();
  g->mpEvidenceModel = nullptr;
}

}  // namespace kxtest
