// The exported object functions: objects, types and properties, their
// walks, global names, base types, deletion and keeping.
#include "storage/container/Records.h"

using namespace scx::container;

namespace {

// Handles from callers are turned into records and checked here, inside RunCall, before the work
// is done in place or handed to the shared object operations. Walks follow the TOC's chains of
// objects, types and properties, or an object's own list of property entries; a null current
// handle starts at one end, and a null result ends the walk. Handles given together must belong to
// one container, because records refer to each other by IDs that mean something only there. Many
// calls that return an object raise its use count, which CMReleaseObject lowers again and which
// DeleteObject consults. Adding or removing base types and deleting need a writable container.
void CheckWritable(Container* c, CMErrorNbr code, const char* what = nullptr) {
  if (c->Writable()) return;
  // FailIn does not return, so the plain report below is reached only when there is no insert
  // text.
  if (what) FailIn(c, code, {what});
  FailIn(c, code);
}

// Null passes through uncounted, so a walk can hand over the end of a chain without testing for it
// first.
Object* Counted(Object* o) {
  if (o) ++o->useCount;
  return o;
}

// The search begins with o itself. A caller that continues a walk must therefore pass the
// neighbour of its current object, or it would get the same object again.
Object* NextWithProperty(Object* o, uint32_t property, bool forward) {
  for (; o; o = forward ? o->next : o->prev)
    if (FindEntry(o, property)) return o;
  return nullptr;
}

// Walks the property entries of one object in their stored order. An entry holds only the
// property's ID, so the current position is found by searching for that ID, and the neighbour's ID
// is then looked up in the TOC.
CMProperty AdjacentProperty(CMObject object, CMProperty currProperty, bool forward) {
  return RunCall<CMProperty>(nullptr, [&]() -> CMProperty {
    Object* o = CheckObject(object);
    Container* c = o->container;
    auto& entries = o->properties;
    if (!currProperty) {
      if (entries.empty()) return nullptr;
      // Starting the walk leaves the property's use count as it is; the later steps below raise
      // it.
      return ToHandle(FindObject(c, forward ? entries.front().propertyID : entries.back().propertyID));
    }
    Object* p = CheckObject(currProperty, Kind::kProperty);
    CheckSameContainer(c, p->container);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].propertyID != p->id) continue;
      // The ends are tested before the neighbour's index is formed, since i - 1 would wrap at 0.
      // With three entries, a forward step from i = 2 and a backward step from i = 0 both give
      // null.
      if (forward ? i + 1 >= entries.size() : i == 0) return nullptr;
      return ToHandle(Counted(FindObject(c, entries[forward ? i + 1 : i - 1].propertyID)));
    }
    // The object does not have the current property, so there is no position to go on from.
    return nullptr;
  });
}

CMObject AdjacentObject(CMContainer container, CMObject currObject, bool forward) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Container* c = CheckContainer(container);
    // An empty container has null at both ends of its chain, so the walk ends at once.
    if (!currObject) return ToHandle(Counted(forward ? c->toc->firstObject : c->toc->lastObject));
    Object* o = CheckObject(currObject);
    if (o->container != c) FailIn(c, kErrObjectOfOtherContainer, {"object", ContainerName(o->container)});
    return ToHandle(Counted(forward ? o->next : o->prev));
  });
}

// Here the current object only marks a position: it need not have the property itself. Each call
// scans on from its neighbour until an object with the property turns up.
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

// Types and properties have separate chains but share the link fields nextOfKind and prevOfKind.
// The kind given to CheckObject matters for that reason: a property passed as the current type
// would lead on through properties.
CMObject AdjacentOfKind(CMContainer container, CMObject curr, Kind kind, bool forward) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Container* c = CheckContainer(container);
    TocIndex& t = *c->toc;
    if (!curr) {
      // As in AdjacentProperty, the first step returns the record without counting a use, and only
      // the steps from a current handle count one.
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
    // A null name gives up the call without reporting an error from here. It has to be caught
    // before the conversion to a string view, which would read through the pointer.
    if (!name) throw CallAbort{};
    // The fixed ID 0 asks RegisterName to take a new ID when the name is unknown. A known name
    // gives back its existing object with one more use.
    return ToHandle(RegisterName(c, name, kind, 0));
  });
}

}  // namespace

SCX_EXPORT CMObject CMNewObject(CMContainer container) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Container* c = CheckContainer(container);
    // MakeObject only enters the record in the TOC index; without LinkObject the object could be
    // found by ID but would be missing from the walks.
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
    // An object marked undefined has a record but counts as absent for the caller. It is turned
    // away before Counted, so its use count does not change.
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

// Without a property this counts entries, not values: an object with three properties of two
// values each gives 3. With a property the answer is 1 or 0, however many values it holds.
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

// The refCon is stored in the record in memory, and no writable container is asked for.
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

// The text returned is the key in the container's table of global names, not a copy. It stays
// valid only while the object keeps its name; deleting the object erases the key.
SCX_EXPORT CMGlobalName CMGetGlobalName(CMObject object) {
  return RunCall<CMGlobalName>(nullptr, [&]() -> CMGlobalName {
    Object* o = CheckObject(object);
    // The record has room for one name only, so values flagged as names are counted to notice an
    // object that carries several. That is reported instead of returning one of them.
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
    // The base type list stores bare IDs, and an ID from another container would name a different
    // object or none.
    CheckSameContainer(t->container, b->container);
    CheckWritable(t->container, kErrNotWritable);
    return AddBaseType(t, b);
  });
}

SCX_EXPORT CMCount CMRemoveBaseType(CMType type, CMType baseType) {
  return RunCall<CMCount>(0, [&]() -> CMCount {
    Object* t = CheckObject(type, Kind::kType);
    CheckWritable(t->container, kErrNotWritable);
    // A type without a list answers 0 before the baseType handle is looked at.
    if (!FindValue(t, kBaseTypeProperty, kBaseTypeListType)) return 0;
    // A null baseType is passed on as null and removes the whole list.
    Object* b = baseType ? CheckObject(baseType, Kind::kType) : nullptr;
    if (b) CheckSameContainer(t->container, b->container);
    return RemoveBaseType(t, b);
  });
}

SCX_EXPORT void CMDeleteObject(CMObject object) {
  RunCall([&] {
    Object* o = CheckObject(object);
    CheckWritable(o->container, kErrDeleteNotWritable, "object");
    DeleteObject(o);
  });
}

// A property the object does not have is no error: DeleteProperty then returns without changing
// anything.
SCX_EXPORT void CMDeleteObjectProperty(CMObject object, CMProperty property) {
  RunCall([&] {
    Object* o = CheckObject(object);
    Container* c = o->container;
    CheckWritable(c, kErrDeleteNotWritable, "object's property");
    Object* p = CheckObject(property, Kind::kProperty);
    CheckSameContainer(c, p->container);
    DeleteProperty(o, p->id);
  });
}

// Releasing gives back one use and never deletes, even when the count reaches 0.
SCX_EXPORT void CMReleaseObject(CMObject object) {
  RunCall([&] {
    Object* o = CheckObject(object);
    // The count is unsigned, so lowering it from 0 would wrap to 4294967295 and DeleteObject would
    // then refuse the object as in use.
    if (o->useCount == 0) FailIn(o->container, kErrReleaseUnusedObject);
    --o->useCount;
  });
}

SCX_EXPORT void CMKeepObject(CMObject object) {
  RunCall([&] { KeepObject(CheckObject(object)); });
}
