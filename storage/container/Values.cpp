// Container values: their segments in the file or in the TOC, and the
// operations that read, write, insert and delete their bytes.
#include <algorithm>
#include <cstring>

#include "storage/container/DynamicValues.h"
#include "storage/container/Records.h"

namespace scx::container {

namespace {

std::string NameOrID(Container* c, uint32_t id) {
  Object* o = FindObject(c, id);
  return o && o->name ? std::string(*o->name) : DecimalText(id);
}

// The segment holding offset, searched from the nearer end of the value.
size_t FindSegment(const Value* v, uint32_t offset, uint32_t& segmentStart) {
  const auto& segs = v->segments;
  if (offset < v->size / 2 || segs.size() < 2) {
    uint32_t start = 0;
    for (size_t i = 0; i < segs.size(); ++i) {
      if (offset < start + segs[i].length) {
        segmentStart = start;
        return i;
      }
      start += segs[i].length;
    }
    segmentStart = start;
    return segs.size();
  }
  uint32_t end = v->size;
  for (size_t i = segs.size(); i-- > 0;) {
    uint32_t start = end - segs[i].length;
    if (offset >= start && offset < end) {
      segmentStart = start;
      return i;
    }
    end = start;
  }
  segmentStart = v->size;
  return segs.size();
}

Segment FileSegment(Container* c, uint64_t offset, uint32_t length) {
  Segment s;
  s.offset = static_cast<uint32_t>(offset);
  s.length = length;
  s.container = c;
  return s;
}

void FreeRangeOf(Container* c, const Segment& s, uint32_t from, uint32_t length) {
  if (!length || s.IsImmediate() || s.container != c || !c->Writable()) return;
  if (s.flags & kSegGlobalName) return;
  FreeFileRange(c, s.offset + from, length);
}

// Writes n new bytes: into free ranges first when the container reuses free
// space, the rest at the end of its data. piece(offset, length) hears of
// each piece in order.
template <class F>
void PlaceBytes(Container* c, const uint8_t* data, uint32_t n, FreeSpace::Need need, F&& piece) {
  uint32_t done = 0;
  if (c->useFlags & kModeUpdateInPlace) {
    uint32_t offset = 0, length = 0;
    while (done < n && c->freeSpace.Allocate(n - done, need, offset, length)) {
      StreamWriteAt(c, offset, data + done, length, kErrDataWrite);
      piece(offset, length);
      done += length;
    }
  }
  if (done < n) {
    uint64_t at = StreamAppend(c, data + done, n - done);
    piece(at, n - done);
  }
}

Segment PlacedSegment(Container* c, const uint8_t* data, uint32_t n) {
  Segment s;
  PlaceBytes(c, data, n, FreeSpace::Need::kAll,
             [&](uint64_t offset, uint32_t length) { s = FileSegment(c, offset, length); });
  return s;
}

// Moves immediate bytes into the file so that the value's segments can be
// split and joined freely; immediates stay only in one-segment values.
void MoveImmediatesToFile(Value* v) {
  if (v->segments.size() < 2) return;
  Container* c = v->container;
  for (Segment& s : v->segments) {
    if (s.IsImmediate()) s = PlacedSegment(c, s.immediate, s.length);
  }
}

void AppendBytes(Value* v, const uint8_t* data, uint32_t n) {
  Container* c = v->container;
  if (uint64_t{v->size} + n > UINT32_MAX) FailIn(c, kErrDataWrite);
  if (v->segments.empty()) {
    Segment s;
    s.container = c;
    if (n <= 4) {
      s.flags = kSegImmediate;
      std::memcpy(s.immediate, data, n);
      s.length = n;
      v->segments.push_back(s);
      v->size += n;
      return;
    }
  }
  if (!v->segments.empty() && v->segments.back().IsImmediate()) {
    Segment& last = v->segments.back();
    if (last.length + n <= 4) {
      std::memcpy(last.immediate + last.length, data, n);
      last.length += n;
      v->size += n;
      return;
    }
    last = PlacedSegment(c, last.immediate, last.length);
  }
  if (!v->segments.empty()) {
    Segment& tail = v->segments.back();
    if (tail.container == c && !(tail.flags & kSegGlobalName) && tail.length &&
        uint64_t{tail.offset} + tail.length == c->logicalEnd) {
      StreamAppend(c, data, n);
      tail.length += n;
      v->size += n;
      return;
    }
  }
  PlaceBytes(c, data, n, FreeSpace::Need::kSome, [&](uint64_t offset, uint32_t length) {
    Segment* tail = v->segments.empty() ? nullptr : &v->segments.back();
    if (tail && !tail->IsImmediate() && !(tail->flags & kSegGlobalName) && tail->container == c && tail->length &&
        uint64_t{tail->offset} + tail->length == offset) {
      tail->length += length;
    } else {
      v->segments.push_back(FileSegment(c, offset, length));
    }
    v->size += length;
  });
}

}  // namespace

void FreeFileRange(Container* c, uint32_t offset, uint32_t length) {
  // Bytes that were in the file at opening may still be what its last TOC
  // describes: they are reused only once a new TOC is written.
  if (offset < c->sizeAtOpen) {
    c->freeSpace.AddPending(offset, length);
  } else {
    c->freeSpace.Add(offset, length);
  }
}

const char* PropertyNameOf(Container* c, uint32_t propertyID) {
  Object* o = FindObject(c, propertyID);
  return o && o->name ? o->name->c_str() : "";
}

Value* FindValue(Object* o, uint32_t propertyID, uint32_t typeID) {
  PropertyEntry* e = FindEntry(o, propertyID);
  if (!e) return nullptr;
  for (Value* v : e->values)
    if (v->typeID == typeID) return v;
  return nullptr;
}

Value* MakeValue(Container* c, Object* o, uint32_t propertyID, uint32_t typeID, uint32_t generation) {
  if (FindValue(o, propertyID, typeID)) FailIn(c, kErrDuplicateType, {NameOrID(c, typeID)});
  PropertyEntry* e = FindEntry(o, propertyID);
  if (!e) {
    o->properties.emplace_back(propertyID, c->session, c);
    e = &o->properties.back();
  }
  Value* v = NewRecord<Value>(c->session, c, kErrNoValueMemory, c, o, propertyID, typeID, generation);
  try {
    e->values.push_back(v);
  } catch (...) {
    FreeValueRecord(c->session, v);
    if (e->values.empty()) o->properties.erase(o->properties.begin() + (e - o->properties.data()));
    throw;
  }
  return v;
}

void FreeValueRecord(Session* s, Value* v) {
  if (v->outermost) FreeLayers(s, v);
  v->self = nullptr;
  DeleteRecord(s, v);
}

uint32_t ReadValueBytes(Value* v, void* buffer, uint32_t offset, uint32_t n) {
  if (offset >= v->size || !n) return 0;
  n = std::min(n, v->size - offset);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t start = 0;
  size_t i = FindSegment(v, offset, start);
  uint32_t done = 0;
  for (; i < v->segments.size() && done < n; ++i) {
    const Segment& s = v->segments[i];
    uint32_t within = offset + done - start;
    uint32_t k = std::min(n - done, s.length - within);
    if (s.IsImmediate()) {
      std::memcpy(out + done, s.immediate + within, k);
    } else if (s.flags & kSegGlobalName) {
      const SString* name = v->object->name;
      for (uint32_t j = 0; j < k; ++j) {
        uint32_t at = within + j;
        out[done + j] = name && at < name->size() ? static_cast<uint8_t>((*name)[at]) : 0;
      }
    } else {
      uint32_t got = StreamRead(s.container, uint64_t{s.offset} + within, out + done, k);
      done += got;
      if (got < k) break;
      start += s.length;
      continue;
    }
    done += k;
    start += s.length;
  }
  return done;
}

void WriteValueBytes(Value* v, const void* buffer, uint32_t offset, uint32_t n) {
  if (!n) return;
  Container* c = v->container;
  const uint8_t* data = static_cast<const uint8_t*>(buffer);
  if (v->size == 0) v->segments.clear();
  uint32_t done = 0;
  if (offset < v->size) {
    uint32_t start = 0;
    size_t i = FindSegment(v, offset, start);
    for (; i < v->segments.size() && done < n; ++i) {
      Segment& s = v->segments[i];
      uint32_t within = offset + done - start;
      uint32_t k = std::min(n - done, s.length - within);
      if (s.IsImmediate()) {
        std::memcpy(s.immediate + within, data + done, k);
      } else {
        StreamWriteAt(c, uint64_t{s.offset} + within, data + done, k, kErrDataWrite);
      }
      done += k;
      start += s.length;
    }
  }
  if (done < n) AppendBytes(v, data + done, n - done);
}

void InsertValueBytes(Value* v, const void* buffer, uint32_t offset, uint32_t n) {
  if (!n) return;
  if (offset >= v->size) {
    WriteValueBytes(v, buffer, offset, n);
    return;
  }
  Container* c = v->container;
  if (uint64_t{v->size} + n > UINT32_MAX) FailIn(c, kErrDataWrite);
  MoveImmediatesToFile(v);
  if (v->segments.size() == 1 && v->segments[0].IsImmediate()) {
    Segment& s = v->segments[0];
    if (s.length + n <= 4) {
      std::memmove(s.immediate + offset + n, s.immediate + offset, s.length - offset);
      std::memcpy(s.immediate + offset, buffer, n);
      s.length += n;
      v->size += n;
      return;
    }
    s = PlacedSegment(c, s.immediate, s.length);
  }
  uint32_t start = 0;
  size_t i = FindSegment(v, offset, start);
  Segment inserted = PlacedSegment(c, static_cast<const uint8_t*>(buffer), n);
  if (offset > start) {
    Segment front = v->segments[i];
    Segment back = front;
    front.length = offset - start;
    back.offset += front.length;
    back.length -= front.length;
    v->segments[i] = front;
    v->segments.insert(v->segments.begin() + i + 1, back);
    ++i;
  }
  v->segments.insert(v->segments.begin() + i, inserted);
  v->size += n;
}

void DeleteValueBytes(Value* v, uint32_t offset, uint32_t n) {
  if (offset >= v->size || !n) return;
  n = std::min(n, v->size - offset);
  Container* c = v->container;
  MoveImmediatesToFile(v);
  if (v->segments.size() == 1 && v->segments[0].IsImmediate()) {
    Segment& s = v->segments[0];
    std::memmove(s.immediate + offset, s.immediate + offset + n, s.length - offset - n);
    s.length -= n;
    v->size -= n;
    return;
  }
  SVector<Segment> kept(SessionAllocator<Segment>(c->session, c, kErrNoValueMemory));
  kept.reserve(v->segments.size() + 1);
  uint32_t start = 0;
  const uint64_t cutEnd = uint64_t{offset} + n;
  for (const Segment& s : v->segments) {
    uint64_t end = uint64_t{start} + s.length;
    if (end <= offset || start >= cutEnd) {
      kept.push_back(s);
    } else {
      uint32_t from = offset > start ? offset - start : 0;
      uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(cutEnd, end) - start);
      FreeRangeOf(c, s, from, to - from);
      if (from > 0) {
        Segment front = s;
        front.length = from;
        kept.push_back(front);
      }
      if (to < s.length) {
        Segment back = s;
        back.offset += to;
        back.length -= to;
        kept.push_back(back);
      }
    }
    start = static_cast<uint32_t>(end);
  }
  if (kept.empty()) {
    Segment empty;
    empty.flags = kSegImmediate;
    empty.container = c;
    kept.push_back(empty);
  }
  v->segments.swap(kept);
  v->size -= n;
}

void SetImmediateNumber(Value* v, uint32_t number) {
  Segment s;
  s.flags = kSegImmediate;
  s.length = 4;
  s.container = v->container;
  std::memcpy(s.immediate, &number, 4);  // type 19 immediates are kept as numbers
  v->segments.clear();
  v->segments.push_back(s);
  v->size = 4;
}

bool ReadNumberValue(Value* v, uint32_t& number) {
  if (v->size != 4) return false;
  uint8_t bytes[4];
  if (ReadValueBytes(v, bytes, 0, 4) != 4) return false;
  if (v->typeID == kTocType && v->segments.size() == 1 && v->segments[0].IsImmediate()) {
    std::memcpy(&number, bytes, 4);
  } else {
    number = ExtractNumber(v->container, bytes);
  }
  return true;
}

void SetSingleSegment(Value* v, uint32_t offset, uint32_t length) {
  v->segments.clear();
  v->segments.push_back(FileSegment(v->container, offset, length));
  v->size = length;
}

void FreeSegmentSpace(Container* c, const Segment& s) {
  if (!c->Writable() || s.IsImmediate() || s.container != c || !s.length) return;
  if (s.flags & kSegGlobalName) {
    if (s.offset != kNameNotWritten) c->freeSpace.AddPending(s.offset, s.length);
    return;
  }
  FreeFileRange(c, s.offset, s.length);
}

void RemoveValue(Value* v) {
  Container* c = v->container;
  Object* o = v->object;
  for (const Segment& s : v->segments) FreeSegmentSpace(c, s);
  if (v->referencesID) DeleteReferencesObject(c, v);
  PropertyEntry* e = FindEntry(o, v->propertyID);
  if (e) {
    std::erase(e->values, v);
    if (e->values.empty()) o->properties.erase(o->properties.begin() + (e - o->properties.data()));
  }
  FreeValueRecord(c->session, v);
}

}  // namespace scx::container

using namespace scx::container;

namespace {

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
  if (base->outermost != v) FailIn(v->container, 86, {function});
  return base;
}

CMValue AdjacentValue(CMObject object, CMProperty property, CMValue currValue, bool forward) {
  return RunCall<CMValue>(nullptr, [&]() -> CMValue {
    ValueTarget t = CheckTarget(object, property, nullptr);
    PropertyEntry* e = FindEntry(t.object, t.property->id);
    if (!e || e->values.empty()) return nullptr;
    if (!currValue) return ToHandle(InUse(forward ? e->values.front() : e->values.back()));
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
    if (!t.type) throw CallAbort{};
    Container* c = t.object->container;
    Value* v = MakeValue(c, t.object, t.property->id, t.type->id, c->generation);
    v->useCount = 1;
    va_list args;
    va_copy(args, dataInitParams);
    try {
      Value* top = MakeDynamicLayers(v, &args);
      va_end(args);
      return ToHandle(top);
    } catch (...) {
      va_end(args);
      RemoveValue(v);
      throw;
    }
  });
}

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
    if (!t.type) return static_cast<CMCount>(e->values.size());
    return FindValue(t.object, t.property->id, t.type->id) ? 1 : 0;
  });
}

SCX_EXPORT CMSize CMGetValueSize(CMValue value) {
  return RunCall<CMSize>(0, [&]() -> CMSize {
    Value* v = CheckValue(value);
    CMSize size = 0;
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
    if (offset > v->size) FailIn(v->container, kErrOffsetPastEnd, {DecimalText(offset)});
    if (buffer) WriteValueBytes(v, buffer, offset, size);
  });
}

SCX_EXPORT void CMInsertValueData(CMValue value, CMPtr buffer, CMCount offset, CMSize size) {
  RunCall([&] {
    Value* v = CheckValue(value);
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
  RunCall([&] {
    Value* v = BaseOf(CheckValue(value));
    Container* c = v->container;
    if (!(c->useFlags & kModeConverting)) FailIn(c, kErrNotConverting);
    if (!v->segments.empty() && v->segments.back().IsImmediate()) FailIn(c, kErrDefineImmediate);
    if (!size) return;
    if (uint64_t{v->size} + size > UINT32_MAX) FailIn(c, kErrDataWrite);
    if (!v->segments.empty()) {
      Segment& last = v->segments.back();
      if (last.container == c && !(last.flags & kSegGlobalName) && uint64_t{last.offset} + last.length == offset) {
        last.length += size;
        v->size += size;
        return;
      }
    }
    v->segments.push_back(FileSegment(c, offset, size));
    v->size += size;
  });
}

SCX_EXPORT void CMMoveValue(CMValue value, CMObject object, CMProperty property) {
  RunCall([&] {
    Value* v = CheckValue(value);
    ValueTarget t = CheckTarget(object, property, nullptr);
    Container* c = v->container;
    if (!c->Writable()) FailIn(c, kErrMoveNotWritable);
    v = OutermostOrBase(v, "CMMoveValue");
    CheckSameContainer(c, t.object->container);
    if (v->object == t.object && v->propertyID == t.property->id) return;
    if (FindValue(t.object, t.property->id, v->typeID)) FailIn(c, kErrDuplicateType, {NameOrID(c, v->typeID)});
    PropertyEntry* to = FindEntry(t.object, t.property->id);
    if (!to) {
      t.object->properties.emplace_back(t.property->id, c->session, c);
      to = &t.object->properties.back();
    }
    to->values.push_back(v);
    Object* from = v->object;
    PropertyEntry* entry = FindEntry(from, v->propertyID);
    std::erase(entry->values, v);
    if (entry->values.empty()) from->properties.erase(from->properties.begin() + (entry - from->properties.data()));
    v->object = t.object;
    v->propertyID = t.property->id;
    for (Value* l = v->outermost; l && l->layer; l = l->layer->base) l->object = t.object;
    if (v->outermost) {
      t.object->flags |= kObjDynamicInUse;
      bool stillDynamic = false;
      for (const PropertyEntry& e : from->properties)
        for (const Value* other : e.values) stillDynamic |= other->outermost != nullptr;
      if (!stillDynamic) from->flags &= ~kObjDynamicInUse;
    }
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
    if (container) *container = ToHandle(c);
    if (object) *object = ToHandle(v->object);
    if (property) *property = ToHandle(FindObject(c, v->propertyID));
    if (type) *type = ToHandle(FindObject(c, v->typeID));
    if (generation) *generation = v->generation;
  });
}

SCX_EXPORT void CMSetValueType(CMValue value, CMType type) {
  RunCall([&] {
    Value* v = CheckValue(value);
    if (OfferToLayers<SetValueTypeHandler>(v, kOpSetValueType, [&](auto h, CMValue l) { h(l, type); })) return;
    Object* t = CheckObject(type, Kind::kType);
    Container* c = v->container;
    CheckSameContainer(c, t->container);
    if (v->typeID == t->id) return;
    if (FindValue(v->object, v->propertyID, t->id)) FailIn(c, kErrDuplicateType, {NameOrID(c, t->id)});
    v->typeID = t->id;
  });
}

SCX_EXPORT void CMSetValueGeneration(CMValue value, CMGeneration generation) {
  RunCall([&] {
    Value* v = CheckValue(value);
    if (OfferToLayers<SetValueGenerationHandler>(v, kOpSetValueGeneration,
                                                 [&](auto h, CMValue l) { h(l, generation); }))
      return;
    if (generation == 0) FailIn(v->container, kErrGenerationZero, {"0", "CMSetValueGeneration"});
    v->generation = generation;
  });
}

SCX_EXPORT CMContainer CMGetValueContainer(CMValue value) {
  return RunCall<CMContainer>(nullptr, [&] { return ToHandle(CheckValue(value)->container); });
}

SCX_EXPORT CMRefCon CMGetValueRefCon(CMValue value) {
  return RunCall<CMRefCon>(nullptr, [&] { return CheckValue(value)->refCon; });
}

SCX_EXPORT void CMSetValueRefCon(CMValue value, CMRefCon refCon) {
  RunCall([&] { CheckValue(value)->refCon = refCon; });
}

SCX_EXPORT void CMDeleteValue(CMValue value) {
  RunCall([&] {
    Value* v = CheckValue(value);
    Container* c = v->container;
    if (!c->Writable()) FailIn(c, kErrDeleteNotWritable, {"value"});
    Value* base = OutermostOrBase(v, "CMDeleteValue");
    if (base->flags & (kValProtected | kValGlobalName)) FailIn(c, kErrDeleteProtectedValue);
    if (v->useCount >= 2) FailIn(c, kErrValueInUse);
    if (v != base) ReleaseLayers(v);
    RemoveValue(base);
  });
}

SCX_EXPORT CMCount CMReleaseValue(CMValue value) {
  return RunCall<CMCount>(0, [&]() -> CMCount {
    Value* v = CheckValue(value);
    Container* c = v->container;
    if (c->releasingBase == v) FailIn(c, 93);
    if (v->useCount == 0) FailIn(c, kErrReleaseUnused);
    CMCount left = --v->useCount;
    if (left == 0 && v->layer && BaseOf(v)->outermost == v) ReleaseLayers(v);
    return left;
  });
}

SCX_EXPORT CMValue CMGetBaseValue(CMValue value) {
  return RunCall<CMValue>(nullptr, [&]() -> CMValue {
    Value* v = CheckValue(value);
    if (v->container->handlerNesting <= 0) FailIn(v->container, kErrNoBaseValue);
    return v->layer ? ToHandle(v->layer->base) : nullptr;
  });
}
