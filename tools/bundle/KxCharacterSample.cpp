/*
 * Reads a character description, checks its keys against the controllers' own property lists, and
 * writes the timelines and the character file that refers to them. The parser fills a
 * KxCharacterSample and settles each key's track type through findProperty, so buildTimeline can
 * rely on type, frame order and element without checking again. writeSampleCharacters runs the two
 * for one source at a time and stops at the first failure.
 */
#include "tools/bundle/KxCharacterSample.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/framework/rScheduler.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/character/rCharacter.h"
#include "game/character/uCharacter.h"
#include "tools/builders/SdlBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

constexpr u32 kMaxFrames = 65536;
// The move line the character's own unit entry names (the character's line).
constexpr u32 kCharacterLine = 10;

// The track type a timeline keys the property with; 0 for a property a key
// cannot set.
u8 trackTypeOf(const KxProperty& p) {
  switch (p.getType()) {
    case KX_PROP_BOOL: return rScheduler::TRACK_BOOL;
    case KX_PROP_F32: return rScheduler::TRACK_F32;
    case KX_PROP_U8:
    case KX_PROP_U16:
    case KX_PROP_U32:
    case KX_PROP_S8:
    case KX_PROP_S16:
    case KX_PROP_S32: return rScheduler::TRACK_S32;
    default: return 0;
  }
}

// The property of a controller the character carries, by the names a key
// line gives; false when there is none.
bool findProperty(const std::string& controller, const std::string& name, u8* type, bool* array) {
  // Temporary controllers are built just to ask them for their properties, so the accepted names
  // and types follow the engine classes and no second table has to be kept in step.
  uCharacter::cMotionCtrl motion;
  uCharacter::cActionCtrl action;
  KxObject* owner = controller == "mMotionCtrl" ? static_cast<KxObject*>(&motion)
                    : controller == "mActionCtrl" ? static_cast<KxObject*>(&action)
                                                  : nullptr;
  if (!owner) return false;
  KxPropertyList list;
  owner->registerProperties(&list);
  const KxProperty* p = list.findProperty(name.c_str());
  if (!p) return false;
  *type = trackTypeOf(*p);
  *array = p->isArray();
  return true;
}

}  // namespace

// Builds a tree of tracks: the character unit, a sub-object track below it for a controller, and
// property tracks below that. The unit goes in first because its index, 0, is the parent of the
// controller tracks.
std::string KxCharacterSample::buildTimeline(const Action& action) const {
  kxtest::SdlBuilder b;
  b.setFrameCount(action.frames);
  b.addTrack(rScheduler::TRACK_UNIT, "character", kCharacterLine, uCharacter::DTI.getId());
  // Tracks are made on first use and found again by name. Keys on one array property's elements 0,
  // 1 and 0 again give one controller track and two property tracks, since the id includes the
  // element.
  std::map<std::string, u32> controllers, tracks;
  for (const Key& k : action.keys) {
    auto c = controllers.find(k.controller);
    if (c == controllers.end())
      c = controllers.emplace(k.controller, b.addTrack(rScheduler::TRACK_SUB_OBJECT, k.controller, 0)).first;
    const std::string id = k.controller + "." + k.property + "." + std::to_string(k.element);
    auto t = tracks.find(id);
    if (t == tracks.end()) t = tracks.emplace(id, b.addTrack(k.type, k.property, c->second, k.element)).first;
    // Values were read as f32 and are stored here in the track's own type; the parser has already
    // held switches to 0 or 1 and integers to whole numbers.
    switch (k.type) {
      case rScheduler::TRACK_F32: b.addValueKey<f32>(t->second, k.frame, k.kind, k.value); break;
      case rScheduler::TRACK_BOOL: b.addValueKey<u8>(t->second, k.frame, k.kind, u8(k.value != 0)); break;
      default: b.addValueKey<s32>(t->second, k.frame, k.kind, s32(k.value)); break;
    }
  }
  return b.build();
}

bool kxParseCharacterSample(const std::string& text, KxCharacterSample* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_WORD, error);
  while (src.next()) {
    std::string word = src.word(), extra;
    std::istringstream& in = src.in();
    if (word == "character" || word == "model" || word == "list") {
      // A path that is still empty marks a line not yet seen, both for this duplicate check and
      // for the final check of required lines.
      std::string& path = word == "character" ? out->path : word == "model" ? out->modelPath : out->listPath;
      if (!path.empty()) return src.fail("a second \"" + word + "\" line");
      if (!(in >> path) || (in >> extra)) return src.fail("a path line is \"" + word + " <path>\"");
      continue;
    }
    if (word == "action") {
      KxCharacterSample::Action a;
      u32 n = 0;
      if (!kxReadSourceNumber(in, 0, 0xffff, &n) || n != out->actions.size())
        return src.fail("actions are numbered 0, 1, 2 ... in order");
      std::string loop;
      if (!(in >> a.timeline) || !kxReadSourceNumber(in, 1, kMaxFrames, &a.frames) || !(in >> loop) ||
          (loop != "loop" && loop != "once") || (in >> extra))
        return src.fail("an action line is \"action <number> <timeline path> <frames 1-65536> <loop|once>\"");
      // Each action writes its own timeline resource under this path, so sharing one would write
      // the same path twice.
      for (const auto& o : out->actions)
        if (o.timeline == a.timeline) return src.fail("the timeline path is taken");
      a.loop = loop == "loop";
      out->actions.push_back(a);
      continue;
    }
    if (word == "key") {
      if (out->actions.empty()) return src.fail("a key before an action");
      KxCharacterSample::Action& a = out->actions.back();
      KxCharacterSample::Key k;
      std::string target;
      if (!(in >> target)) return src.fail("a key names <controller>.<property>");
      const size_t dot = target.find('.');
      if (dot == std::string::npos) return src.fail("a key names <controller>.<property>");
      k.controller = target.substr(0, dot);
      k.property = target.substr(dot + 1);
      bool indexed = false;
      // For "name[3]" the text after the bracket yields the digits "3", element becomes 3, and the
      // resize cuts the property back to "name" for the lookup below.
      if (const size_t open = k.property.find('['); open != std::string::npos) {
        std::istringstream element(k.property.substr(open + 1));
        std::string digits;
        if (k.property.back() != ']' ||
            !(std::getline(element, digits, ']')) || digits.empty()) return src.fail("an element is [<number>]");
        std::istringstream d(digits);
        if (!kxReadSourceNumber(d, 0, 255, &k.element)) return src.fail("an element is [<number 0-255>]");
        k.property.resize(open);
        indexed = true;
      }
      bool array = false;
      if (!findProperty(k.controller, k.property, &k.type, &array))
        return src.fail("\"" + target + "\" is no property of the character's controllers");
      if (!k.type) return src.fail("\"" + k.property + "\" is not a number or a switch");
      if (array != indexed)
        return src.fail(array ? "the property is keyed by element" : "the property has no elements");
      // Frames are at least 1, so the subtraction cannot wrap; an action of 30 frames takes keys
      // at 0 to 29.
      if (!kxReadSourceNumber(in, 0, a.frames - 1, &k.frame)) return src.fail("the key frame is inside the action");
      if (!kxReadSourceFloat(in, &k.value)) return src.fail("the value is a number");
      // For integer tracks buildTimeline casts the value to s32, which would turn 1.5 into 1.
      if (k.type != rScheduler::TRACK_F32 && k.value != std::floor(k.value))
        return src.fail("the property takes whole numbers");
      if (k.type == rScheduler::TRACK_BOOL && k.value != 0 && k.value != 1) return src.fail("a switch is 0 or 1");
      k.kind = rScheduler::KEY_CONSTANT;
      // The mode is optional. At the end of the line this read fails, the key stays constant, and
      // the read of extra below fails too, which is what a complete line needs.
      if (in >> word) {
        if (word != "linear" || k.type != rScheduler::TRACK_F32)
          return src.fail("only a fraction's key may be \"linear\"");
        k.kind = rScheduler::KEY_LINEAR;
      }
      if (in >> extra) return src.fail("more fields than a key has");
      // Compares only keys of the same controller, property and element, so tracks may be
      // interleaved in the text; an equal frame is refused as well.
      for (const auto& o : a.keys)
        if (o.controller == k.controller && o.property == k.property && o.element == k.element && o.frame >= k.frame)
          return src.fail("keys of a property rise in frame");
      a.keys.push_back(k);
      continue;
    }
    return src.fail("unknown line");
  }
  if (out->path.empty() || out->modelPath.empty() || out->listPath.empty())
    return kxSourceError(error, "a character needs its \"character\", \"model\" and \"list\" lines");
  if (out->actions.empty()) return kxSourceError(error, "a character needs an action");
  return true;
}

bool writeSampleCharacters(KxBundle& bundle) {
  for (const char* source : {"characters/actor.txt", "characters/defence.txt", "characters/defence_c1.txt",
                             "characters/witness.txt"}) {
    KxCharacterSample sample;
    if (!bundle.parseSource(source, [&](const std::string& text, std::string* error) {
          return kxParseCharacterSample(text, &sample, error);
        }))
      return false;
    // The file refers to its resources by class and path: the manager's
    // placeholders carry both, as the game would name them.
    rCharacter character;
    // Fetches a placeholder, hands it to the setter and then releases the reference held here;
    // release comes last, since set works with the pointer. Without a placeholder the setter is
    // not called.
    auto take = [&](const KxDTI* type, const std::string& path, auto set) {
      cResource* r = bundle.placeholder(type, path.c_str());
      if (!r) return false;
      set(r);
      r->release();
      return true;
    };
    bool ok = take(&rModel::DTI, sample.modelPath, [&](cResource* r) { character.setModel(r); }) &&
              take(&rMotionList::DTI, sample.listPath, [&](cResource* r) { character.setMotionList(r); });
    for (const KxCharacterSample::Action& a : sample.actions) {
      if (!ok) break;
      ok = bundle.writeResource(&rScheduler::DTI, a.timeline.c_str(), sample.buildTimeline(a));
      // The entry is handed to the character by addMotion and is not deleted here. It is added
      // even if the timeline write failed; ok then ends the loop and skips the save.
      auto* entry = new rCharacter::Motion;
      entry->loop = a.loop;
      character.addMotion(entry);
      ok = ok && take(&rScheduler::DTI, a.timeline, [&](cResource* r) { entry->setScheduler(r); });
    }
    KxMemoryStream out;
    if (!ok || !character.save(&out)) {
      std::fprintf(stderr, "kx_bundle: the character %s could not be written\n", sample.path.c_str());
      return false;
    }
    // The position after saving is the number of bytes written, so it serves as the size.
    if (!bundle.writeResource(&rCharacter::DTI, sample.path.c_str(), out.getBuffer(), out.getPosition())) return false;
  }
  return true;
}
