// Object references inside values: 4-byte keys kept by the client, mapped to
// object IDs by the value's reference list in a hidden references object.
#include <cstring>

#include "storage/container/Records.h"

namespace scx::container {

namespace {

constexpr uint32_t kEntrySize = 8;

struct ReferenceEntry {
  uint8_t key[4];
  uint32_t id;
};

bool IsZeroKey(const uint8_t* key) { return !key[0] && !key[1] && !key[2] && !key[3]; }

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
  Object* r = MakeObject(c, NewObjectID(c), kObjPlain);
  r->flags |= kObjProtected;
  Value* list = MakeValue(c, r, kReferenceListProperty, kReferenceListType, c->generation);
  list->flags |= kValProtected;
  v->referencesID = r->id;
  return list;
}

SVector<ReferenceEntry> ReadEntries(Value* list) {
  Container* c = list->container;
  SVector<ReferenceEntry> entries(SessionAllocator<ReferenceEntry>(c->session, c, kErrNoValueBufferMemory));
  uint32_t count = list->size / kEntrySize;
  if (!count) return entries;
  SVector<uint8_t> bytes(SessionAllocator<uint8_t>(c->session, c, kErrNoValueBufferMemory));
  bytes.resize(size_t{count} * kEntrySize);
  if (ReadValueBytes(list, bytes.data(), 0, static_cast<uint32_t>(bytes.size())) != bytes.size())
    FailIn(c, kErrReferenceListRead);
  entries.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::memcpy(entries[i].key, &bytes[i * kEntrySize], 4);
    entries[i].id = ExtractNumber(c, &bytes[i * kEntrySize + 4]);
  }
  return entries;
}

template <class F>
int64_t FindEntryWhere(const SVector<ReferenceEntry>& entries, F&& match) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (match(entries[i])) return static_cast<int64_t>(i);
  return -1;
}

void CheckSameContainers(Value* v, Object* o) {
  if (v->container != o->container)
    FailIn(v->container, kErrReferenceToOtherContainer, {ContainerName(v->container), ContainerName(o->container)});
}

void SetReference(Value* v, Object* o, uint8_t* key) {
  Container* c = v->container;
  CheckSameContainers(v, o);
  if (!c->Writable()) FailIn(c, kErrNotWritable);
  if (IsZeroKey(key)) FailIn(c, kErrZeroReferenceKey);
  Value* list = ListForWriting(v);
  SVector<ReferenceEntry> entries = ReadEntries(list);
  int64_t at = FindEntryWhere(entries, [&](const ReferenceEntry& e) { return std::memcmp(e.key, key, 4) == 0; });
  uint8_t id[4];
  FormatNumber(c, id, o->id);
  if (at >= 0) {
    if (entries[at].id != o->id) WriteValueBytes(list, id, static_cast<uint32_t>(at * kEntrySize + 4), 4);
    return;
  }
  uint8_t entry[kEntrySize];
  std::memcpy(entry, key, 4);
  std::memcpy(entry + 4, id, 4);
  WriteValueBytes(list, entry, static_cast<uint32_t>(entries.size() * kEntrySize), kEntrySize);
}

}  // namespace

void DeleteReferencesObject(Container* c, Value* v) {
  Object* r = FindObject(c, v->referencesID);
  v->referencesID = 0;
  // Only a hidden references object goes with the value.
  if (!r || !FindEntry(r, kReferenceListProperty) || (r->flags & kObjLinked)) return;
  for (PropertyEntry& e : r->properties)
    for (Value* list : e.values) {
      for (const Segment& s : list->segments) FreeSegmentSpace(c, s);
      FreeValueRecord(c->session, list);
    }
  r->properties.clear();
  c->toc->Clear(r->id);
  FreeObjectRecord(c->session, r);
}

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
      if (Object* p = FindObject(c, e.propertyID)) p->flags |= kObjProtected;
      for (Value* v : e.values) {
        if (Object* t = FindObject(c, v->typeID)) t->flags |= kObjProtected;
        Value* list = ExistingList(v);
        if (!list) continue;
        SVector<ReferenceEntry> entries = ReadEntries(list);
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

}  // namespace scx::container

using namespace scx::container;

SCX_EXPORT uint8_t* CMSetReference(CMValue value, CMObject referencedObject, CMReference theReferenceData) {
  return RunCall<uint8_t*>(nullptr, [&]() -> uint8_t* {
    Value* v = CheckValue(value);
    Object* o = CheckObject(referencedObject);
    if (!theReferenceData) throw CallAbort{};
    SetReference(v, o, theReferenceData);
    return theReferenceData;
  });
}

SCX_EXPORT uint8_t* CMNewReference(CMValue value, CMObject referencedObject, CMReference theReferenceData) {
  return RunCall<uint8_t*>(nullptr, [&]() -> uint8_t* {
    Value* v = CheckValue(value);
    Object* o = CheckObject(referencedObject);
    if (!theReferenceData) throw CallAbort{};
    CheckSameContainers(v, o);
    FormatNumber(v->container, theReferenceData, o->id);
    SetReference(v, o, theReferenceData);
    return theReferenceData;
  });
}

SCX_EXPORT CMObject CMGetReferencedObject(CMValue value, CMReference theReferenceData) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Value* v = CheckValue(value);
    if (!theReferenceData) return nullptr;
    Value* list = ExistingList(v);
    if (!list) return nullptr;
    SVector<ReferenceEntry> entries = ReadEntries(list);
    int64_t at =
        FindEntryWhere(entries, [&](const ReferenceEntry& e) { return std::memcmp(e.key, theReferenceData, 4) == 0; });
    if (at < 0) return nullptr;
    Object* o = FindObject(v->container, entries[at].id);
    if (!o || (o->flags & kObjUndefined)) FailIn(v->container, kErrReferencedObjectGone, {DecimalText(entries[at].id)});
    ++o->useCount;
    return ToHandle(o);
  });
}

SCX_EXPORT uint8_t* CMGetReferenceForObject(CMValue value, CMObject referencedObject, CMReference theReferenceData) {
  return RunCall<uint8_t*>(nullptr, [&]() -> uint8_t* {
    Value* v = CheckValue(value);
    Object* o = CheckObject(referencedObject);
    CheckSameContainers(v, o);
    if (!theReferenceData) return nullptr;
    Value* list = ExistingList(v);
    if (!list) return nullptr;
    SVector<ReferenceEntry> entries = ReadEntries(list);
    int64_t at = FindEntryWhere(entries, [&](const ReferenceEntry& e) { return e.id == o->id; });
    if (at < 0) return nullptr;
    std::memcpy(theReferenceData, entries[at].key, 4);
    return theReferenceData;
  });
}

SCX_EXPORT void CMDeleteReference(CMValue value, CMReference theReferenceData) {
  RunCall([&] {
    Value* v = CheckValue(value);
    if (!theReferenceData) return;
    Value* list = ExistingList(v);
    if (!list) return;
    if (!v->container->Writable()) FailIn(v->container, kErrNotWritable);
    SVector<ReferenceEntry> entries = ReadEntries(list);
    int64_t at =
        FindEntryWhere(entries, [&](const ReferenceEntry& e) { return std::memcmp(e.key, theReferenceData, 4) == 0; });
    if (at >= 0) DeleteValueBytes(list, static_cast<uint32_t>(at * kEntrySize), kEntrySize);
  });
}

SCX_EXPORT CMCount CMCountReferences(CMValue value) {
  return RunCall<CMCount>(0, [&]() -> CMCount {
    Value* list = ExistingList(CheckValue(value));
    return list ? list->size / kEntrySize : 0;
  });
}

namespace {

uint8_t* WalkReferences(CMValue value, uint8_t* key, bool forward) {
  return RunCall<uint8_t*>(nullptr, [&]() -> uint8_t* {
    Value* v = CheckValue(value);
    if (!key) return nullptr;
    Value* list = ExistingList(v);
    if (!list) return nullptr;
    uint32_t count = list->size / kEntrySize;
    int64_t at;
    if (IsZeroKey(key)) {
      at = forward ? 0 : int64_t{count} - 1;
    } else {
      at = int64_t{list->referenceWalk} + (forward ? 1 : -1);
    }
    if (at < 0 || at >= count) return nullptr;
    if (ReadValueBytes(list, key, static_cast<uint32_t>(at * kEntrySize), 4) != 4)
      FailIn(v->container, kErrReferenceListRead);
    list->referenceWalk = static_cast<uint32_t>(at);
    return key;
  });
}

}  // namespace

SCX_EXPORT uint8_t* CMGetNextReference(CMValue value, CMReference currReferenceData) {
  return WalkReferences(value, currReferenceData, true);
}

SCX_EXPORT uint8_t* CMGetPrevReference(CMValue value, CMReference currReferenceData) {
  return WalkReferences(value, currReferenceData, false);
}
