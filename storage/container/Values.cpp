// Container values: their segments in the file or in the TOC, and the
// operations that read, write, insert and delete their bytes.
#include <algorithm>
#include <cstring>

#include "storage/container/DynamicValues.h"
#include "storage/container/Records.h"

namespace scx::container {

namespace {

// Used to name a type in duplicate-type errors. An object that cannot be found or has no name is
// shown by its decimal ID, so the message still identifies it.
std::string NameOrID(Container* c, uint32_t id) {
  Object* o = FindObject(c, id);
  return o && o->name ? std::string(*o->name) : DecimalText(id);
}

// The segment holding offset, searched from the nearer end of the value.
size_t FindSegment(const Value* v, uint32_t offset, uint32_t& segmentStart) {
  const auto& segs = v->segments;
  // For a value of 100 bytes, offset 30 is searched from the front and offset 80 from the back.
  // With fewer than two segments the front walk is used in either case.
  if (offset < v->size / 2 || segs.size() < 2) {
    uint32_t start = 0;
    for (size_t i = 0; i < segs.size(); ++i) {
      if (offset < start + segs[i].length) {
        segmentStart = start;
        return i;
      }
      start += segs[i].length;
    }
    // Offsets at or past the end answer the segment count, with segmentStart at the end of the
    // value. SplitAt relies on this to turn such an offset into an append position.
    segmentStart = start;
    return segs.size();
  }
  // Walking back works only while v->size equals the sum of the segment lengths, so code that
  // changes a segment's length must change the size with it.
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

// Frees part of a segment; from counts from the segment's own start. Immediates own no file bytes,
// and a range in another container's stream is not this container's to free.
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
    // Allocate may grant less than the rest, so the loop asks again until it refuses. With n = 100
    // and one grant of 60 at 500, piece hears (500, 60), and the remaining 40 bytes are appended
    // and reported as a second piece.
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

// Splits the file segment holding offset so that a segment begins there;
// answers its index (the count of segments when offset is the end).
size_t SplitAt(Value* v, uint32_t offset) {
  // Example: a segment at file offset 1000, 50 long, begins at value position 20. Splitting at 30
  // leaves 1000 with length 10 and adds 1010 with length 40, and the index of the second is
  // returned. On an existing boundary nothing is split. The segment must not be immediate, since
  // only its offset and length are adjusted, not its bytes.
  uint32_t start = 0;
  size_t i = FindSegment(v, offset, start);
  if (i < v->segments.size() && offset > start) {
    Segment front = v->segments[i];
    Segment back = front;
    front.length = offset - start;
    back.offset += front.length;
    back.length -= front.length;
    v->segments[i] = front;
    v->segments.insert(v->segments.begin() + i + 1, back);
    ++i;
  }
  return i;
}

// Asks for the space with kAll because the callback keeps a single segment: a second piece would
// overwrite the first.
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
    // The bytes are written out before s is assigned, so its own immediate buffer can serve as the
    // source.
    if (s.IsImmediate()) s = PlacedSegment(c, s.immediate, s.length);
  }
}

// Tries the most compact form first: a new immediate, then growth of the last immediate, then
// growth of the last file segment, and lastly new file ranges. The value must already be touched
// by the caller.
void AppendBytes(Value* v, const uint8_t* data, uint32_t n) {
  Container* c = v->container;
  // The sum is taken in 64 bits, as a 32-bit sum would wrap and pass the test.
  if (uint64_t{v->size} + n > UINT32_MAX) FailIn(c, kErrDataWrite);
  if (v->segments.empty() && n <= kImmediateSize) {
    v->segments.push_back(ImmediateSegment(c, data, n));
    v->size += n;
    return;
  }
  if (!v->segments.empty() && v->segments.back().IsImmediate()) {
    Segment& last = v->segments.back();
    if (last.length + n <= kImmediateSize) {
      std::memcpy(last.immediate + last.length, data, n);
      last.length += n;
      v->size += n;
      return;
    }
    // The last immediate has no room for the new bytes. It moves to the file first, so that the
    // bytes added next do not leave an immediate beside a file segment.
    last = PlacedSegment(c, last.immediate, last.length);
  }
  // The value already ends where the container's data ends, so appended bytes follow directly. A
  // last segment at 1000 with length 50 and a logicalEnd of 1050 becomes 70 long when 20 bytes are
  // added.
  if (!v->segments.empty() && EndsAt(v->segments.back(), c, c->logicalEnd)) {
    StreamAppend(c, data, n);
    v->segments.back().length += n;
    v->size += n;
    return;
  }
  // Several pieces are acceptable here, hence kSome. AppendFileRange adds each piece to the size,
  // so the size is not raised again.
  PlaceBytes(c, data, n, FreeSpace::Need::kSome,
             [&](uint64_t offset, uint32_t length) { AppendFileRange(v, offset, length); });
}

}  // namespace

// The offset is kept in 32 bits, so the range must begin below 4 GiB.
Segment FileSegment(Container* c, uint64_t offset, uint32_t length) {
  Segment s;
  s.offset = static_cast<uint32_t>(offset);
  s.length = length;
  s.container = c;
  return s;
}

// Length is cut to kImmediateSize without an error, so callers must check that their bytes fit.
// Null bytes with n = 0 give the empty immediate that stands for an empty value.
Segment ImmediateSegment(Container* c, const void* bytes, uint32_t n) {
  Segment s;
  s.flags = kSegImmediate;
  s.container = c;
  s.length = std::min(n, kImmediateSize);
  if (bytes && s.length) std::memcpy(s.immediate, bytes, s.length);
  return s;
}

// True when a range starting at offset would continue the segment: 1000 with length 50 ends at
// 1050. Empty segments never match, nor do segments of another container, so data of different
// layers is not joined.
bool EndsAt(const Segment& s, const Container* c, uint64_t offset) {
  return s.container == c && !s.IsImmediate() && !(s.flags & kSegGlobalName) && s.length &&
         uint64_t{s.offset} + s.length == offset;
}

void FreeFileRange(Container* c, uint32_t offset, uint32_t length) {
  // While the container is applying, ranges passed in are not released at all.
  if (c->applying) return;
  // Bytes that were in the file at opening may still be what its last TOC
  // describes: they are reused only once a new TOC is written.
  if (offset < c->sizeAtOpen) {
    c->freeSpace.AddPending(offset, length);
  } else {
    c->freeSpace.Add(offset, length);
  }
}

// The pointer refers to the object's own name and is good only as long as that name is unchanged.
// A missing object or name gives an empty string, not null.
const char* PropertyNameOf(Container* c, uint32_t propertyID) {
  Object* o = FindObject(c, propertyID);
  return o && o->name ? o->name->c_str() : "";
}

// MakeValue, SetValueType and MoveValue refuse a second value of the same type under one property,
// so the first match is the only one.
Value* FindValue(Object* o, uint32_t propertyID, uint32_t typeID) {
  PropertyEntry* e = FindEntry(o, propertyID);
  if (!e) return nullptr;
  for (Value* v : e->values)
    if (v->typeID == typeID) return v;
  return nullptr;
}

Value* MakeValue(Container* c, Object* o, uint32_t propertyID, uint32_t typeID, uint32_t generation) {
  if (FindValue(o, propertyID, typeID)) FailIn(c, kErrDuplicateType, {NameOrID(c, typeID)});
  PropertyEntry& e = FindOrAddEntry(o, propertyID);
  Value* v = nullptr;
  // Either step may throw. The handler frees the record if it was made and drops the entry if it
  // is empty, so a failure leaves no half-added value on the object.
  try {
    v = NewRecord<Value>(c->session, c, kErrNoValueMemory, c, o, propertyID, typeID, generation);
    e.values.push_back(v);
  } catch (...) {
    if (v) FreeValueRecord(c->session, v);
    DropEntryIfEmpty(o, &e);
    throw;
  }
  return v;
}

// Releases the layers and the touch record before the value they belong to. The value must already
// be out of its property entry, or the entry would keep a dangling pointer.
void FreeValueRecord(Session* s, Value* v) {
  if (v->outermost) FreeLayers(s, v);
  if (v->touch || v->applied) DetachTouch(v);
  v->self = nullptr;
  DeleteRecord(s, v);
}

// Returns the number of bytes read, which is less than n at the end of the value or after a short
// stream read. With segments of 10 and 20 bytes, offset 8 and n = 5, the first pass takes 2 bytes
// at within = 8 and the second takes 3 at within = 0.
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
      // These bytes come from the object's name as it is now, not from the file. Positions past
      // the end of the name, or a missing name, read as zero.
      const SString* name = v->object->name;
      for (uint32_t j = 0; j < k; ++j) {
        uint32_t at = within + j;
        out[done + j] = name && at < name->size() ? static_cast<uint8_t>((*name)[at]) : 0;
      }
    } else {
      uint32_t got = StreamRead(s.container, uint64_t{s.offset} + within, out + done, k);
      done += got;
      // A short read ends the loop, since going on would place later bytes at the wrong position
      // in the buffer.
      if (got < k) break;
      start += s.length;
      continue;
    }
    done += k;
    start += s.length;
  }
  return done;
}

namespace {

// Whether bytes offset to offset + n - 1 lie in part in a lower layer's stream.
bool OverLowerLayer(const Value* v, uint32_t offset, uint32_t n) {
  uint32_t start = 0;
  for (const Segment& s : v->segments) {
    // Segments are in value order, so none after this one can overlap the range.
    if (start >= uint64_t{offset} + n) break;
    if (start + s.length > offset && !s.IsImmediate() && s.container != v->container) return true;
    start += s.length;
  }
  return false;
}

}  // namespace

// Overwrites what lies inside the value and appends the rest. An offset beyond the end leaves no
// gap: the bytes go directly after the last one.
void WriteValueBytes(Value* v, const void* buffer, uint32_t offset, uint32_t n) {
  if (!n) return;
  Container* c = v->container;
  const uint8_t* data = static_cast<const uint8_t*>(buffer);
  TouchValue(v, kTouchData);
  // An emptied value still holds a zero-length immediate. Dropping it lets AppendBytes start
  // afresh.
  if (v->size == 0) v->segments.clear();
  if (offset < v->size && OverLowerLayer(v, offset, std::min(n, v->size - offset))) {
    // A lower layer's bytes stay as they are: the range is replaced, so that
    // the change shows as a delete and an insert; equal short runs are kept.
    const uint32_t k = std::min(n, v->size - offset);
    bool same = false;
    if (k <= 32) {
      uint8_t there[32];
      same = ReadValueBytes(v, there, offset, k) == k && std::memcmp(there, data, k) == 0;
    }
    if (!same) {
      // Delete and insert use the same offset and length, so the bytes behind the range keep their
      // positions. If the delete reaches the end of the value, the insert comes back here with
      // offset equal to the size and ends as an append.
      DeleteValueBytes(v, offset, k);
      InsertValueBytes(v, data, offset, k);
    }
    if (k < n) AppendBytes(v, data + k, n - k);
    return;
  }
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
        // Ranges touching a lower layer have returned above, so a file segment reached here lies
        // in c's own stream.
        StreamWriteAt(c, uint64_t{s.offset} + within, data + done, k, kErrDataWrite);
      }
      done += k;
      start += s.length;
    }
  }
  // With a size of 10, offset 8 and n = 5, two bytes were overwritten and three are appended here.
  if (done < n) AppendBytes(v, data + done, n - done);
}

void InsertValueBytes(Value* v, const void* buffer, uint32_t offset, uint32_t n) {
  if (!n) return;
  TouchValue(v, kTouchData);
  if (offset >= v->size) {
    WriteValueBytes(v, buffer, offset, n);
    return;
  }
  Container* c = v->container;
  if (uint64_t{v->size} + n > UINT32_MAX) FailIn(c, kErrDataWrite);
  MoveImmediatesToFile(v);
  if (v->segments.size() == 1 && v->segments[0].IsImmediate()) {
    Segment& s = v->segments[0];
    if (s.length + n <= kImmediateSize) {
      // Opens the gap before filling it; the ranges may overlap, hence memmove. With length 6,
      // offset 2 and n = 3, bytes 2 to 5 move to 5 to 8, and the new bytes take 2 to 4.
      std::memmove(s.immediate + offset + n, s.immediate + offset, s.length - offset);
      std::memcpy(s.immediate + offset, buffer, n);
      s.length += n;
      v->size += n;
      return;
    }
    // The joined bytes no longer fit in an immediate. As a file segment it can be cut by SplitAt.
    s = PlacedSegment(c, s.immediate, s.length);
  }
  // The new bytes are written before the list changes, so a failed write does not leave the value
  // with a segment that has no data.
  Segment inserted = PlacedSegment(c, static_cast<const uint8_t*>(buffer), n);
  // The split may grow the list, so it comes before the insert position is taken.
  size_t at = SplitAt(v, offset);
  v->segments.insert(v->segments.begin() + at, inserted);
  v->size += n;
}

// Cuts the range out of the segment list without moving file bytes. A count reaching past the end
// is shortened to the end.
void DeleteValueBytes(Value* v, uint32_t offset, uint32_t n) {
  if (offset >= v->size || !n) return;
  TouchValue(v, kTouchData);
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
  // The cut can turn at most one segment into two, so one extra place is enough, and the list need
  // not grow after ranges have been freed.
  kept.reserve(v->segments.size() + 1);
  uint32_t start = 0;
  const uint64_t cutEnd = uint64_t{offset} + n;
  for (const Segment& s : v->segments) {
    uint64_t end = uint64_t{start} + s.length;
    if (end <= offset || start >= cutEnd) {
      kept.push_back(s);
    } else {
      // Example: a segment at value position 100, 50 long, with a cut from 120 to 130, gives from
      // = 20 and to = 30. The front keeps 20 bytes, and the back starts 30 bytes further into the
      // file with length 20.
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
  // A value keeps at least one segment even when empty; WriteValueBytes and InsertSegment remove
  // this one before adding data.
  if (kept.empty()) kept.push_back(ImmediateSegment(c, nullptr, 0));
  v->segments.swap(kept);
  v->size -= n;
}

// Replaces the segment list without freeing the file space of earlier segments or touching the
// value; both are left to the caller.
void SetImmediateNumber(Value* v, uint32_t number) {
  v->segments.clear();
  // Type 19 immediates are kept as numbers.
  v->segments.push_back(ImmediateSegment(v->container, &number, sizeof(number)));
  v->size = sizeof(number);
}

bool ReadNumberValue(Value* v, uint32_t& number) {
  uint8_t bytes[sizeof(number)];
  if (v->size != sizeof(bytes)) return false;
  if (ReadValueBytes(v, bytes, 0, sizeof(bytes)) != sizeof(bytes)) return false;
  // SetImmediateNumber stores the number in memory form, so it is copied back unchanged. Other
  // numbers go through ExtractNumber, which interprets the bytes for this container.
  if (v->typeID == kTocType && v->segments.size() == 1 && v->segments[0].IsImmediate()) {
    std::memcpy(&number, bytes, sizeof(number));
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

// Frees a whole segment, whereas FreeRangeOf frees part of one.
void FreeSegmentSpace(Container* c, const Segment& s) {
  if (c->applying || !c->Writable() || s.IsImmediate() || !s.length) return;
  // The data of the layer below is free once this container is merged into it.
  if (s.container == c->target && c->target && (c->useFlags & kModeRecordMerge) && !(s.flags & kSegGlobalName)) {
    c->freedBelow.push_back({s.offset, s.length});
    return;
  }
  if (s.container != c) return;
  if (s.flags & kSegGlobalName) {
    // A name's space waits in the pending list wherever it lies in the file. kNameNotWritten marks
    // a name that has no place there yet.
    if (s.offset != kNameNotWritten) c->freeSpace.AddPending(s.offset, s.length);
    return;
  }
  FreeFileRange(c, s.offset, s.length);
}

void RemoveValue(Value* v) {
  Container* c = v->container;
  Object* o = v->object;
  // The touch comes first, while the value still has its segments and its place in the object. The
  // record is freed last because the steps between still read it.
  TouchRemovedValue(v);
  for (const Segment& s : v->segments) FreeSegmentSpace(c, s);
  if (v->referencesID) DeleteReferencesObject(c, v);
  if (PropertyEntry* e = FindEntry(o, v->propertyID)) {
    std::erase(e->values, v);
    DropEntryIfEmpty(o, e);
  }
  FreeValueRecord(c->session, v);
}

// Declares bytes already in the file as the next part of the value and writes nothing. Only a
// converting container allows it, and it cannot follow an immediate.
void DefineValueBytes(Value* v, uint32_t offset, uint32_t size) {
  Container* c = v->container;
  if (!(c->useFlags & kModeConverting)) FailIn(c, kErrNotConverting);
  if (!v->segments.empty() && v->segments.back().IsImmediate()) FailIn(c, kErrDefineImmediate);
  if (!size) return;
  if (uint64_t{v->size} + size > UINT32_MAX) FailIn(c, kErrDataWrite);
  AppendFileRange(v, offset, size);
}

void AppendFileRange(Value* v, uint64_t offset, uint32_t length) {
  Container* c = v->container;
  // A range that begins where the last segment ends extends it: 1000 with length 50 followed by
  // 1050 with length 20 becomes one segment of 70. Callers check beforehand that the size cannot
  // overflow.
  if (!v->segments.empty() && EndsAt(v->segments.back(), c, offset)) {
    v->segments.back().length += length;
  } else {
    v->segments.push_back(FileSegment(c, offset, length));
  }
  v->size += length;
}

void SetValueType(Value* v, Object* type) {
  Container* c = v->container;
  if (v->typeID == type->id) return;
  // Checked before the touch, so a refused change leaves no trace.
  if (FindValue(v->object, v->propertyID, type->id)) FailIn(c, kErrDuplicateType, {NameOrID(c, type->id)});
  TouchValue(v, kTouchSetInfo);
  v->typeID = type->id;
}

void SetValueGeneration(Value* v, uint32_t generation) {
  TouchValue(v, kTouchSetInfo);
  v->generation = generation;
}

// Takes the segment as given, without copying its bytes. An offset at or past the end adds it
// last.
void InsertSegment(Value* v, uint32_t offset, const Segment& segment) {
  Container* c = v->container;
  if (!segment.length) return;
  if (uint64_t{v->size} + segment.length > UINT32_MAX) FailIn(c, kErrDataWrite);
  TouchValue(v, kTouchData);
  // The empty immediate of an emptied value must go first, or the check below would refuse the
  // insert.
  if (v->size == 0) v->segments.clear();
  // Immediate bytes beside a file segment cannot be stored.
  for (const Segment& s : v->segments)
    if (s.IsImmediate()) FailIn(c, kErrBadUpdateCode, {HexText(10), "updating"});
  size_t at = SplitAt(v, offset);
  v->segments.insert(v->segments.begin() + at, segment);
  v->size += segment.length;
}

// The length must not exceed kImmediateSize: the size takes it unchanged, while the segment would
// be cut.
void ReplaceWithImmediate(Value* v, const uint8_t* bytes, uint32_t length) {
  TouchValue(v, kTouchData);
  v->segments.clear();
  v->segments.push_back(ImmediateSegment(v->container, bytes, length));
  v->size = length;
}

void MoveValue(Value* v, Object* to, uint32_t propertyID) {
  Container* c = v->container;
  if (v->object == to && v->propertyID == propertyID) return;
  if (FindValue(to, propertyID, v->typeID)) FailIn(c, kErrDuplicateType, {NameOrID(c, v->typeID)});
  TouchValue(v, 0);  // the record keeps where the value was
  // Added to the new place before it leaves the old one, so if the addition throws, the object
  // still lists the value.
  FindOrAddEntry(to, propertyID).values.push_back(v);
  Object* from = v->object;
  // Looked up only after the addition, which may have added an entry to this same object when only
  // the property changes.
  PropertyEntry* entry = FindEntry(from, v->propertyID);
  std::erase(entry->values, v);
  DropEntryIfEmpty(from, entry);
  v->object = to;
  v->propertyID = propertyID;
  TouchMovedValue(v);
  // The value's layers carry an object pointer too and must follow the move.
  for (Value* l = v->outermost; l && l->layer; l = l->layer->base) l->object = to;
  if (v->outermost) {
    to->flags |= kObjDynamicInUse;
    // The old object keeps its flag while any value left on it still has layers.
    bool stillDynamic = false;
    for (const PropertyEntry& e : from->properties)
      for (const Value* other : e.values) stillDynamic |= other->outermost != nullptr;
    if (!stillDynamic) from->flags &= ~kObjDynamicInUse;
  }
}

}  // namespace scx::container
