// Container objects, types and properties.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "storage/container/Records.h"

namespace scx::container {

// Objects live in several structures at once, which are kept in step here: the TOC index by ID,
// the chain of all objects, the chain of their kind, and the table of global names. A new object
// goes through MakeObject and then LinkObject, and a named one gets its name and name value after
// that. Deletion runs the other way: DeleteObject makes its checks, then DeleteObjectRecord
// removes values, name, links and index entry but keeps the record for stale handles. Property
// entries sit in a vector with an optional index by ID, so adding or dropping one can move the
// others and makes pointers to them stale.
Object* FindObject(Container* c, uint32_t id) { return c->toc->Find(id); }

// The object is in the index afterwards but in no chain; the caller has to link it.
Object* MakeObject(Container* c, uint32_t id, uint16_t kind) {
  Object* o = NewRecord<Object>(c->session, c, kErrNoObjectMemory, c, id, kind);
  // The format's own objects can never be deleted.
  if (id < kFirstClientID) o->flags |= kObjProtected;
  // Until the insertion succeeds nothing else refers to the record, so a failure must free it
  // here.
  try {
    c->toc->Insert(id, o);
  } catch (...) {
    DeleteRecord(c->session, o);
    throw;
  }
  return o;
}

// Appends the object to the chain of all objects and, for a type or property, to that kind's
// chain. The kind flags must be set before, since they choose the chain. An object already linked
// is left where it is.
void LinkObject(Container* c, Object* o) {
  if (o->flags & kObjLinked) return;
  TocIndex& t = *c->toc;
  o->prev = t.lastObject;
  o->next = nullptr;
  (t.lastObject ? t.lastObject->next : t.firstObject) = o;
  t.lastObject = o;
  Object** first = o->IsType() ? &t.firstType : o->IsProperty() ? &t.firstProperty : nullptr;
  Object** last = o->IsType() ? &t.lastType : o->IsProperty() ? &t.lastProperty : nullptr;
  if (first) {
    o->prevOfKind = *last;
    o->nextOfKind = nullptr;
    (*last ? (*last)->nextOfKind : *first) = o;
    *last = o;
  }
  o->flags |= kObjLinked;
}

// The kind flags must still be those the object was linked with, or the ends of the wrong chain
// would be changed.
void UnlinkObject(Container* c, Object* o) {
  if (!(o->flags & kObjLinked)) return;
  TocIndex& t = *c->toc;
  (o->prev ? o->prev->next : t.firstObject) = o->next;
  (o->next ? o->next->prev : t.lastObject) = o->prev;
  Object** first = o->IsType() ? &t.firstType : o->IsProperty() ? &t.firstProperty : nullptr;
  Object** last = o->IsType() ? &t.lastType : o->IsProperty() ? &t.lastProperty : nullptr;
  if (first) {
    (o->prevOfKind ? o->prevOfKind->nextOfKind : *first) = o->nextOfKind;
    (o->nextOfKind ? o->nextOfKind->prevOfKind : *last) = o->prevOfKind;
  }
  // The record can be linked again or outlive its place in the chains, so it keeps no pointers to
  // old neighbours.
  o->next = o->prev = o->nextOfKind = o->prevOfKind = nullptr;
  o->flags &= ~kObjLinked;
}

namespace {

// Below this many entries a linear search is as fast and needs no memory.
constexpr size_t kIndexedEntries = 16;

}  // namespace

// A miss in a filled index is final, with no linear search after it, so the index must hold every
// entry or be empty. The pointer returned lasts only until an entry is added or dropped.
PropertyEntry* FindEntry(Object* o, uint32_t propertyID) {
  if (!o->entryIndex.empty()) {
    auto it = o->entryIndex.find(propertyID);
    return it == o->entryIndex.end() ? nullptr : &o->properties[it->second];
  }
  for (PropertyEntry& e : o->properties)
    if (e.propertyID == propertyID) return &e;
  return nullptr;
}

PropertyEntry& FindOrAddEntry(Object* o, uint32_t propertyID) {
  if (PropertyEntry* e = FindEntry(o, propertyID)) return *e;
  SVector<PropertyEntry>& entries = o->properties;
  entries.emplace_back(propertyID, o->container->session, o->container);
  if (!o->entryIndex.empty() || entries.size() >= kIndexedEntries) {
    try {
      // With an empty index all entries are entered, otherwise just the new one. The 16th entry
      // thus indexes positions 0 to 15, and the 17th adds only position 16.
      for (size_t i = o->entryIndex.empty() ? 0 : entries.size() - 1; i < entries.size(); ++i)
        o->entryIndex.emplace(entries[i].propertyID, static_cast<uint32_t>(i));
    } catch (const std::bad_alloc&) {
      // A partly filled index would hide the entries it lacks, so it is emptied completely. The
      // next entry added tries to build it again.
      o->entryIndex.clear();  // without memory for the index, the search is linear
    }
  }
  return entries.back();
}

void DropEntryIfEmpty(Object* o, PropertyEntry* e) {
  if (!e || !e->values.empty()) return;
  SVector<PropertyEntry>& entries = o->properties;
  size_t at = static_cast<size_t>(e - entries.data());
  // The entry's ID is read before the erase below, after which e refers to another entry or to
  // none.
  if (!o->entryIndex.empty()) o->entryIndex.erase(e->propertyID);
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
  // Entries behind the gap have moved down by one. Dropping position 2 of 5 puts the former 3 and
  // 4 at 2 and 3, and their index positions must follow.
  for (size_t i = at; i < entries.size() && !o->entryIndex.empty(); ++i)
    o->entryIndex.find(entries[i].propertyID)->second = static_cast<uint32_t>(i);
}

uint32_t NewObjectID(Container* c) {
  uint32_t id = c->nextID;
  // Once 4294967295 has been handed out nextID is 0, and it stays 0, so every later call fails
  // here instead of reusing IDs.
  if (id == 0) FailIn(c, kErrObjectIDZero);
  c->nextID = id + 1;  // wraps to 0 after the last ID
  return id;
}

namespace {

// Values name their property and type by ID in the TOC: one that names a
// deleted object would make the written container unreadable.
bool UsedByAValue(Container* c, uint32_t id) {
  bool used = false;
  c->toc->Walk(0, UINT32_MAX, [&](Object* o) {
    for (const PropertyEntry& e : o->properties) {
      if (e.propertyID == id) used = true;
      for (const Value* v : e.values)
        if (v->typeID == id) used = true;
    }
    // Returning false ends the walk, so the first object found to use the ID is the last one
    // visited.
    return !used;
  });
  return used;
}

const char* KindText(const Object* o) { return o->IsType() ? "type" : o->IsProperty() ? "property" : "object"; }

}  // namespace

NameTable<Object*>::iterator EnterGlobalName(Container* c, Object* o, std::string_view name) {
  auto [it, inserted] =
      c->globalNames.emplace(SString(name, SessionAllocator<char>(c->session, c, kErrNoNameMemory)), o);
  // A taken name leaves the table as it was, still pointing to its first owner, and o stays
  // unnamed.
  if (!inserted) FailIn(c, kErrDuplicateName, {name});
  // The object borrows the table's key as its name, so the key must not be erased while o->name
  // still points to it.
  o->name = &it->first;
  return it;
}

// The segment records only where the name lies and how long it is; the text stays in the name
// table. The object must therefore be named already. The length includes the closing zero, so
// "Notes" gives 6.
void MakeNameValue(Container* c, Value* v, uint32_t offset) {
  Object* o = v->object;
  Segment s;
  s.flags = kSegGlobalName;
  s.offset = offset;
  s.length = static_cast<uint32_t>(o->name->size() + 1);
  s.container = c;
  v->segments.clear();
  v->segments.push_back(s);
  v->size = s.length;
  v->flags |= kValGlobalName;
  if (o->id < kFirstClientID) v->flags |= kValProtected;
}

void SetObjectName(Container* c, Object* o, std::string_view name) {
  if (!o->properties.empty()) FailIn(c, kErrNameHoldsOtherValues, {DecimalText(o->id), name});
  // The name is entered first because MakeNameValue takes the length from it. The iterator is kept
  // so that a failure below can take the name out again.
  auto it = EnterGlobalName(c, o, name);
  try {
    uint32_t property = o->IsType() ? kTypeNameProperty : kPropertyNameProperty;
    Value* v = MakeValue(c, o, property, kGlobalNameType, c->generation);
    MakeNameValue(c, v, kNameNotWritten);
    v->flags |= kValComplete;
  } catch (...) {
    o->name = nullptr;
    c->globalNames.erase(it);
    throw;
  }
}

// Gives the object of that name, or makes one. A known name must belong to the kind asked for and
// gains a use. For an unknown name the ID may already have an object: one of the other kind is an
// error, one of neither kind becomes a type or property, and one that has a name keeps it.
Object* RegisterName(Container* c, std::string_view name, uint16_t kind, uint32_t fixedID) {
  auto it = c->globalNames.find(name);
  if (it != c->globalNames.end()) {
    Object* o = it->second;
    if (!(o->flags & kind)) FailIn(c, kErrNameOfOtherKind, {kind == kObjType ? "type" : "property", name, KindText(o)});
    ++o->useCount;
    return o;
  }
  uint32_t id = fixedID ? fixedID : NewObjectID(c);
  Object* o = FindObject(c, id);
  if (!o) {
    o = MakeObject(c, id, kind);
    LinkObject(c, o);
  } else if ((kind == kObjType && o->IsProperty()) || (kind == kObjProperty && o->IsType())) {
    FailIn(c, kErrKindConflict, {DecimalText(id)});
  } else if (!(o->flags & kind)) {
    // The flag must change between the two calls. If it were set first, UnlinkObject would treat
    // the object as a member of the kind's chain, and with both its kind links null it would set
    // that chain's first and last to null.
    UnlinkObject(c, o);
    o->flags |= kind;
    LinkObject(c, o);
  }
  if (!o->name) SetObjectName(c, o, name);
  // With a fixed ID no use is counted here, so an object made that way starts at 0.
  if (!fixedID) o->useCount = 1;
  return o;
}

// Frees memory only: the index, chains and name table are not updated, so nothing may look the
// object up through them afterwards.
void FreeObjectRecord(Session* s, Object* o) {
  for (PropertyEntry& e : o->properties)
    for (Value* v : e.values) FreeValueRecord(s, v);
  DeleteRecord(s, o);
}

void DeleteObjectRecord(Container* c, Object* o) {
  while (!o->properties.empty()) {
    PropertyEntry& e = o->properties.back();
    if (e.values.empty()) {
      DropEntryIfEmpty(o, &e);
      continue;
    }
    // Removing the last value also drops the entry, so e may be stale after this call, and the
    // loop fetches the last entry anew.
    RemoveValue(e.values.back());
  }
  if (o->name) {
    auto it = c->globalNames.find(std::string_view(*o->name));
    // The entry is erased only when it belongs to this object, so another object's claim to the
    // same text survives.
    if (it != c->globalNames.end() && it->second == o) c->globalNames.erase(it);
    o->name = nullptr;
  }
  TouchDeletedObject(o);
  UnlinkObject(c, o);
  c->toc->Clear(o->id);
  o->flags |= kObjDeleted;
  // The record stays until the container is freed, so that a stale handle
  // still reads as a deleted object; without room to keep it, it goes now.
  try {
    c->deletedObjects.push_back(o);
  } catch (const CallAbort&) { FreeObjectRecord(c->session, o); } catch (...) {
    // A report thrown to a guarded call: the record is out of every table.
    FreeObjectRecord(c->session, o);
    throw;
  }
}

// Deletes the objects from ID 100 up that are not protected, in dynamic use or holders of a
// reference list. Use counts play no part. Objects are deleted during the walk, so Walk has to
// bear the visited object being cleared from the index.
void CollectUnkeptObjects(Container* c) {
  c->keepPending = false;
  c->toc->Walk(kFirstCollectedID, UINT32_MAX, [&](Object* o) {
    bool keep = (o->flags & (kObjProtected | kObjDeleted | kObjDynamicInUse)) ||
                FindEntry(o, kReferenceListProperty) != nullptr;
    if (!keep) DeleteObjectRecord(c, o);
    return true;
  });
}

namespace {

// A base type is stored as a 4-byte ID in the container's byte order, so it is decoded before
// comparing.
bool ListsBaseType(Container* c, const Segment& s, uint32_t id) {
  return s.IsImmediate() && s.length == kImmediateSize && ExtractNumber(c, s.immediate) == id;
}

}  // namespace

// The list is one value with one immediate segment per base type, which makes the number of
// segments the number of base types. Adding a third takes the size from 8 to 12 and returns 3.
uint32_t AddBaseType(Object* t, Object* b) {
  Container* c = t->container;
  Value* list = FindValue(t, kBaseTypeProperty, kBaseTypeListType);
  if (list) {
    for (const Segment& s : list->segments)
      if (ListsBaseType(c, s, b->id))
        FailIn(c, kErrAlreadyBaseType, {b->name ? b->name->c_str() : "", t->name ? t->name->c_str() : ""});
  } else {
    list = MakeValue(c, t, kBaseTypeProperty, kBaseTypeListType, c->generation);
  }
  uint8_t id[kImmediateSize];
  FormatNumber(c, id, b->id);
  TouchValue(list, kTouchBaseTypes);
  list->segments.push_back(ImmediateSegment(c, id, sizeof(id)));
  list->size += sizeof(id);
  return static_cast<uint32_t>(list->segments.size());
}

// With b, only its segment goes: removing one of two leaves size 4 and returns 1. With null b, or
// when no base type is left, the whole value is removed, so no empty list stays behind. A b that
// is not listed leaves the count unchanged.
uint32_t RemoveBaseType(Object* t, Object* b) {
  Container* c = t->container;
  Value* list = FindValue(t, kBaseTypeProperty, kBaseTypeListType);
  if (!list) return 0;
  if (b) {
    TouchValue(list, kTouchBaseTypes);
    std::erase_if(list->segments, [&](const Segment& s) { return ListsBaseType(c, s, b->id); });
    list->size = static_cast<uint32_t>(list->segments.size() * kImmediateSize);
    if (!list->segments.empty()) return static_cast<uint32_t>(list->segments.size());
  }
  RemoveValue(list);
  return 0;
}

void DeleteObject(Object* o) {
  Container* c = o->container;
  // One use is allowed, so a caller can delete an object it got from CMNewObject without releasing
  // it first.
  if (o->useCount > 1) FailIn(c, kErrObjectInUse);
  o->useCount = 0;
  if (o->flags & kObjProtected) FailIn(c, kErrDeleteStandardObject);
  if (o->flags & kObjDynamicInUse) FailIn(c, kErrDynamicInUse);
  // Values name only types and properties by ID, so a plain object is spared this walk through the
  // whole TOC.
  if ((o->IsType() || o->IsProperty()) && UsedByAValue(c, o->id)) FailIn(c, kErrObjectInUse);
  // A container open inside one of its values reads and writes it still.
  for (const PropertyEntry& e : o->properties)
    for (const Value* v : e.values)
      if (v->flags & kValEmbedded) FailIn(c, kErrDeleteProtectedValue);
  DeleteObjectRecord(c, o);
}

// All values are checked before the first is removed, so a refused deletion leaves the property
// complete.
void DeleteProperty(Object* o, uint32_t propertyID) {
  Container* c = o->container;
  PropertyEntry* e = FindEntry(o, propertyID);
  if (!e) return;
  // A global name is protected too: without it the next TOC could not be written.
  for (const Value* v : e->values)
    if (v->flags & (kValProtected | kValGlobalName | kValEmbedded)) FailIn(c, kErrDeleteProtectedProperty);
  // Removing the last value removes the entry too.
  while (PropertyEntry* left = FindEntry(o, propertyID)) {
    // An entry that holds no values has none whose removal would drop it, so it is dropped
    // directly. The entry is looked up again on each round because RemoveValue can erase it and
    // shift the others.
    if (left->values.empty()) {
      DropEntryIfEmpty(o, left);
      break;
    }
    RemoveValue(left->values.back());
  }
  TouchDeletedProperty(o, propertyID);
}

}  // namespace scx::container
