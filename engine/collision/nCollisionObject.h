#pragma once
// The object utilities the collision classes clone and copy each other with,
// through their property lists.
#include "engine/core/KxObject.h"

class KxArray;

namespace nCollision {

// A new object of the source's class with the source copied in; null for
// null or when the class makes no instance.
KxObject* cloneObject(KxObject* source);
// Copies the source into a target of the same class (class id); null and
// nothing copied otherwise. `arrayMode` set: only an exact KxArray is copied,
// as an array; clear: any KxArray kind, with its own properties after.
// Entries whose flags meet `skipFlags` are left. Class and class-reference
// entries are copied deeply; an object met twice in one copy (a child that
// refers back to its parent) links to its one copy, so cycles end.
KxObject* copyObject(KxObject* source, KxObject* target, bool arrayMode, u16 skipFlags);
// Stores the element at the index when that slot exists and is null;
// otherwise shifts the elements from the index up by one and stores it
// there. An index past the count appends.
bool insertArrayElement(KxArray* array, KxObject* element, u32 index);
// The array becomes a shallow copy of the other (same pointers in a new
// buffer, the count as capacity, the same auto-delete flag).
bool assignArray(KxArray* array, const KxArray* other);
// The first property's value when it is "ver" of type u16; 0 otherwise.
u16 getVersion(KxObject* object);

}  // namespace nCollision
