// Container objects, types and properties.
#include <algorithm>
#include <cstring>

#include "storage/container/Records.h"

namespace scx::container {

Object* FindObject(Container* c, uint32_t id) { return c->toc->Find(id); }

Object* MakeObject(Container* c, uint32_t id, uint16_t kind) {
  Object* o = NewRecord<Object>(c->session, c, kErrNoObjectMemory, c, id, kind);
  // The format's own objects can never be deleted.
  if (id < kFirstClientID) o->flags |= kObjProtected;
  try {
    c->toc->Insert(id, o);
  } catch (...) {
    DeleteRecord(c->session, o);
    throw;
  }
  return o;
}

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
  o->next = o->prev = o->nextOfKind = o->prevOfKind = nullptr;
  o->flags &= ~kObjLinked;
}

PropertyEntry* FindEntry(Object* o, uint32_t propertyID) {
  for (PropertyEntry& e : o->properties)
    if (e.propertyID == propertyID) return &e;
  return nullptr;
}

uint32_t NewObjectID(Container* c) {
  uint32_t id = c->nextID;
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
    return !used;
  });
  return used;
}

const char* KindText(const Object* o) { return o->IsType() ? "type" : o->IsProperty() ? "property" : "object"; }

}  // namespace

void SetObjectName(Container* c, Object* o, std::string_view name) {
  if (!o->properties.empty()) FailIn(c, kErrNameHoldsOtherValues, {DecimalText(o->id), name});
  auto [it, inserted] =
      c->globalNames.emplace(SString(name, SessionAllocator<char>(c->session, c, kErrNoNameMemory)), o);
  if (!inserted) FailIn(c, kErrDuplicateName, {name});
  o->name = &it->first;
  try {
    uint32_t property = o->IsType() ? kTypeNameProperty : kPropertyNameProperty;
    Value* v = MakeValue(c, o, property, kGlobalNameType, c->generation);
    Segment s;
    s.flags = kSegGlobalName;
    s.offset = kNameNotWritten;
    s.length = static_cast<uint32_t>(name.size() + 1);
    s.container = c;
    v->segments.push_back(s);
    v->size = s.length;
    v->flags |= kValGlobalName | kValComplete;
    if (o->id < kFirstClientID) v->flags |= kValProtected;
  } catch (...) {
    o->name = nullptr;
    c->globalNames.erase(it);
    throw;
  }
}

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
    UnlinkObject(c, o);
    o->flags |= kind;
    LinkObject(c, o);
  }
  if (!o->name) SetObjectName(c, o, name);
  if (!fixedID) o->useCount = 1;
  return o;
}

void FreeObjectRecord(Session* s, Object* o) {
  for (PropertyEntry& e : o->properties)
    for (Value* v : e.values) FreeValueRecord(s, v);
  DeleteRecord(s, o);
}

void DeleteObjectRecord(Container* c, Object* o) {
  while (!o->properties.empty()) {
    PropertyEntry& e = o->properties.back();
    if (e.values.empty()) {
      o->properties.pop_back();
      continue;
    }
    RemoveValue(e.values.back());
  }
  if (o->name) {
    auto it = c->globalNames.find(std::string_view(*o->name));
    if (it != c->globalNames.end() && it->second == o) c->globalNames.erase(it);
    o->name = nullptr;
  }
  UnlinkObject(c, o);
  c->toc->Clear(o->id);
  o->flags |= kObjDeleted;
  // The record stays until the container is freed, so that a stale handle
  // still reads as a deleted object; without room to keep it, it goes now.
  try {
    c->deletedObjects.push_back(o);
  } catch (const CallAbort&) { FreeObjectRecord(c->session, o); }
}

void CollectUnkeptObjects(Container* c) {
  c->keepPending = false;
  c->toc->Walk(kFirstCollectedID, UINT32_MAX, [&](Object* o) {
    bool keep = (o->flags & (kObjProtected | kObjDeleted | kObjDynamicInUse)) ||
                FindEntry(o, kReferenceListProperty) != nullptr;
    if (!keep) DeleteObjectRecord(c, o);
    return true;
  });
}

}  // namespace scx::container

using namespace scx::container;

namespace {

void CheckWritable(Container* c, CMErrorNbr code, const char* what = nullptr) {
  if (c->Writable()) return;
  if (what) FailIn(c, code, {what});
  FailIn(c, code);
}

Object* Counted(Object* o) {
  if (o) ++o->useCount;
  return o;
}

Object* NextWithProperty(Object* o, uint32_t property, bool forward) {
  for (; o; o = forward ? o->next : o->prev)
    if (FindEntry(o, property)) return o;
  return nullptr;
}

CMProperty AdjacentProperty(CMObject object, CMProperty currProperty, bool forward) {
  return RunCall<CMProperty>(nullptr, [&]() -> CMProperty {
    Object* o = CheckObject(object);
    Container* c = o->container;
    auto& entries = o->properties;
    if (!currProperty) {
      if (entries.empty()) return nullptr;
      return ToHandle(FindObject(c, forward ? entries.front().propertyID : entries.back().propertyID));
    }
    Object* p = CheckObject(currProperty, Kind::kProperty);
    CheckSameContainer(c, p->container);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].propertyID != p->id) continue;
      if (forward ? i + 1 >= entries.size() : i == 0) return nullptr;
      return ToHandle(Counted(FindObject(c, entries[forward ? i + 1 : i - 1].propertyID)));
    }
    return nullptr;
  });
}

CMObject AdjacentObject(CMContainer container, CMObject currObject, bool forward) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Container* c = CheckContainer(container);
    if (!currObject) return ToHandle(Counted(forward ? c->toc->firstObject : c->toc->lastObject));
    Object* o = CheckObject(currObject);
    if (o->container != c) FailIn(c, kErrObjectOfOtherContainer, {"object", ContainerName(o->container)});
    return ToHandle(Counted(forward ? o->next : o->prev));
  });
}

CMObject AdjacentObjectWithProperty(CMContainer container, CMObject currObject, CMProperty property, bool forward) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Container* c = CheckContainer(container);
    Object* p = CheckObject(property, Kind::kProperty);
    CheckSameContainer(c, p->container);
    Object* start = forward ? c->toc->firstObject : c->toc->lastObject;
    if (currObject) {
      Object* o = CheckObject(currObject);
      if (o->container != c) FailIn(c, kErrObjectOfOtherContainer, {"object", ContainerName(o->container)});
      start = forward ? o->next : o->prev;
    }
    return ToHandle(Counted(NextWithProperty(start, p->id, forward)));
  });
}

CMObject AdjacentOfKind(CMContainer container, CMObject curr, Kind kind, bool forward) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Container* c = CheckContainer(container);
    TocIndex& t = *c->toc;
    if (!curr) {
      if (kind == Kind::kType) return ToHandle(forward ? t.firstType : t.lastType);
      return ToHandle(forward ? t.firstProperty : t.lastProperty);
    }
    Object* o = CheckObject(curr, kind);
    CheckSameContainer(c, o->container);
    return ToHandle(Counted(forward ? o->nextOfKind : o->prevOfKind));
  });
}

CMObject Register(CMContainer container, CMGlobalName name, uint16_t kind) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Container* c = CheckContainer(container);
    if (!name) throw CallAbort{};
    return ToHandle(RegisterName(c, name, kind, 0));
  });
}

}  // namespace

SCX_EXPORT CMObject CMNewObject(CMContainer container) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Container* c = CheckContainer(container);
    Object* o = MakeObject(c, NewObjectID(c), kObjPlain);
    LinkObject(c, o);
    o->useCount = 1;
    return ToHandle(o);
  });
}

SCX_EXPORT CMObject CMGetObject(CMContainer container, CMObjectID objectID) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Container* c = CheckContainer(container);
    Object* o = FindObject(c, objectID);
    if (o && (o->flags & kObjUndefined)) return nullptr;
    return ToHandle(Counted(o));
  });
}

SCX_EXPORT CMObjectID CMGetObjectID(CMObject object) {
  return RunCall<CMObjectID>(0, [&] { return CheckObject(object)->id; });
}

SCX_EXPORT CMContainer CMGetObjectContainer(CMObject object) {
  return RunCall<CMContainer>(nullptr, [&] { return ToHandle(CheckObject(object)->container); });
}

SCX_EXPORT CMObject CMGetNextObject(CMContainer container, CMObject currObject) {
  return AdjacentObject(container, currObject, true);
}

SCX_EXPORT CMObject CMGetPrevObject(CMContainer container, CMObject currObject) {
  return AdjacentObject(container, currObject, false);
}

SCX_EXPORT CMObject CMGetNextObjectWithProperty(CMContainer container, CMObject currObject, CMProperty property) {
  return AdjacentObjectWithProperty(container, currObject, property, true);
}

SCX_EXPORT CMObject CMGetPrevObjectWithProperty(CMContainer container, CMObject currObject, CMProperty property) {
  return AdjacentObjectWithProperty(container, currObject, property, false);
}

SCX_EXPORT CMProperty CMGetNextObjectProperty(CMObject object, CMProperty currProperty) {
  return AdjacentProperty(object, currProperty, true);
}

SCX_EXPORT CMProperty CMGetPrevObjectProperty(CMObject object, CMProperty currProperty) {
  return AdjacentProperty(object, currProperty, false);
}

SCX_EXPORT CMCount CMCountProperties(CMObject object, CMProperty property) {
  return RunCall<CMCount>(0, [&]() -> CMCount {
    Object* o = CheckObject(object);
    if (!property) return static_cast<CMCount>(o->properties.size());
    Object* p = CheckObject(property, Kind::kProperty);
    CheckSameContainer(o->container, p->container);
    return FindEntry(o, p->id) ? 1 : 0;
  });
}

SCX_EXPORT CMRefCon CMGetObjectRefCon(CMObject object) {
  return RunCall<CMRefCon>(nullptr, [&] { return CheckObject(object)->refCon; });
}

SCX_EXPORT void CMSetObjectRefCon(CMObject object, CMRefCon refCon) {
  RunCall([&] { CheckObject(object)->refCon = refCon; });
}

SCX_EXPORT CMType CMRegisterType(CMContainer container, CMGlobalName name) {
  return Register(container, name, kObjType);
}

SCX_EXPORT CMProperty CMRegisterProperty(CMContainer container, CMGlobalName name) {
  return Register(container, name, kObjProperty);
}

SCX_EXPORT CMBoolean CMIsType(CMObject object) {
  return RunCall<CMBoolean>(0, [&] { return CheckObject(object)->IsType() ? 1 : 0; });
}

SCX_EXPORT CMBoolean CMIsProperty(CMObject object) {
  return RunCall<CMBoolean>(0, [&] { return CheckObject(object)->IsProperty() ? 1 : 0; });
}

SCX_EXPORT CMType CMGetNextType(CMContainer container, CMType currType) {
  return AdjacentOfKind(container, currType, Kind::kType, true);
}

SCX_EXPORT CMType CMGetPrevType(CMContainer container, CMType currType) {
  return AdjacentOfKind(container, currType, Kind::kType, false);
}

SCX_EXPORT CMProperty CMGetNextProperty(CMContainer container, CMProperty currProperty) {
  return AdjacentOfKind(container, currProperty, Kind::kProperty, true);
}

SCX_EXPORT CMProperty CMGetPrevProperty(CMContainer container, CMProperty currProperty) {
  return AdjacentOfKind(container, currProperty, Kind::kProperty, false);
}

SCX_EXPORT CMGlobalName CMGetGlobalName(CMObject object) {
  return RunCall<CMGlobalName>(nullptr, [&]() -> CMGlobalName {
    Object* o = CheckObject(object);
    size_t names = 0;
    for (const PropertyEntry& e : o->properties)
      for (const Value* v : e.values) names += (v->flags & kValGlobalName) ? 1 : 0;
    if (names > 1) FailIn(o->container, kErrSeveralNames, {"CMGetGlobalName"});
    return o->name ? o->name->c_str() : nullptr;
  });
}

SCX_EXPORT CMCount CMAddBaseType(CMType type, CMType baseType) {
  return RunCall<CMCount>(0, [&]() -> CMCount {
    Object* t = CheckObject(type, Kind::kType);
    Object* b = CheckObject(baseType, Kind::kType);
    Container* c = t->container;
    CheckSameContainer(c, b->container);
    CheckWritable(c, kErrNotWritable);
    Value* list = FindValue(t, kBaseTypeProperty, kBaseTypeListType);
    if (list) {
      for (const Segment& s : list->segments)
        if (s.IsImmediate() && s.length == 4 && ExtractNumber(c, s.immediate) == b->id)
          FailIn(c, kErrAlreadyBaseType, {b->name ? b->name->c_str() : "", t->name ? t->name->c_str() : ""});
    } else {
      list = MakeValue(c, t, kBaseTypeProperty, kBaseTypeListType, c->generation);
    }
    Segment s;
    s.flags = kSegImmediate;
    s.length = 4;
    s.container = c;
    FormatNumber(c, s.immediate, b->id);
    list->segments.push_back(s);
    list->size += 4;
    return static_cast<CMCount>(list->segments.size());
  });
}

SCX_EXPORT CMCount CMRemoveBaseType(CMType type, CMType baseType) {
  return RunCall<CMCount>(0, [&]() -> CMCount {
    Object* t = CheckObject(type, Kind::kType);
    Container* c = t->container;
    CheckWritable(c, kErrNotWritable);
    Value* list = FindValue(t, kBaseTypeProperty, kBaseTypeListType);
    if (!list) return 0;
    if (baseType) {
      Object* b = CheckObject(baseType, Kind::kType);
      CheckSameContainer(c, b->container);
      std::erase_if(list->segments, [&](const Segment& s) {
        return s.IsImmediate() && s.length == 4 && ExtractNumber(c, s.immediate) == b->id;
      });
      list->size = static_cast<uint32_t>(list->segments.size() * 4);
      if (!list->segments.empty()) return static_cast<CMCount>(list->segments.size());
    }
    RemoveValue(list);
    return 0;
  });
}

SCX_EXPORT void CMDeleteObject(CMObject object) {
  RunCall([&] {
    Object* o = CheckObject(object);
    Container* c = o->container;
    CheckWritable(c, kErrDeleteNotWritable, "object");
    if (o->useCount > 1) FailIn(c, kErrObjectInUse);
    o->useCount = 0;
    if (o->flags & kObjProtected) FailIn(c, kErrDeleteStandardObject);
    if (o->flags & kObjDynamicInUse) FailIn(c, kErrDynamicInUse);
    if ((o->IsType() || o->IsProperty()) && UsedByAValue(c, o->id)) FailIn(c, kErrObjectInUse);
    DeleteObjectRecord(c, o);
  });
}

SCX_EXPORT void CMDeleteObjectProperty(CMObject object, CMProperty property) {
  RunCall([&] {
    Object* o = CheckObject(object);
    Container* c = o->container;
    CheckWritable(c, kErrDeleteNotWritable, "object's property");
    Object* p = CheckObject(property, Kind::kProperty);
    CheckSameContainer(c, p->container);
    PropertyEntry* e = FindEntry(o, p->id);
    if (!e) return;
    // A global name is protected too: without it the next TOC could not be written.
    for (const Value* v : e->values)
      if (v->flags & (kValProtected | kValGlobalName)) FailIn(c, kErrDeleteProtectedProperty);
    // Removing the last value removes the entry too.
    while (PropertyEntry* left = FindEntry(o, p->id)) {
      if (left->values.empty()) {
        o->properties.erase(o->properties.begin() + (left - o->properties.data()));
        break;
      }
      RemoveValue(left->values.back());
    }
  });
}

SCX_EXPORT void CMReleaseObject(CMObject object) {
  RunCall([&] {
    Object* o = CheckObject(object);
    if (o->useCount == 0) FailIn(o->container, kErrReleaseUnusedObject);
    --o->useCount;
  });
}

SCX_EXPORT void CMKeepObject(CMObject object) {
  RunCall([&] { KeepObject(CheckObject(object)); });
}
