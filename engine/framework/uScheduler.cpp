/*
 * Plays a timeline resource on live objects. setScheduler builds one state per track, plus two
 * parallel lists for the unit tracks; move then has evaluate resolve each track's object in index
 * order and pass value tracks to applyTrack, and only afterwards advances the frame. A track
 * reaches its owner through the state of its parent track, so a parent with a lower index is
 * already resolved in the same pass, while a later one still shows the previous pass. Values are
 * written only when mFrame differs from mPrevFrame. A state whose track pointer was nulled stays
 * off until setScheduler rebuilds the states.
 */
#include "engine/framework/uScheduler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"

KX_DEFINE_DTI(uScheduler, cUnit, 0);
KX_DEFINE_DTI(uSchedulerEdit, uScheduler, KX_DTI_HIDDEN);

namespace {

using Track = rScheduler::Track;

// Copies the bytes of value k, so the array needs no alignment for V. k is not checked here;
// applyTrack keeps it below keyCount.
template <class V>
V valueAt(const Track* t, u32 k) {
  V v;
  std::memcpy(&v, static_cast<const u8*>(t->values) + sizeof(V) * k, sizeof(V));
  return v;
}

// Truncation toward zero that stays defined for any float.
template <class I>
I truncate(f32 v) {
  // Only NaN differs from itself. The limits are compared as floats with >=, because the largest
  // s32 rounds up to 2147483648 as a float, a value the plain cast could not hold.
  if (!(v == v)) return 0;
  if (v <= f32(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (v >= f32(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return I(v);
}

// Cubic through p1 (t = 0) and p2 (t = 1) whose slopes are half the distance between each point's
// neighbours. With 0, 0, 10, 10 and t = 0.25 both slopes are 5 and the result is 2.03, where a
// straight line gives 2.5.
f32 catmullRom(f32 p0, f32 p1, f32 p2, f32 p3, f32 t) {
  const f32 m1 = (p2 - p0) / 2, m2 = (p3 - p1) / 2;
  return p1 + m1 * t + (2 * p1 - 2 * p2 + m1 + m2) * t * t * t + (3 * p2 - 3 * p1 - 2 * m1 - m2) * t * t;
}

// One float channel at the evaluation point, by key kind: the value kinds of
// vectors and floats share this.
struct Channel {
  // Filled by position, and not in time order: current key, next, previous, then the one after the
  // next.
  f32 cur, next, prev, after;
};
// u counts frames since the current key and t is the fraction of the way to the next. A ramp
// therefore gains one per frame: value 5 at frame 10 reads 7.5 at frame 12.5. Without a next key,
// linear and cubic hold the current value.
f32 floatValue(const Channel& c, u8 h, bool hasNext, f32 u, f32 t) {
  switch (h) {
    case rScheduler::KEY_RAMP:
    case rScheduler::KEY_RAMP2: return c.cur + u;
    case rScheduler::KEY_LINEAR: return hasNext ? c.cur + (c.next - c.cur) * t : c.cur;
    case rScheduler::KEY_CUBIC: return hasNext ? catmullRom(c.prev, c.cur, c.next, c.after, t) : c.cur;
    default: return c.cur;
  }
}

// Reads the pointer without touching its reference count. Types from KX_PROP_CUSTOM up go through
// the typed getter or the raw bytes of the element; the others use the ordinary class read.
cResource* readResource(const KxProperty& p) {
  if (p.getType() >= KX_PROP_CUSTOM) {
    if (p.isAccessor()) return p.isArray() ? p.callGetter<cResource*, u32>(p.getIndex()) : p.callGetter<cResource*>();
    void* at = p.getElementAddress();
    cResource* r = nullptr;
    if (at) std::memcpy(&r, at, sizeof(r));
    return r;
  }
  return static_cast<cResource*>(p.getClass());
}

// Counterpart of readResource, choosing its path the same way. Reference counts are left to the
// caller.
void writeResource(KxProperty& p, cResource* r) {
  if (p.getType() >= KX_PROP_CUSTOM) {
    if (p.isAccessor()) {
      if (p.isArray())
        p.callSetter<cResource*, u32>(r, p.getIndex());
      else
        p.callSetter<cResource*>(r);
    } else if (void* at = p.getElementAddress()) {
      std::memcpy(at, &r, sizeof(r));
    }
    return;
  }
  p.setClass(r);
}

}  // namespace

uScheduler::uScheduler() = default;

uScheduler::~uScheduler() {
  releaseTracks(mKillUnitsOnRelease);
  if (mpScheduler) mpScheduler->release();
  mpScheduler = nullptr;
}

void uScheduler::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpScheduler", this, "resource", &uScheduler::getData, nullptr, &uScheduler::setScheduler,
                    nullptr, 0);
  list->addAccessor<KX_PROP_U32>("Frame", this, &uScheduler::getFrame, &uScheduler::setFrame);
  list->addAccessor<KX_PROP_F32>("FrameF", this, &uScheduler::getFrameF, &uScheduler::setFrameF);
  list->addField<KX_PROP_F32>("mSpeed", this, &mSpeed);
  list->addField<KX_PROP_BOOL>("mPause", this, &mPause);
  list->addField<KX_PROP_BOOL>("mLoop", this, &mLoop);
  // move overwrites this field from the resource, so a value set through the property lasts only
  // until the next move.
  list->addField<KX_PROP_BOOL>("mFloorFrame", this, &mFloorFrame, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("mMarkerNo", this, &uScheduler::getMarkerNo, &uScheduler::setMarkerNo);
  list->addAccessor<KX_PROP_F32>("mMarkerFrame", this, &uScheduler::getMarkerFrame, &uScheduler::setMarkerFrame);
  list->addField<KX_PROP_BOOL>("mMarkerAdjust", this, &mMarkerAdjust);
  // The length follows the number of unit tracks; setUnitNum ignores what it is given.
  list->addArrayAccessor<KX_PROP_CLASSREF>("mpUnitList", this, &uScheduler::getUnit, &uScheduler::getUnitNum,
                                           &uScheduler::setUnit, &uScheduler::setUnitNum,
                                           KX_PROP_NO_TABLE | KX_PROP_REFERENCE);
}

void uScheduler::setPause(bool pause) {
  if (pause == mPause) return;
  mPause = pause;
  // Forces the next move to write values once, even when paused. It also sets the trigger window
  // one frame back, so at 10.5 a trigger key on frame 10 can fire.
  mPrevFrame = mFrame - 1;
}

void uScheduler::setScheduler(rScheduler* scheduler) {
  // Passing the resource already in use leaves its count alone, but still rewinds and rebuilds all
  // states below.
  if (scheduler != mpScheduler) {
    if (mpScheduler) mpScheduler->release();
    mpScheduler = scheduler;
    if (mpScheduler) mpScheduler->addRef();
  }
  mFrame = 0;
  mPrevFrame = -1;
  // The old units are killed here whatever mKillUnitsOnRelease says.
  releaseTracks(true);
  if (!mpScheduler) return;
  const u32 count = mpScheduler->getTrackNum();
  if (count == 0) return;
  KxAllocator* a = DTI.getAllocator();
  if (!a) return;
  mpTracks = static_cast<TrackState*>(a->allocate(sizeof(TrackState) * count, 16));
  if (!mpTracks) return;
  u32 units = 0;
  for (u32 i = 0; i < count; ++i) {
    const Track* t = mpScheduler->getTrack(i);
    // The memory is raw, so each state is constructed in place. The type lands in the low byte of
    // typeAndCursor, which leaves the key cursor above it at 0.
    new (&mpTracks[i]) TrackState{t, t->type, nullptr, KxProperty{}};
    if (t->type == rScheduler::TRACK_UNIT) ++units;
  }
  // Set only once all states are constructed, since this count is the bound for every later access
  // to mpTracks.
  mTrackCount = count;
  if (units == 0) return;
  mpUnitList = static_cast<TrackState**>(a->allocate(sizeof(TrackState*) * units, 16));
  mpUnitRefs = static_cast<cUnitRef<>*>(a->allocate(sizeof(cUnitRef<>) * units, 16));
  if (!mpUnitList || !mpUnitRefs) {
    // Without its unit list the timeline plays nothing.
    releaseTracks(false);
    return;
  }
  for (u32 i = 0; i < count; ++i)
    if (mpTracks[i].type() == rScheduler::TRACK_UNIT) {
      // The count grows with each constructed reference, so releaseTracks destroys exactly those
      // that exist. Entry k of both lists belongs to the k-th unit track; evaluate depends on that
      // pairing.
      new (&mpUnitRefs[mUnitListCount]) cUnitRef<>();
      mpUnitList[mUnitListCount++] = &mpTracks[i];
    }
}

// Destroys the weak references, frees the three blocks and clears pointers and counts. kill and
// the destructor may both get here; after the first call the second finds nothing to do.
void uScheduler::releaseTracks(bool killUnits) {
  for (u32 i = 0; i < mUnitListCount; ++i) {
    if (killUnits)
      if (cUnit* u = mpUnitRefs[i].get()) u->kill();
    mpUnitRefs[i].~cUnitRef<>();
  }
  KxAllocator* a = DTI.getAllocator();
  if (a && mpTracks) a->free(mpTracks);
  if (a && mpUnitList) a->free(mpUnitList);
  if (a && mpUnitRefs) a->free(mpUnitRefs);
  mpTracks = nullptr;
  mpUnitList = nullptr;
  mpUnitRefs = nullptr;
  mTrackCount = mUnitListCount = 0;
}

void uScheduler::kill() {
  cUnit::kill();
  // Asked after the base kill: a unit that reports itself fixed keeps its tracks and its units.
  if (!isFix()) releaseTracks(mKillUnitsOnRelease);
}

void uScheduler::move() {
  if (!mpScheduler) return;
  mFloorFrame = mpScheduler->isFloorFrame();
  // evaluate must see the old mPrevFrame, because trigger keys fire on the span between it and
  // mFrame. It is updated only afterwards.
  if (mPrevFrame != mFrame) {
    evaluate(true);
    mPrevFrame = mFrame;
  } else {
    // Nothing is written at an unchanged position, but units are still created and objects still
    // bound.
    evaluate(false);
  }
  // Advancing after the evaluation lets the starting frame be shown before time moves on.
  if (!mPause) mFrame += mSpeed * getDeltaTime();
  // The bounds are applied even while paused, so a frame set past the end is pulled back. Wrapping
  // drops the excess: with 60 frames, 60.5 becomes 0 and not 0.5.
  const f32 frames = f32(mpScheduler->getFrameNum());
  if (mSpeed < 0 && mFrame < 0) {
    mFrame = mLoop ? frames : 0;
  } else if (mFrame >= frames) {
    if (mLoop) {
      mFrame = 0;
      // Restores the starting state, so the next move writes values and a trigger key on frame 0
      // fires again.
      mPrevFrame = -1;
    } else {
      mFrame = frames;
    }
  }
}

// For these tracks param is the index of the parent track; an index past the tracks gives null.
KxObject* uScheduler::parentObject(const TrackState& s) const {
  return s.track->param < mTrackCount ? mpTracks[s.track->param].object : nullptr;
}

void uScheduler::bindProperty(TrackState& s, KxObject* owner) {
  const Track* t = s.track;
  KxPropertyList list;
  owner->registerProperties(&list);
  // A match on both type and name is preferred; failing that, the name alone decides, and the
  // setters in applyTrack adapt to the type found.
  const KxProperty* e = t->name ? list.findProperty(t->propertyType, t->name) : nullptr;
  if (!e && t->name) e = list.findProperty(t->name);
  // Tool and configuration entries (capture start, output folders) are
  // never driven by data.
  if (!e || (e->getFlags() & FORBIDDEN_FLAGS)) {
    s.track = nullptr;
    return;
  }
  // The list is local, so the entry is copied. Recording the owner lets evaluate skip this costly
  // lookup until the parent's object changes.
  s.property = *e;
  s.object = owner;
  if (e->isArray()) s.property.setIndex(t->elementIndex);
}

void uScheduler::evaluate(bool apply) {
  f32 f = mFrame, p = mPrevFrame;
  if (mFloorFrame) {
    f = std::floor(f);
    p = std::floor(p);
  }
  // During the last frame before a marker the position is held at its whole frame, so
  // interpolation does not run on towards the next section. With a marker at 30, 29.6 is evaluated
  // as 29.
  if (mMarkerAdjust) {
    const u32 n = markerCount();
    const f32 whole = std::floor(f);
    for (u32 i = 0; i < n; ++i)
      if (f32(markerFrame(i)) == whole + 1) {
        f = whole;
        break;
      }
  }
  const u32 a = f > 0 ? truncate<u32>(f) : 0;

  sUnit* units = sUnit::get();
  u32 unitIndex = 0;
  for (u32 i = 0; i < mTrackCount; ++i) {
    TrackState& s = mpTracks[i];
    const Track* t = s.track;
    // The type is read from the state because a switched off unit track must still use up its
    // slot; otherwise the unit tracks after it would read the wrong reference.
    if (s.type() == rScheduler::TRACK_UNIT && unitIndex < mUnitListCount) {
      // The weak reference is the truth: the state's pointer may name a unit deleted since.
      s.object = mpUnitRefs[unitIndex++].get();
    }
    if (!t) continue;
    switch (t->type) {
      case rScheduler::TRACK_UNIT: {
        if (!t->dti) break;
        // unitIndex was already advanced above, hence the minus one.
        cUnitRef<>& ref = mpUnitRefs[unitIndex - 1];
        const u32 line = t->param;
        if (line >= sUnit::MOVE_LINE_MAX || !t->dti->isKindOf(&cUnit::DTI) || !units) {
          s.track = nullptr;
          break;
        }
        cUnit* u = ref.get();
        // A unit that was deleted or has died is created anew on the next pass, also while the
        // position stands still.
        if (!u || !u->isAlive()) {
          u = kxCast<cUnit>(t->dti->newInstance());
          // Deleting null is harmless, so a failed creation and a refused addUnit share this path.
          // The track is then switched off and not retried.
          if (!u || !units->addUnit(line, u, 0)) {
            delete u;
            ref = nullptr;
            s.object = nullptr;
            s.track = nullptr;
            break;
          }
          ref = u;
          s.object = u;
        }
        u->setShown(isShown());
        // A unit found on another line is listed again on the track's own.
        if (u->getMoveLine() != line) {
          units->removeUnit(u);
          units->addUnit(line, u, 0);
        }
        break;
      }
      case rScheduler::TRACK_SYSTEM: {
        // Looked up once and then kept. The search goes through the class properties of sMain and
        // takes the first object of the wanted kind.
        if (!t->dti || s.object) break;
        sMain* main = sMain::get();
        if (main) {
          KxPropertyList list;
          main->registerProperties(&list);
          for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) {
            if (e->getType() != KX_PROP_CLASSREF && e->getType() != KX_PROP_CLASS) continue;
            KxObject* o = e->getClass();
            if (o && o->getDTI()->isKindOf(t->dti)) {
              s.object = o;
              break;
            }
          }
        }
        if (!s.object) s.track = nullptr;
        break;
      }
      case rScheduler::TRACK_SUB_OBJECT: {
        if (t->param >= mTrackCount) {
          s.track = nullptr;
          break;
        }
        KxObject* owner = parentObject(s);
        // Compared with the property's owner, because s.object of this track holds the sub-object
        // itself and not the object it was read from.
        if (owner && owner != s.property.getOwner()) {
          bindProperty(s, owner);
          if (!s.track) break;
        }
        // Read again on each pass, so the track follows the field when it points elsewhere. A
        // property without a type has not been bound yet.
        s.object = s.property.getType() ? s.property.getClass() : nullptr;
        break;
      }
      default: {
        if (!t->isValueTrack()) break;
        if (t->param >= mTrackCount) {
          s.track = nullptr;
          break;
        }
        KxObject* owner = parentObject(s);
        // A missing owner only postpones the track, as the parent may get its object on a later
        // pass.
        if (!owner) break;
        if (owner != s.object) {
          bindProperty(s, owner);
          if (!s.track) break;
        }
        if (apply) applyTrack(s, f, p, a);
        break;
      }
    }
  }
}

// Writes the track's value at position f to the bound property. a is f as a whole frame and
// selects the key; p is the previous position and matters only to trigger keys.
void uScheduler::applyTrack(TrackState& s, f32 f, f32 p, u32 a) {
  const Track* t = s.track;
  const u32 n = t->keyCount;
  if (n == 0 || !t->keys || !t->values) return;
  const u32* K = t->keys;
  u32 c = s.cursor();
  // The search resumes at the key used last and restarts from the first after a jump backwards.
  // With keys at 0, 10 and 20 and a = 12 it stops at index 1. Key frames must ascend.
  if (c >= n || Track::keyFrame(K[c]) > a) c = 0;
  if (Track::keyFrame(K[0]) <= a)
    while (c + 1 < n && Track::keyFrame(K[c + 1]) <= a) ++c;
  s.setCursor(c);

  const u32 m = Track::keyFrame(K[c]);
  const u8 h = Track::keyKind(K[c]);
  const f32 u = f - f32(m);
  const bool hasNext = c + 1 < n;
  f32 t01 = 0;
  if (hasNext) {
    const u32 span = Track::keyFrame(K[c + 1]) - m;
    // Two keys may share a frame, so a zero span must not be divided by.
    t01 = span ? u / f32(span) : 0;
  }
  // Fires when the key was passed since p or is hit exactly. For a key at 10, a step from 9.5 to
  // 10.5 fires and the step from 10.5 to 11.5 does not. Only the latest key reached is considered,
  // so of two keys passed in one step the earlier is skipped.
  if (h == rScheduler::KEY_TRIGGER && !(f32(m) <= f && (f32(m) > p || f32(m) == f))) return;
  const u32 cp = c ? c - 1 : c;                  // previous key, the current one at the first
  const u32 cn = hasNext ? c + 1 : c;            // next key
  const u32 ca = c + 2 < n ? c + 2 : cn;         // the key after the next
  KxProperty& prop = s.property;

  switch (t->type) {
    case rScheduler::TRACK_S32:
    case rScheduler::TRACK_S64: {
      if (h > rScheduler::KEY_CUBIC) return;
      const bool wide = t->type == rScheduler::TRACK_S64;
      const s64 v = wide ? valueAt<s64>(t, c) : valueAt<s32>(t, c);
      s64 out = v;
      if (h == rScheduler::KEY_RAMP || h == rScheduler::KEY_RAMP2) {
        // Counts whole frames, widened first so the difference may be negative: 100 at frame 10
        // gives 103 at frame 13.
        out = v + (s64(a) - s64(m));
      } else if ((h == rScheduler::KEY_LINEAR || h == rScheduler::KEY_CUBIC) && hasNext) {
        const s64 nv = wide ? valueAt<s64>(t, cn) : valueAt<s32>(t, cn);
        const f32 x = (1.0f - t01) * f32(v) + t01 * f32(nv);
        out = wide ? truncate<s64>(x) : truncate<s32>(x);
      }
      // The property's own type picks the setter, since binding by name alone may pair a track
      // with another width.
      if (prop.getType() == KX_PROP_S64)
        prop.setS64(out);
      else if (prop.getType() == KX_PROP_U64)
        prop.setU64(u64(out));
      else
        prop.setInteger(s32(out));
      return;
    }
    case rScheduler::TRACK_VECTOR: {
      f32 cur[4], nx[4], pv[4], af[4], out[4];
      std::memcpy(cur, static_cast<const u8*>(t->values) + 16 * c, 16);
      std::memcpy(nx, static_cast<const u8*>(t->values) + 16 * cn, 16);
      std::memcpy(pv, static_cast<const u8*>(t->values) + 16 * cp, 16);
      std::memcpy(af, static_cast<const u8*>(t->values) + 16 * ca, 16);
      for (int i = 0; i < 4; ++i) out[i] = floatValue({cur[i], nx[i], pv[i], af[i]}, h, hasNext, u, t01);
      prop.setVector4(KxVector4(out[0], out[1], out[2], out[3]));
      return;
    }
    case rScheduler::TRACK_F32: {
      const Channel ch{valueAt<f32>(t, c), valueAt<f32>(t, cn), valueAt<f32>(t, cp), valueAt<f32>(t, ca)};
      prop.setFloat(floatValue(ch, h, hasNext, u, t01));
      return;
    }
    case rScheduler::TRACK_F64: {
      const f64 cur = valueAt<f64>(t, c), nx = valueAt<f64>(t, cn);
      f64 out = cur;
      // The same key kinds as in floatValue, computed in double so the key values keep their
      // precision.
      if (h == rScheduler::KEY_RAMP || h == rScheduler::KEY_RAMP2) {
        out = cur + u;
      } else if (h == rScheduler::KEY_LINEAR && hasNext) {
        out = cur + (nx - cur) * t01;
      } else if (h == rScheduler::KEY_CUBIC && hasNext) {
        const f64 p0 = valueAt<f64>(t, cp), p3 = valueAt<f64>(t, ca);
        const f64 m1 = (nx - p0) / 2, m2 = (p3 - cur) / 2, tt = t01;
        out = cur + m1 * tt + (2 * cur - 2 * nx + m1 + m2) * tt * tt * tt + (3 * nx - 3 * cur - 2 * m1 - m2) * tt * tt;
      }
      if (prop.getType() == KX_PROP_F64)
        prop.setF64(out);
      else
        prop.setFloat(f32(out));
      return;
    }
    case rScheduler::TRACK_BOOL:
      prop.setBool(valueAt<u8>(t, c) & 1);
      return;
    case rScheduler::TRACK_OBJECT: {
      // Index 0 stands for no object, so track 0 cannot be referred to.
      const u32 index = valueAt<u32>(t, c);
      // An index past the tracks is a damaged file: it points at nothing.
      prop.setClass(index && index < mTrackCount ? mpTracks[index].object : nullptr);
      return;
    }
    case rScheduler::TRACK_RESOURCE: {
      cResource* r = valueAt<cResource*>(t, c);
      cResource* old = readResource(prop);
      // An unchanged resource returns before any count is touched.
      if (old == r) return;
      // A plain field needs its references swapped here. An accessor's setter handles them itself,
      // as setScheduler does, and counting here as well would hold one too many.
      if (!prop.isAccessor()) {
        if (old) old->release();
        if (r) r->addRef();
      }
      writeResource(prop, r);
      return;
    }
    case rScheduler::TRACK_STRING: {
      const char* text = valueAt<const char*>(t, c);
      const KxString value = text && *text ? KxString(text) : KxString();
      prop.setString(value);
      return;
    }
    case rScheduler::TRACK_EVENT:
      // The key's value has to be in place before the call. Keys of a kind other than trigger
      // repeat the event on each pass that writes.
      prop.setArrayCount(valueAt<u32>(t, c));
      prop.callEvent();
      return;
    case rScheduler::TRACK_MATRIX: {
      KxMatrix cur, nx;
      std::memcpy(&cur.m, static_cast<const u8*>(t->values) + 64 * c, 64);
      // Elements are blended one by one, so a matrix halfway between two rotations is generally
      // not a pure rotation. Other key kinds hold the current matrix.
      if (h == rScheduler::KEY_LINEAR && hasNext) {
        std::memcpy(&nx.m, static_cast<const u8*>(t->values) + 64 * cn, 64);
        for (int r = 0; r < 4; ++r)
          for (int k = 0; k < 4; ++k) cur.m[r][k] += (nx.m[r][k] - cur.m[r][k]) * t01;
      }
      prop.setMatrix(cur);
      return;
    }
    default: return;
  }
}

// Gives the first unit track whose type is or derives from the given one, as an index for getUnit.
// A null name matches an unnamed track; switched off tracks are passed over.
u32 uScheduler::findUnitIndex(const KxDTI* type, const char* name) const {
  if (!type) return NONE;
  for (u32 i = 0; i < mUnitListCount; ++i) {
    const Track* t = mpUnitList[i]->track;
    if (!t || !t->dti || !t->dti->isKindOf(type)) continue;
    const char* trackName = t->name ? t->name : "";
    if (std::strcmp(trackName, name ? name : "") == 0) return i;
  }
  return NONE;
}

u32 uScheduler::markerCount() const {
  const Track* m = mpScheduler ? mpScheduler->getMarkerTrack() : nullptr;
  return m && m->keys ? m->keyCount : 0;
}

// Checks nothing: call it only with i below markerCount.
u32 uScheduler::markerFrame(u32 i) const { return Track::keyFrame(mpScheduler->getMarkerTrack()->keys[i]); }

// Returns 0 without a marker track but NONE for an empty one. Markers must ascend, as the loop
// stops at the first one ahead: with 0, 30 and 60, frame 45 gives 1. A position before the first
// marker also gives 0.
u32 uScheduler::getMarkerNo() const {
  if (!mpScheduler || !mpScheduler->getMarkerTrack()) return 0;
  const u32 n = markerCount();
  if (n == 0) return NONE;
  const u32 a = mFrame > 0 ? truncate<u32>(mFrame) : 0;
  u32 no = 0;
  for (u32 i = 0; i < n && markerFrame(i) <= a; ++i) no = i;
  return no;
}

// A number past the end selects the last marker. mPrevFrame is left alone, so the next move
// notices the jump and writes values.
void uScheduler::setMarkerNo(u32 n) {
  const u32 count = markerCount();
  if (count == 0) return;
  mFrame = f32(markerFrame(std::min(n, count - 1)));
}

f32 uScheduler::getMarkerFrame() const {
  if (!mpScheduler) return 0;
  if (markerCount() == 0) return mFrame;
  return mFrame - f32(markerFrame(getMarkerNo()));
}

void uScheduler::setMarkerFrame(f32 x) {
  const u32 count = markerCount();
  if (count == 0) return;
  const u32 no = getMarkerNo();
  const f32 m = f32(markerFrame(no));
  const f32 e = no + 1 < count ? f32(markerFrame(no + 1)) : f32(mpScheduler->getFrameNum());
  // Keeps the position inside the current section, one frame short of the next marker. From marker
  // 30 with 60 next, x = 50 gives 59. The outer max keeps a very short section from ending before
  // its own marker.
  mFrame = std::max(m, std::min(m + x, e - 1));
}
