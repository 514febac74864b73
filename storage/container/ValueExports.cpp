// The exported value functions: making, finding, reading, writing and
// deleting values, their information, and dynamic-value dispatch.
#include <algorithm>

#include "storage/container/DynamicValues.h"
#include "storage/container/Records.h"

using namespace scx::container;

namespace {

// The test made before a value's own bytes are changed. The exported functions call it after the
// dynamic layers have declined, so v is the base value here.
void CheckChangeable(Value* v) {
  Container* c = v->container;
  if (!c->Writable()) FailIn(c, kErrNotWritable);
  if (v->flags & kValProtected) FailIn(c, kErrProtectedValue);
  if (v->flags & kValGlobalName) FailIn(c, kErrWriteGlobalName);
}

struct ValueTarget {
  Object* object;
  Object* property;
  Object* type;
};

// Turns the three handles into objects and insists that they share one container. The type may be
// null, which gives a null type in the result; callers that cannot do without one check for it
// themselves.
ValueTarget CheckTarget(CMObject object, CMProperty property, CMType type) {
  Object* o = CheckObject(object);
  Object* p = CheckObject(property, Kind::kProperty);
  Object* t = type ? CheckObject(type, Kind::kType) : nullptr;
  Container* c = o->container;
  if (p->container != c || (t && t->container != c)) {
    if (!t) FailIn(c, kErrMixedContainers, {ContainerName(c), ContainerName(p->container)});
    FailIn(c, kErrMixedContainers3, {ContainerName(c), ContainerName(p->container), ContainerName(t->container)});
  }
  return {o, p, t};
}

// A value as a client receives it: its outermost dynamic layer, made on
// first use, or the value itself; either counts a use.
Value* InUse(Value* v) {
  if (!v) return nullptr;
  if (v->outermost) {
    ++v->outermost->useCount;
    return v->outermost;
  }
  Value* top = MakeDynamicLayers(v, nullptr);
  ++v->useCount;
  return top;
}

// Offers a call to the value's dynamic layers. True when a layer's handler
// took it; otherwise v becomes the base value, which does the work.
template <class Handler, class Call>
bool OfferToLayers(Value*& v, DynamicOperation op, Call&& call) {
  if (!v->layer) return false;
  Value* provider = nullptr;
  if (CMHandlerAddr h = DynamicHandler(v, op, provider)) {
    // Stays in scope for the length of the handler call, so the operation is marked as running
    // until the handler returns or throws.
    DynamicCall running(v, op);
    call(reinterpret_cast<Handler>(h), ToHandle(provider));
    return true;
  }
  v = BaseOf(v);
  return false;
}

// A layer that is not the outermost may not stand for its value.
Value* OutermostOrBase(Value* v, const char* function) {
  if (!v->layer) return v;
  Value* base = BaseOf(v);
  if (base->outermost != v) FailIn(v->container, kErrNotOutermostLayer, {function});
  return base;
}

// Steps through the values of one property in their stored order. A null currValue starts at the
// first or last value, and null comes back when there is no further one or currValue is not in
// this property.
CMValue AdjacentValue(CMObject object, CMProperty property, CMValue currValue, bool forward) {
  return RunCall<CMValue>(nullptr, [&]() -> CMValue {
    ValueTarget t = CheckTarget(object, property, nullptr);
    PropertyEntry* e = FindEntry(t.object, t.property->id);
    if (!e || e->values.empty()) return nullptr;
    if (!currValue) return ToHandle(InUse(forward ? e->values.front() : e->values.back()));
    // The list holds base values, so a dynamic layer received from an earlier step is traced back
    // to its base before the search.
    Value* v = BaseOf(CheckValue(currValue));
    auto it = std::find(e->values.begin(), e->values.end(), v);
    if (it == e->values.end()) return nullptr;
    if (forward) return ++it == e->values.end() ? nullptr : ToHandle(InUse(*it));
    return it == e->values.begin() ? nullptr : ToHandle(InUse(*--it));
  });
}

using GetValueSizeHandler = CMSize (*)(CMValue);
using ReadValueDataHandler = CMSize (*)(CMValue, CMPtr, CMCount, CMSize);
using WriteValueDataHandler = void (*)(CMValue, CMPtr, CMCount, CMSize);
using DeleteValueDataHandler = void (*)(CMValue, CMCount, CMSize);
using GetValueInfoHandler = void (*)(CMValue, CMContainer*, CMObject*, CMProperty*, CMType*, CMGeneration*);
using SetValueTypeHandler = void (*)(CMValue, CMType);
using SetValueGenerationHandler = void (*)(CMValue, CMGeneration);

}  // namespace

SCX_EXPORT CMValue CMVNewValue(CMObject object, CMProperty property, CMType type, va_list dataInitParams) {
  return RunCall<CMValue>(nullptr, [&]() -> CMValue {
    ValueTarget t = CheckTarget(object, property, type);
    // CheckTarget lets a null type through, but a value cannot be made without one.
    if (!t.type) throw CallAbort{};
    Container* c = t.object->container;
    Value* v = MakeValue(c, t.object, t.property->id, t.type->id, c->generation);
    v->useCount = 1;
    va_list args;
    // The layers read from a copy, so the caller's list stays usable and remains the caller's to
    // end. The copy is ended on both ways out.
    va_copy(args, dataInitParams);
    try {
      Value* top = MakeDynamicLayers(v, &args);
      va_end(args);
      return ToHandle(top);
    } catch (...) {
      va_end(args);
      // If the layers cannot be made, the new value is removed again, so a failed call leaves no
      // half-made value in the object.
      RemoveValue(v);
      throw;
    }
  });
}

// Collects its arguments into a list for CMVNewValue. The catch is there so that the list is also
// ended when an exception passes through.
SCX_EXPORT CMValue CMNewValue(CMObject object, CMProperty property, CMType type, ...) {
  va_list list;
  va_start(list, type);
  CMValue result = nullptr;
  try {
    result = CMVNewValue(object, property, type, list);
  } catch (...) {
    va_end(list);
    throw;
  }
  va_end(list);
  return result;
}

SCX_EXPORT CMValue CMUseValue(CMObject object, CMProperty property, CMType type) {
  return RunCall<CMValue>(nullptr, [&]() -> CMValue {
    ValueTarget t = CheckTarget(object, property, type);
    if (!t.type) throw CallAbort{};
    // When the object has no such value, the null result of FindValue goes straight through InUse
    // and no use is counted.
    return ToHandle(InUse(FindValue(t.object, t.property->id, t.type->id)));
  });
}

SCX_EXPORT CMValue CMGetNextValue(CMObject object, CMProperty property, CMValue currValue) {
  return AdjacentValue(object, property, currValue, true);
}

SCX_EXPORT CMValue CMGetPrevValue(CMObject object, CMProperty property, CMValue currValue) {
  return AdjacentValue(object, property, currValue, false);
}

SCX_EXPORT CMCount CMCountValues(CMObject object, CMProperty property, CMType type) {
  return RunCall<CMCount>(0, [&]() -> CMCount {
    ValueTarget t = CheckTarget(object, property, type);
    PropertyEntry* e = FindEntry(t.object, t.property->id);
    if (!e) return 0;
    // Without a type, the values of the property are counted. With one, the answer is just 1 or 0:
    // a property with three values gives 3, or 1 for a type it holds.
    if (!t.type) return static_cast<CMCount>(e->values.size());
    return FindValue(t.object, t.property->id, t.type->id) ? 1 : 0;
  });
}

SCX_EXPORT CMSize CMGetValueSize(CMValue value) {
  return RunCall<CMSize>(0, [&]() -> CMSize {
    Value* v = CheckValue(value);
    CMSize size = 0;
    // After a false answer v is the base value, so the size returned below is that of the stored
    // data.
    if (OfferToLayers<GetValueSizeHandler>(v, kOpGetValueSize, [&](auto h, CMValue l) { size = h(l); })) return size;
    return v->size;
  });
}

SCX_EXPORT CMSize CMReadValueData(CMValue value, CMPtr buffer, CMCount offset, CMSize maxSize) {
  return RunCall<CMSize>(0, [&]() -> CMSize {
    Value* v = CheckValue(value);
    CMSize got = 0;
    if (OfferToLayers<ReadValueDataHandler>(v, kOpReadValueData,
                                            [&](auto h, CMValue l) { got = h(l, buffer, offset, maxSize); }))
      return got;
    // Checked before the segments, so asking for no bytes gives 0 even for a value without data,
    // where a real read fails. A layer's handler gets the arguments before either check.
    if (!maxSize || !buffer) return 0;
    if (v->segments.empty()) FailIn(v->container, kErrNoSegments);
    return ReadValueBytes(v, buffer, offset, maxSize);
  });
}

SCX_EXPORT void CMWriteValueData(CMValue value, CMPtr buffer, CMCount offset, CMSize size) {
  RunCall([&] {
    Value* v = CheckValue(value);
    if (OfferToLayers<WriteValueDataHandler>(v, kOpWriteValueData,
                                             [&](auto h, CMValue l) { h(l, buffer, offset, size); }))
      return;
    CheckChangeable(v);
    // Writing at the very end is allowed and extends the value: at size 100, offset 100 passes and
    // 101 fails.
    if (offset > v->size) FailIn(v->container, kErrOffsetPastEnd, {DecimalText(offset)});
    // A null buffer writes nothing, but the checks above have still been made.
    if (buffer) WriteValueBytes(v, buffer, offset, size);
  });
}

SCX_EXPORT void CMInsertValueData(CMValue value, CMPtr buffer, CMCount offset, CMSize size) {
  RunCall([&] {
    Value* v = CheckValue(value);
    // Shares the handler type of writing, as the arguments are the same; the operation code tells
    // the two apart.
    if (OfferToLayers<WriteValueDataHandler>(v, kOpInsertValueData,
                                             [&](auto h, CMValue l) { h(l, buffer, offset, size); }))
      return;
    CheckChangeable(v);
    if (offset > v->size) FailIn(v->container, kErrOffsetPastEnd, {DecimalText(offset)});
    if (buffer) InsertValueBytes(v, buffer, offset, size);
  });
}

SCX_EXPORT void CMDeleteValueData(CMValue value, CMCount offset, CMSize size) {
  RunCall([&] {
    Value* v = CheckValue(value);
    if (OfferToLayers<DeleteValueDataHandler>(v, kOpDeleteValueData, [&](auto h, CMValue l) { h(l, offset, size); }))
      return;
    CheckChangeable(v);
    DeleteValueBytes(v, offset, size);
  });
}

SCX_EXPORT void CMDefineValueData(CMValue value, CMCount offset, CMSize size) {
  // Goes straight to the base value without offering the call to the layers.
  RunCall([&] { DefineValueBytes(BaseOf(CheckValue(value)), offset, size); });
}

SCX_EXPORT void CMMoveValue(CMValue value, CMObject object, CMProperty property) {
  RunCall([&] {
    Value* v = CheckValue(value);
    ValueTarget t = CheckTarget(object, property, nullptr);
    Container* c = v->container;
    if (!c->Writable()) FailIn(c, kErrMoveNotWritable);
    // Only the outermost layer may stand for the value in a move, and it is the base value that
    // changes place.
    v = OutermostOrBase(v, "CMMoveValue");
    CheckSameContainer(c, t.object->container);
    MoveValue(v, t.object, t.property->id);
  });
}

SCX_EXPORT void CMGetValueInfo(CMValue value, CMContainer* container, CMObject* object, CMProperty* property,
                               CMType* type, CMGeneration* generation) {
  RunCall([&] {
    Value* v = CheckValue(value);
    if (OfferToLayers<GetValueInfoHandler>(
            v, kOpGetValueInfo, [&](auto h, CMValue l) { h(l, container, object, property, type, generation); }))
      return;
    Container* c = v->container;
    // Each result is optional, and a null pointer means the caller does not want it.
    if (container) *container = ToHandle(c);
    if (object) *object = ToHandle(v->object);
    // The value stores its property and type as IDs, so they are looked up to give the caller
    // handles.
    if (property) *property = ToHandle(FindObject(c, v->propertyID));
    if (type) *type = ToHandle(FindObject(c, v->typeID));
    if (generation) *generation = v->generation;
  });
}

SCX_EXPORT void CMSetValueType(CMValue value, CMType type) {
  RunCall([&] {
    Value* v = CheckValue(value);
    // The layer's handler receives the type handle as given. It is checked below only when the
    // base value does the work.
    if (OfferToLayers<SetValueTypeHandler>(v, kOpSetValueType, [&](auto h, CMValue l) { h(l, type); })) return;
    Object* t = CheckObject(type, Kind::kType);
    CheckSameContainer(v->container, t->container);
    SetValueType(v, t);
  });
}

SCX_EXPORT void CMSetValueGeneration(CMValue value, CMGeneration generation) {
  RunCall([&] {
    Value* v = CheckValue(value);
    if (OfferToLayers<SetValueGenerationHandler>(v, kOpSetValueGeneration,
                                                 [&](auto h, CMValue l) { h(l, generation); }))
      return;
    // Zero is refused for the base value, as it is when update data sets a generation.
    if (generation == 0) FailIn(v->container, kErrGenerationZero, {"0", "CMSetValueGeneration"});
    SetValueGeneration(v, generation);
  });
}

SCX_EXPORT CMContainer CMGetValueContainer(CMValue value) {
  return RunCall<CMContainer>(nullptr, [&] { return ToHandle(CheckValue(value)->container); });
}

SCX_EXPORT CMRefCon CMGetValueRefCon(CMValue value) {
  return RunCall<CMRefCon>(nullptr, [&] { return CheckValue(value)->refCon; });
}

SCX_EXPORT void CMSetValueRefCon(CMValue value, CMRefCon refCon) {
  // Stored on the very value passed in, so a dynamic layer and its base each keep their own.
  RunCall([&] { CheckValue(value)->refCon = refCon; });
}

SCX_EXPORT void CMDeleteValue(CMValue value) {
  RunCall([&] {
    Value* v = CheckValue(value);
    Container* c = v->container;
    if (!c->Writable()) FailIn(c, kErrDeleteNotWritable, {"value"});
    // The remaining tests need both values: protection is a matter of the base, while uses are
    // counted on the one the client holds.
    Value* base = OutermostOrBase(v, "CMDeleteValue");
    if (base->flags & (kValProtected | kValGlobalName | kValEmbedded)) FailIn(c, kErrDeleteProtectedValue);
    // One use is the caller's own. A second means someone else still holds the value.
    if (v->useCount >= 2) FailIn(c, kErrValueInUse);
    // The layers rest on the base value, so they are released before it is removed.
    if (v != base) ReleaseLayers(v);
    RemoveValue(base);
  });
}

SCX_EXPORT CMCount CMReleaseValue(CMValue value) {
  return RunCall<CMCount>(0, [&]() -> CMCount {
    Value* v = CheckValue(value);
    Container* c = v->container;
    if (c->releasingBase == v) FailIn(c, kErrReleaseBaseInRelease);
    // Tested before the count goes down, so it cannot drop below zero.
    if (v->useCount == 0) FailIn(c, kErrReleaseUnused);
    CMCount left = --v->useCount;
    // The last release of the outermost layer takes the layers down, while the stored value
    // remains. An inner layer reaching zero releases nothing here.
    if (left == 0 && v->layer && BaseOf(v)->outermost == v) ReleaseLayers(v);
    // The count was saved before the layers were released, so v is not read again here.
    return left;
  });
}

SCX_EXPORT CMValue CMGetBaseValue(CMValue value) {
  return RunCall<CMValue>(nullptr, [&]() -> CMValue {
    Value* v = CheckValue(value);
    // The base may be asked for only while a handler of this container is running.
    if (v->container->handlerNesting <= 0) FailIn(v->container, kErrNoBaseValue);
    // Goes down one layer, not all the way: with two layers, the outer one gives the inner one. A
    // value without a layer has nothing beneath it and gives null.
    return v->layer ? ToHandle(v->layer->base) : nullptr;
  });
}
