// Object references inside values: 4-byte keys kept by the client, mapped to
// object IDs by the value's reference list in a hidden references object.
#include <cstring>

#include "storage/container/Records.h"

namespace scx::container {

namespace {

// Stores a value's references as packed 8-byte entries, a raw key followed by an object ID, in a
// list value that v->referencesID leads to. Lookups decode the whole list and search it from the
// front; changes then write or delete just the bytes concerned. The list is made by the first
// SetReference, and until then the other operations treat the value as having no references.
// Further functions convert the IDs between number forms, free the list along with its value, and
// follow references to protect the objects they reach.
constexpr uint32_t kEntrySize = 8;

// The decoded entry: key keeps its raw bytes and is only compared bytewise, while id is already a
// native number.
struct ReferenceEntry {
  uint8_t key[4];
  uint32_t id;
};

bool IsZeroKey(const uint8_t* key) { return !key[0] && !key[1] && !key[2] && !key[3]; }

// Null means the value has no references yet. An ID that leads to no list is an error and gives up
// the call.
Value* ExistingList(Value* v) {
  if (!v->referencesID) return nullptr;
  Container* c = v->container;
  Object* r = FindObject(c, v->referencesID);
  Value* list = r ? FindValue(r, kReferenceListProperty, kReferenceListType) : nullptr;
  if (!list) FailIn(c, kErrNoReferenceList);
  return list;
}

Value* ListForWriting(Value* v) {
  if (Value* list = ExistingList(v)) return list;
  Container* c = v->container;
  // Update data cannot give a value of a lower layer a reference list: the
  // value becomes the top layer's own (deleted there, made again here).
  TakeIntoTopLayer(v);
  Object* r = MakeObject(c, NewObjectID(c), kObjPlain);
  r->flags |= kObjProtected;
  Value* list = MakeValue(c, r, kReferenceListProperty, kReferenceListType, c->generation);
  list->flags |= kValProtected;
  // Set last, so a failure while making the object or list does not leave the value with an ID
  // that ExistingList would reject.
  v->referencesID = r->id;
  return list;
}

SVector<uint8_t> ReadListBytes(Value* list) {
  Container* c = list->container;
  SVector<uint8_t> bytes(SessionAllocator<uint8_t>(c->session, c, kErrNoValueBufferMemory));
  // Rounds down to whole entries: a list of 20 bytes is read as 16, two entries. A short read
  // gives up the call.
  bytes.resize(size_t{list->size / kEntrySize} * kEntrySize);
  if (ReadValueBytes(list, bytes.data(), 0, static_cast<uint32_t>(bytes.size())) != bytes.size())
    FailIn(c, kErrReferenceListRead);
  return bytes;
}

// Each entry's ID is in the number form of the container whose stream holds
// it: a list a lower layer wrote reads in that layer's form.
template <class F>
void ForEachIdOwner(Value* list, F&& visit) {
  const uint32_t count = list->size / kEntrySize;
  uint32_t start = 0;
  size_t s = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Offset of the entry's ID, past its key: entry 2 gives 2 * 8 + 4 = 20. Offsets only grow, so
    // the segments are passed through once. With segments of 16 and 8 bytes, entries 0 and 1
    // (offsets 4 and 12) fall in the first, and entry 2 moves start to 16 and falls in the second.
    const uint32_t at = i * kEntrySize + 4;
    while (s < list->segments.size() && start + list->segments[s].length <= at) start += list->segments[s++].length;
    // Immediate segments, segments naming no container and offsets past the last segment count as
    // the list's own container.
    Container* owner = s < list->segments.size() && !list->segments[s].IsImmediate() && list->segments[s].container
                           ? list->segments[s].container
                           : list->container;
    visit(i, owner);
  }
}

SVector<ReferenceEntry> ReadEntries(Value* list) {
  Container* c = list->container;
  SVector<ReferenceEntry> entries(SessionAllocator<ReferenceEntry>(c->session, c, kErrNoValueBufferMemory));
  if (list->size < kEntrySize) return entries;
  SVector<uint8_t> bytes = ReadListBytes(list);
  entries.resize(bytes.size() / kEntrySize);
  ForEachIdOwner(list, [&](uint32_t i, Container* owner) {
    std::memcpy(entries[i].key, &bytes[i * kEntrySize], 4);
    entries[i].id = ExtractNumber(owner, &bytes[i * kEntrySize + 4]);
  });
  return entries;
}

template <class F>
int64_t FindEntryWhere(const SVector<ReferenceEntry>& entries, F&& match) {
  // The first match wins. The signed result leaves room for -1 as "not found".
  for (size_t i = 0; i < entries.size(); ++i)
    if (match(entries[i])) return static_cast<int64_t>(i);
  return -1;
}

}  // namespace

// An entry holds an ID but no container, and lookups use the value's container, so an object from
// elsewhere could not be found again.
void CheckSameContainers(Value* v, Object* o) {
  if (v->container != o->container)
    FailIn(v->container, kErrReferenceToOtherContainer, {ContainerName(v->container), ContainerName(o->container)});
}

namespace {

bool SameKey(const ReferenceEntry& e, const uint8_t* key) { return std::memcmp(e.key, key, sizeof(e.key)) == 0; }

}  // namespace

void SetReference(Value* v, Object* o, uint8_t* key) {
  Container* c = v->container;
  CheckSameContainers(v, o);
  if (!c->Writable()) FailIn(c, kErrNotWritable);
  // StepReference takes a zero key as the start of a walk, so no entry may have one. The checks
  // stand before ListForWriting because that may create a list, which a refused call must not
  // leave behind.
  if (IsZeroKey(key)) FailIn(c, kErrZeroReferenceKey);
  Value* list = ListForWriting(v);
  SVector<ReferenceEntry> entries = ReadEntries(list);
  int64_t at = FindEntryWhere(entries, [&](const ReferenceEntry& e) { return SameKey(e, key); });
  uint8_t id[4];
  FormatNumber(c, id, o->id);
  if (at >= 0) {
    // A known key is redirected by replacing only its 4 ID bytes; if it already names this object,
    // nothing is written.
    if (entries[at].id != o->id) WriteValueBytes(list, id, static_cast<uint32_t>(at * kEntrySize + 4), 4);
    return;
  }
  uint8_t entry[kEntrySize];
  std::memcpy(entry, key, 4);
  std::memcpy(entry + 4, id, 4);
  // A new key goes behind the last whole entry: with 3 entries, at offset 24.
  WriteValueBytes(list, entry, static_cast<uint32_t>(entries.size() * kEntrySize), kEntrySize);
}

void ReencodeReferenceLists(Container* c, Container* from) {
  SVector<Value*> lists(SessionAllocator<Value*>(c->session, c, kErrNoValueBufferMemory));
  // Lists are gathered first, so no list is rewritten while the walk is still running.
  c->toc->Walk(kFirstClientID, UINT32_MAX, [&](Object* o) {
    if (Value* list = FindValue(o, kReferenceListProperty, kReferenceListType)) lists.push_back(list);
    return true;
  });
  for (Value* list : lists) {
    if (list->size < kEntrySize) continue;
    SVector<uint8_t> bytes = ReadListBytes(list);
    bool changed = false;
    ForEachIdOwner(list, [&](uint32_t i, Container* owner) {
      // The XOR leaves bit 0 set only where the two containers differ in it: 1 and 0 convert, 1
      // and 1 do not. A null from accepts every owner other than c.
      if (owner == c || (from && owner != from) || !((owner->labelFlags ^ c->labelFlags) & 1)) return;
      FormatNumber(c, &bytes[i * kEntrySize + 4], ExtractNumber(owner, &bytes[i * kEntrySize + 4]));
      changed = true;
    });
    if (!changed) continue;
    // Written anew after the data: the bytes of the layer below stay as they were.
    DeleteValueBytes(list, 0, list->size);
    WriteValueBytes(list, bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  }
}

void DeleteReferencesObject(Container* c, Value* v) {
  Object* r = FindObject(c, v->referencesID);
  // Cleared before the checks below, so the value lets go of the object even when the object
  // itself stays.
  v->referencesID = 0;
  // Only a hidden references object goes with the value.
  if (!r || !FindEntry(r, kReferenceListProperty) || (r->flags & kObjLinked)) return;
  for (PropertyEntry& e : r->properties)
    for (Value* list : e.values) {
      for (const Segment& s : list->segments) FreeSegmentSpace(c, s);
      FreeValueRecord(c->session, list);
    }
  // The entries still point to the value records just freed, so they are emptied before the object
  // record goes.
  r->properties.clear();
  r->entryIndex.clear();
  c->toc->Clear(r->id);
  FreeObjectRecord(c->session, r);
}

// Protects an object and what it reaches through references, using a work list instead of
// recursion. The protected flag also marks objects as visited, which ends cycles: if A and B refer
// to each other, A queues B, B queues A, and A is then skipped.
void KeepObject(Object* first) {
  Container* c = first->container;
  if (!c->Writable()) return;
  SVector<Object*> work(SessionAllocator<Object*>(c->session, c, kErrNoObjectMemory));
  work.push_back(first);
  while (!work.empty()) {
    Object* o = work.back();
    work.pop_back();
    if (o->flags & kObjProtected) continue;
    o->flags |= kObjProtected;
    c->keepPending = true;
    for (PropertyEntry& e : o->properties) {
      // Property and type objects are flagged but not queued, since the walk follows references
      // only.
      if (Object* p = FindObject(c, e.propertyID)) p->flags |= kObjProtected;
      for (Value* v : e.values) {
        if (Object* t = FindObject(c, v->typeID)) t->flags |= kObjProtected;
        Value* list = ExistingList(v);
        if (!list) continue;
        SVector<ReferenceEntry> entries = ReadEntries(list);
        // Runs backwards because a deletion moves later entries down: removing entry 1 of 3 shifts
        // entry 2 from offset 16 to 8, and entry 2 has already been handled.
        for (size_t i = entries.size(); i-- > 0;) {
          if (Object* target = FindObject(c, entries[i].id)) {
            work.push_back(target);
          } else {
            DeleteValueBytes(list, static_cast<uint32_t>(i * kEntrySize), kEntrySize);
          }
        }
      }
    }
  }
}

Object* ReferencedObject(Value* v, const uint8_t* key) {
  Value* list = ExistingList(v);
  if (!list) return nullptr;
  SVector<ReferenceEntry> entries = ReadEntries(list);
  int64_t at = FindEntryWhere(entries, [&](const ReferenceEntry& e) { return SameKey(e, key); });
  if (at < 0) return nullptr;
  Object* o = FindObject(v->container, entries[at].id);
  // An unknown key gives null, but a key whose object is missing or undefined is an error.
  if (!o || (o->flags & kObjUndefined)) FailIn(v->container, kErrReferencedObjectGone, {DecimalText(entries[at].id)});
  return o;
}

bool ReferenceKeyFor(Value* v, Object* o, uint8_t* key) {
  Value* list = ExistingList(v);
  if (!list) return false;
  SVector<ReferenceEntry> entries = ReadEntries(list);
  // Several keys may name one object; the earliest in the list is returned.
  int64_t at = FindEntryWhere(entries, [&](const ReferenceEntry& e) { return e.id == o->id; });
  if (at < 0) return false;
  std::memcpy(key, entries[at].key, sizeof(entries[at].key));
  return true;
}

void DeleteReference(Value* v, const uint8_t* key) {
  Value* list = ExistingList(v);
  if (!list) return;
  // Checked only once a list exists, so deleting from a value without references is no error even
  // in a container that is not writable.
  if (!v->container->Writable()) FailIn(v->container, kErrNotWritable);
  SVector<ReferenceEntry> entries = ReadEntries(list);
  int64_t at = FindEntryWhere(entries, [&](const ReferenceEntry& e) { return SameKey(e, key); });
  if (at >= 0) DeleteValueBytes(list, static_cast<uint32_t>(at * kEntrySize), kEntrySize);
}

uint32_t CountReferences(Value* v) {
  Value* list = ExistingList(v);
  return list ? list->size / kEntrySize : 0;
}

// The position comes from list->referenceWalk, not from the key: a nonzero key only means "go on"
// and is not looked up. The position belongs to the list, so all walks over one value share it.
bool StepReference(Value* v, uint8_t* key, bool forward) {
  Value* list = ExistingList(v);
  if (!list) return false;
  uint32_t count = list->size / kEntrySize;
  int64_t at;
  if (IsZeroKey(key)) {
    // With 3 entries a walk starts at 0 or 2. The 64-bit arithmetic makes an empty list give -1
    // backwards, not a wrapped count, and the range check then ends the walk.
    at = forward ? 0 : int64_t{count} - 1;
  } else {
    at = int64_t{list->referenceWalk} + (forward ? 1 : -1);
  }
  if (at < 0 || at >= count) return false;
  if (ReadValueBytes(list, key, static_cast<uint32_t>(at * kEntrySize), 4) != 4)
    FailIn(v->container, kErrReferenceListRead);
  list->referenceWalk = static_cast<uint32_t>(at);
  return true;
}

}  // namespace scx::container
