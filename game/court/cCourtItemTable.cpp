/*
 * Builds the tables of evidence and person-file rows once, on first use, and answers lookups by id
 * from them. The constructor of Tables fills all rows with empty ones, then buildEvidence and
 * buildProfiles write the defined rows, with buildDetails adding the detail words. Afterwards the
 * tables are const, so the references that evidence and profile hand out stay valid. getText goes
 * from a row to its message file through sGUI's language rewrite and sResource, and holds the file
 * only during the call.
 */
#include "game/court/cCourtItemTable.h"

#include <cstring>

#include "engine/core/sResource.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"

namespace nCourtItem {

namespace {

// The sample bundle's rows. Their texts and pictures are the bundle's own;
// the file runs, the telling rows and the spread of the details are the
// shape later data keeps.
const char* const EVI_NAME[4] = {"msg\\evidence_name_00_jpn", "msg\\evidence_name_05_jpn", "msg\\evidence_name_09_jpn",
                                 "msg\\evidence_name_10_jpn"};
const char* const EVI_CAPTION[4] = {"msg\\evidence_caption_00_jpn", "msg\\evidence_caption_05_jpn",
                                    "msg\\evidence_caption_09_jpn", "msg\\evidence_caption_10_jpn"};
const char* const CAST_NAME[4] = {"msg\\cast_name_00_jpn", "msg\\cast_name_05_jpn", "msg\\cast_name_09_jpn",
                                  "msg\\cast_name_10_jpn"};
const char* const CAST_CAPTION[4] = {"msg\\cast_caption_00_jpn", "msg\\cast_caption_05_jpn",
                                     "msg\\cast_caption_09_jpn", "msg\\cast_caption_10_jpn"};
const char* const CAST_AGE[4] = {"msg\\cast_age_00_jpn", "msg\\cast_age_05_jpn", "msg\\cast_age_09_jpn",
                                 "msg\\cast_age_10_jpn"};

constexpr u32 PICTURE_SIZE = 48;

// Which of the four files an evidence row names.
u32 evidenceFile(u32 row) {
  if (row <= 158) return 0;
  if (row <= 220) {
    // These nine rows lie inside file 1's run but take their text from file 0, so row 180
    // continues file 0's count at 159, right after row 158.
    const bool oldPair = row == 180 || row == 181 || row == 186 || row == 188 || row == 192 || row == 199 ||
                         row == 200 || row == 219 || row == 220;
    return oldPair ? 0 : 1;
  }
  return row <= 231 ? 2 : 3;
}

// Name and age file, and caption file, of a person-file row.
void profileFiles(u32 row, u32& name, u32& caption) {
  // Names can stay in file 0 while captions move on: row 100 takes its name from file 0 and its
  // caption from file 1, row 113 its caption from file 3.
  name = caption = 0;
  if (row == 99 || (row >= 102 && row <= 109)) name = caption = 1;
  else if (row >= 118) name = caption = 2;
  else if (row == 100 || row == 101) caption = 1;
  else if (row >= 110 && row <= 112) caption = 2;
  else if (row >= 113 && row <= 117) caption = 3;
}

// The rows' picture pointers lead into this object's own character arrays, so a copy of Tables
// would still point at its source; the single static instance is built in place and not copied.
struct Tables {
  EvidenceRow evidence[EVIDENCE_NUM];
  ProfileRow profile[PROFILE_NUM];
  EvidenceRow emptyEvidence;
  ProfileRow emptyProfile;
  char evidencePicture[EVIDENCE_NUM][2][PICTURE_SIZE];
  char profilePicture[PROFILE_NUM][2][PICTURE_SIZE];

  Tables() {
    std::memset(evidencePicture, 0, sizeof evidencePicture);
    std::memset(profilePicture, 0, sizeof profilePicture);
    emptyEvidence = EvidenceRow{"", 0, "", 0, "", "", {0, 0, 0, 0}};
    emptyProfile = ProfileRow{"", 0, "", 0, "", "", "", 0};
    for (auto& row : evidence) row = emptyEvidence;
    for (auto& row : profile) row = emptyProfile;
    buildEvidence();
    buildProfiles();
  }

  void buildEvidence() {
    // Next free message index of each file. Row 0 has index 0 by itself, so file 0 counts from 1,
    // while file 3 starts at 0: row 232 takes 0 and row 233 takes 1.
    s32 next[4] = {1, 1, 1, 0};
    for (u32 row = 0; row < EVIDENCE_DEFINED; ++row) {
      EvidenceRow& r = evidence[row];
      const u32 file = evidenceFile(row);
      r.nameFile = EVI_NAME[file];
      r.captionFile = EVI_CAPTION[file];
      r.nameIndex = r.captionIndex = row == 0 ? 0 : next[file]++;
      const bool text = row % 7 == 3;
      // From row 3 on, every seventh row has a language mark: row 10 gives
      // item0_10_0_p_jpn_BM_NOMIP_HQ after the folder. The longest path is 41 characters, which
      // fits PICTURE_SIZE with its terminator.
      std::snprintf(evidencePicture[row][0], PICTURE_SIZE, "UI\\8_evi\\tex\\item%u_%02u_0_p%s_BM_NOMIP_HQ", row / 100,
                    row % 100, text ? "_jpn" : "");
      std::snprintf(evidencePicture[row][1], PICTURE_SIZE, "UI\\8_evi\\tex\\item%u_%02u_0_p%s_NOMIP", row / 100,
                    row % 100, text ? "_jpn" : "");
      r.pictureHQ = evidencePicture[row][0];
      r.picture = evidencePicture[row][1];
    }
    evidence[0].nameFile = "evidence_name_00_jpn";
    evidence[0].captionFile = "evidence_caption_00_jpn";
    evidence[34].captionIndex = 29;
    evidence[80].captionIndex = 66;
    evidence[233].nameIndex = evidence[233].captionIndex = 1;
    evidence[232].nameIndex = evidence[232].captionIndex = 0;
    evidence[234].nameIndex = evidence[234].captionIndex = 2;
    buildDetails();
    // Must come after buildDetails, so that row 235 also gets the details of 234. Its picture
    // pointers then lead to row 234's paths.
    evidence[235] = evidence[234];
  }

  // Spreads the details over the rows: 97 defined rows without, 100 with
  // one, 28 with two, 9 with three and 2 with four; 95 text cuts (0-93),
  // 95 event cuts (6-247) and the one movie.
  void buildDetails() {
    const u32 T = DETAIL_TEXTCUT, E = DETAIL_EVENTCUT;
    // Text cut 0 is still a non-zero word, 0x10000000, because the kind sits in the high bits;
    // getDetailNum would otherwise stop at it.
    evidence[2].detail[0] = makeDetail(T, 0);
    evidence[3].detail[0] = makeDetail(E, 6);
    evidence[34].detail[0] = makeDetail(DETAIL_MOVIE, 8);
    const u32 row50[4] = {makeDetail(E, 89), makeDetail(T, 14), makeDetail(T, 15), makeDetail(T, 16)};
    std::memcpy(evidence[50].detail, row50, sizeof row50);
    evidence[80].detail[0] = makeDetail(T, 29);
    evidence[233].detail[0] = makeDetail(T, 91);
    evidence[233].detail[1] = makeDetail(T, 92);

    // Row 235 copies 234, which holds a text cut and an event cut; the
    // other 227 rows take their counts in a stride order (227 is prime).
    u32 texts[EVIDENCE_DEFINED], textNum = 0, textAt = 0;
    // Leaves out the text cuts given to fixed rows, so that the pool does not hand them out again;
    // 87 remain.
    for (u32 id = 1; id <= 93; ++id)
      if (id != 14 && id != 15 && id != 16 && id != 29 && id != 91 && id != 92) texts[textNum++] = id;
    u32 eventAt = 0;
    // Event ids run 8, 10, 12 and so on, which keeps clear of the fixed 6 and 89.
    auto nextEvent = [&] { return makeDetail(E, 8 + 2 * eventAt++); };
    evidence[234].detail[0] = makeDetail(T, texts[textAt++]);
    evidence[234].detail[1] = nextEvent();

    u32 rows[EVIDENCE_DEFINED], rowNum = 0;
    for (u32 row = 1; row < 234; ++row)
      if (row != 2 && row != 3 && row != 34 && row != 50 && row != 80 && row != 233) rows[rowNum++] = row;
    u32 counts[EVIDENCE_DEFINED], c = 0;
    counts[c++] = 4;
    for (u32 i = 0; i < 9; ++i) counts[c++] = 3;
    for (u32 i = 0; i < 25; ++i) counts[c++] = 2;
    for (u32 i = 0; i < 96; ++i) counts[c++] = 1;
    while (c < rowNum) counts[c++] = 0;
    for (u32 k = 0; k < rowNum; ++k) {
      // 97 and 227 share no factor, so k visits each row once: k = 0 gives row 1 its four details,
      // k = 1 gives row 103 three.
      EvidenceRow& r = evidence[rows[(k * 97) % rowNum]];
      for (u32 w = 0; w < counts[k]; ++w) {
        // The parity of the sum flips with each word, so text and event cuts alternate. Once the
        // 87 texts are used up, the last five words are events, ending at id 190.
        const bool useText = textAt < textNum && ((textAt + eventAt) % 2 == 0 || eventAt >= 92);
        r.detail[w] = useText ? makeDetail(T, texts[textAt++]) : nextEvent();
      }
    }
  }

  void buildProfiles() {
    // Names and captions count apart, since profileFiles can send them to different files: row 100
    // has name index 99 in file 0 and caption index 2 in file 1.
    s32 nextName[4] = {1, 1, 1, 1}, nextCaption[4] = {1, 1, 1, 1};
    for (u32 row = 0; row < PROFILE_DEFINED; ++row) {
      ProfileRow& r = profile[row];
      u32 name, caption;
      profileFiles(row, name, caption);
      r.nameFile = CAST_NAME[name];
      r.ageFile = CAST_AGE[name];
      r.captionFile = CAST_CAPTION[caption];
      r.nameIndex = r.ageIndex = row == 0 ? 0 : nextName[name]++;
      r.captionIndex = row == 0 ? 0 : nextCaption[caption]++;
      std::snprintf(profilePicture[row][0], PICTURE_SIZE, "UI\\8_evi\\tex\\cast%03u_0_p_BM_NOMIP_HQ", 306 + row);
      std::snprintf(profilePicture[row][1], PICTURE_SIZE, "UI\\8_evi\\tex\\cast%03u_0_p_NOMIP", 306 + row);
      r.pictureHQ = profilePicture[row][0];
      r.picture = profilePicture[row][1];
    }
    profile[0].nameFile = "cast_name_00_jpn";
    profile[0].captionFile = "cast_caption_00_jpn";
    profile[0].ageFile = "cast_age_00_jpn";
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

const EvidenceRow& evidence(s32 id) {
  const Tables& t = tables();
  return id >= 0 && u32(id) < EVIDENCE_NUM ? t.evidence[id] : t.emptyEvidence;
}

const ProfileRow& profile(s32 id) {
  const Tables& t = tables();
  return id >= 0 && u32(id) < PROFILE_NUM ? t.profile[id] : t.emptyProfile;
}

u32 getDetailNum(const EvidenceRow& row) {
  u32 n = 0;
  while (n < DETAIL_WORDS && row.detail[n] != 0) ++n;
  return n;
}

const char* getPicturePath(s32 kind, s32 id) { return kind == 0 ? evidence(id).picture : profile(id).picture; }

bool getText(s32 kind, s32 id, eText which, std::string& out) {
  out.clear();
  const char* file = "";
  s32 index = 0;
  if (kind == 0) {
    const EvidenceRow& r = evidence(id);
    if (which == TEXT_NAME) file = r.nameFile, index = r.nameIndex;
    else if (which == TEXT_CAPTION) file = r.captionFile, index = r.captionIndex;
  } else {
    const ProfileRow& r = profile(id);
    const sGUI* gui = sGUI::get();
    if (which == TEXT_NAME) file = r.nameFile, index = r.nameIndex;
    else if (which == TEXT_CAPTION) file = r.captionFile, index = r.captionIndex;
    else if (which == TEXT_AGE && gui && gui->getLanguageId(0) == 1) file = r.ageFile, index = r.ageIndex;
  }
  // Evidence asked for its age, an unknown text kind and an empty row all end here, with file
  // still empty.
  if (!file || !file[0]) return false;
  char path[sGUI::PATH_SIZE];
  std::snprintf(path, sizeof path, "%s", file);
  if (const sGUI* gui = sGUI::get()) gui->replaceLanguagePath(path, file, 0);
  sResource* manager = sResource::get();
  if (!manager || !path[0]) return false;
  auto* message = kxCast<rGUIMessage>(manager->requestResource(&rGUIMessage::DTI, path, sResource::REQUEST_NOW));
  if (!message) return false;
  const bool found = index >= 0 && u32(index) < message->getMessageNum();
  // Copy first, release after: the message is not to be read once the file is given back.
  if (found) out = message->getMessage(index);
  manager->releaseResource(message);
  return found;
}

}  // namespace nCourtItem
