// Updating containers: the records of changes made to values and objects that
// came from a lower layer, the update data written from them at close (value
// updates on each changed object, the delete list on the TOC object), and
// applying that data when the container is opened again.
#include <algorithm>
#include <cstring>

#include "storage/container/Records.h"

namespace scx::container {

// One changed value of a lower layer: who it was there, what changed, and the
// segments it had there, against which its data is compared when written.
struct TouchRecord {
  // Copies the value's place, type and segments as they are at this moment. They are the state the
  // written updates start from, so the record has to exist before a data change or a move is made.
  TouchRecord(Container* c, Value* v)
      : value(v),
        objectID(v->object->id),
        propertyID(v->propertyID),
        typeID(v->typeID),
        original(v->segments),
        originalSize(v->size) {
    (void)c;
  }
  // Records the deletion of a whole property. There is no single value behind it, so value stays
  // null and the list of original segments stays empty.
  TouchRecord(Container* c, uint32_t object, uint32_t property)
      : objectID(object), propertyID(property), original(SessionAllocator<Segment>(c->session, c, kErrNoTouchMemory)) {}
  Value* value = nullptr;  // null once deleted
  // The record of the layer below for the same value (a merge into it takes
  // its identity and original segments), and whether the value or object
  // came from further below than that layer.
  TouchRecord* below = nullptr;
  bool deeper = false;
  // The object, property and type name the value as the layer below knows it. They stay put while
  // the value itself moves or changes type, because the update data must find the value under its
  // old identity.
  uint32_t objectID;
  uint32_t propertyID;
  uint32_t typeID = 0;
  uint16_t flags = 0;
  SVector<Segment> original;
  // Size in bytes when first touched. The final step of the comparison uses it to see whether
  // bytes at the end were deleted.
  uint32_t originalSize = 0;
};

namespace {

// These numbers are stored in the container as single bytes, so changing one makes existing update
// data unreadable. Codes 1 and 2 open a group for one value, 3 to 5 appear in the delete list, and
// 6 to 14 act on the value of the open group.
enum UpdateCode : uint8_t {
  kGroupNewProperty = 1,
  kGroupSameProperty = 2,
  kDeleteObjectCode = 3,
  kDeletePropertyCode = 4,
  kDeleteNextPropertyCode = 5,
  kNoChange = 6,
  kMove = 7,
  kSetInfo = 8,
  kDeleteData = 9,
  kInsertOne = 10,
  kInsertSeveral = 11,
  kReplaceImmediate = 12,
  kReplaceBaseTypes = 13,
  kDeleteValueCode = 14,
  kEndOfUpdates = 255,
};

// Values this container made itself need no record. Only a value taken over from the target of a
// layer has an earlier state to be compared with.
bool Recording(const Value* v) { return v->container->IsLayer() && (v->flags & kValFromTarget); }

// Returns the value's record, making it on first use. Later calls give back the same one, so the
// original state is captured once however many changes follow.
TouchRecord* RecordOf(Value* v) {
  if (v->touch) return v->touch;
  Container* c = v->container;
  TouchRecord* r = NewRecord<TouchRecord>(c->session, c, kErrNoTouchMemory, c, v);
  try {
    // The list owns the record from here on. If it cannot grow, the record is freed and v->touch
    // is still null, which leaves the value as it was.
    c->touches.push_back(r);
  } catch (...) {
    DeleteRecord(c->session, r);
    throw;
  }
  v->touch = r;
  // Must be read before ForgetApplied clears v->applied. A deleted value's record keeps this link,
  // and folding needs it to recover the identity the value had further down.
  r->below = v->applied;
  r->deeper = v->flags & kValDeeper;
  return r;
}

// The value is no longer one of the layer below: its record there only tells
// what the value was.
void ForgetApplied(Value* v) {
  if (!v->applied) return;
  v->applied->value = nullptr;
  v->applied = nullptr;
}

}  // namespace

// Adds to the flags already set, so several kinds of change to one value gather in a single
// record.
void TouchValue(Value* v, uint16_t flags) {
  if (Recording(v)) RecordOf(v)->flags |= flags;
}

// Compares where the value stands now with where its record says it came from. The record must
// therefore exist before the value changes place: one first made here would take the new place as
// the origin and show no move.
void TouchMovedValue(Value* v) {
  if (!Recording(v)) return;
  TouchRecord* r = RecordOf(v);
  // Back where it was in the target: nothing to move.
  if (v->object->id == r->objectID && v->propertyID == r->propertyID) {
    r->flags &= ~kTouchMoved;
  } else {
    r->flags |= kTouchMoved;
  }
}

void TouchRemovedValue(Value* v) {
  if (!Recording(v)) return;
  TouchRecord* r = RecordOf(v);
  // Assigned, not added: once the value is deleted, its earlier data, type or move changes no
  // longer matter. The record keeps the original identity, under which the deletion is written.
  r->flags = kTouchValueDeleted;
  r->value = nullptr;
  v->touch = nullptr;
  ForgetApplied(v);
}

// Turns a value of the layer below into one of this container's own. The old value is recorded as
// deleted and the same bytes are written again as new data.
void TakeIntoTopLayer(Value* v) {
  if (!Recording(v)) return;
  Container* c = v->container;
  SVector<uint8_t> data(SessionAllocator<uint8_t>(c->session, c, kErrNoValueBufferMemory));
  data.resize(v->size);
  // The bytes are read while the old segments still exist. A short read fails here, before the
  // record or the value has been altered.
  if (ReadValueBytes(v, data.data(), 0, v->size) != v->size) FailIn(c, kErrDataWrite);
  TouchRecord* r = RecordOf(v);
  r->flags = kTouchValueDeleted;
  r->value = nullptr;
  v->touch = nullptr;
  ForgetApplied(v);
  // Cleared before the write below, so that Recording answers false and the new bytes are not
  // taken for a change to a target value.
  v->flags &= ~(kValFromTarget | kValDeeper);
  v->segments.clear();
  v->size = 0;
  WriteValueBytes(v, data.data(), 0, static_cast<uint32_t>(data.size()));
}

namespace {

// Records of deleted values that a wider deletion makes needless, in one pass.
template <class F>
void DropDeletionRecords(Container* c, F&& needless) {
  std::erase_if(c->touches, [&](TouchRecord* r) {
    // A record whose value still exists is kept whatever the caller's test says, as that value may
    // have moved out of the object or property being deleted.
    if (r->value || !needless(r)) return false;
    DeleteRecord(c->session, r);
    return true;
  });
}

}  // namespace

// Replaces the single value deletions of one property with one record for the property. It does
// nothing for an object that the target did not have, since there is nothing below to delete.
void TouchDeletedProperty(Object* o, uint32_t propertyID) {
  Container* c = o->container;
  if (!c->IsLayer() || !(o->flags & kObjFromTarget)) return;
  // The values deleted with it need no records of their own.
  DropDeletionRecords(c, [&](const TouchRecord* r) {
    return r->objectID == o->id && r->propertyID == propertyID && r->flags == kTouchValueDeleted;
  });
  TouchRecord* r = NewRecord<TouchRecord>(c->session, c, kErrNoTouchMemory, c, o->id, propertyID);
  r->flags = kTouchPropertyDeleted;
  r->deeper = o->flags & kObjDeeper;
  try {
    c->touches.push_back(r);
  } catch (...) {
    DeleteRecord(c->session, r);
    throw;
  }
}

void TouchDeletedObject(Object* o) {
  Container* c = o->container;
  if (!c->IsLayer() || !(o->flags & kObjFromTarget)) return;
  // Deletions of values and of properties in this object all go, because deleting the object
  // covers them.
  DropDeletionRecords(c, [&](const TouchRecord* r) { return r->objectID == o->id; });
  c->deletedTargetObjects.push_back(o->id);
  // Kept in a second list as well, because after a fold only objects from further down than the
  // layer below still need a deletion entry.
  if (o->flags & kObjDeeper) c->deletedDeeperObjects.push_back(o->id);
}

// Cuts the links in both directions, so that no record points at the value any more. The record
// itself stays in the list that owns it.
void DetachTouch(Value* v) {
  if (v->touch) v->touch->value = nullptr;
  v->touch = nullptr;
  ForgetApplied(v);
}

void DropAppliedRecords(Container* c) {
  // The below links point at records freed in the next loop, so they are cut first.
  for (TouchRecord* r : c->touches) r->below = nullptr;
  for (TouchRecord* r : c->appliedBelow) {
    if (Value* v = r->value) {
      // The value may hold this record as its own or as the applied one, and each link is cleared
      // only where it is this very record.
      if (v->touch == r) v->touch = nullptr;
      if (v->applied == r) v->applied = nullptr;
    }
    DeleteRecord(c->session, r);
  }
  c->appliedBelow.clear();
  c->deletedDeeperObjects.clear();
  c->freedBelow.clear();
  c->useFlags &= ~kModeRecordMerge;
}

void FreeTouchRecords(Container* c) {
  DropAppliedRecords(c);
  for (TouchRecord* r : c->touches) {
    if (r->value && r->value->self == r->value) r->value->touch = nullptr;
    DeleteRecord(c->session, r);
  }
  c->touches.clear();
}

// Hands the records of t over to c, which frees them from now on. Space is reserved first, so the
// copying cannot fail halfway and leave both lists holding the same records.
void KeepAppliedRecords(Container* c, Container* t) {
  c->appliedBelow.reserve(c->appliedBelow.size() + t->touches.size());
  for (TouchRecord* r : t->touches) c->appliedBelow.push_back(r);
  t->touches.clear();
}

namespace {

// Marks a record to go at the end of a fold.
constexpr uint16_t kTouchFolded = 0x8000;

// Makes r describe the change from the state that from started with. The original segments are
// replaced too, so data is later compared with the deeper layer's bytes. The move flag is left out
// on purpose: whether the value has moved depends on the new identity, and SetMoved works that
// out.
void TakeIdentity(TouchRecord* r, const TouchRecord* from) {
  r->objectID = from->objectID;
  r->propertyID = from->propertyID;
  r->typeID = from->typeID;
  r->original = from->original;
  r->originalSize = from->originalSize;
  r->flags |= from->flags & uint16_t(kTouchData | kTouchBaseTypes | kTouchSetInfo);
}

// Moved when it stands elsewhere than where the layer below had it.
void SetMoved(TouchRecord* r) {
  const Value* v = r->value;
  if (v->object->id != r->objectID || v->propertyID != r->propertyID) {
    r->flags |= kTouchMoved;
  } else {
    r->flags &= ~kTouchMoved;
  }
}

}  // namespace

// Joins the records of the layer below with this container's own, so that one set describes the
// whole change from the layer beneath both. Surviving records end up in c->touches, and the others
// are freed.
void FoldAppliedRecords(Container* c) {
  Container* t = c->target;
  Session* s = c->session;
  SVector<TouchRecord*> folded(SessionAllocator<TouchRecord*>(s, c, kErrNoTouchMemory));
  // Room for every record of both lists, so the push_back calls further down never have to
  // allocate.
  folded.reserve(c->appliedBelow.size() + c->touches.size());
  SVector<uint32_t> deleted(SessionAllocator<uint32_t>(s, c, kErrNoTouchMemory));
  deleted.reserve(t->deletedTargetObjects.size() + c->deletedDeeperObjects.size());
  // Nothing below can fail: the lists are made first.
  c->toc->Walk(kFirstClientID, UINT32_MAX, [&](Object* o) {
    // An object that was not from further down belonged to the merged layer and now counts as this
    // container's own. One from further down stays a target object, but is now only one layer
    // away.
    if (!(o->flags & kObjDeeper)) o->flags &= ~kObjFromTarget;
    o->flags &= ~kObjDeeper;
    for (PropertyEntry& e : o->properties)
      for (Value* v : e.values) {
        for (Segment& seg : v->segments)
          if (seg.container == t) seg.container = c;
        if (!(v->flags & kValFromTarget)) continue;
        TouchRecord* mine = v->touch;
        TouchRecord* theirs = v->applied;
        if (!(v->flags & kValDeeper)) {
          // The layer's own value is this container's now, written whole.
          if (mine) {
            // The change needs no telling, because the value it applied to no longer exists in the
            // layer below.
            mine->flags |= kTouchFolded;
            mine->value = nullptr;
            v->touch = nullptr;
          }
          v->flags &= ~kValFromTarget;
          continue;
        }
        v->flags &= ~kValDeeper;
        if (!theirs) continue;
        v->applied = nullptr;
        if (mine) {
          // Both layers changed the value. This container's record survives and takes the older
          // starting point, while the lower record is marked to go.
          TakeIdentity(mine, theirs);
          theirs->value = nullptr;
          theirs->flags |= kTouchFolded;
        } else {
          // Only the layer below changed the value, so its record becomes the value's record as it
          // stands.
          v->touch = mine = theirs;
        }
        // The starting point may have changed, so the move is judged again. If the lower layer
        // moved a value from property 80 to 81 and this one moved it back, the identity is now 80
        // again and the flag is cleared.
        SetMoved(mine);
      }
    return true;
  });
  // Deletions: of values the layer below had from further down, under the
  // identity they had there; of the layer's own, nothing to tell.
  for (TouchRecord* r : c->touches) {
    if (r->value || (r->flags & kTouchFolded)) continue;
    // A value the lower layer had changed is deleted under the identity it had before that change,
    // since that is the one the remaining target knows.
    if (r->below && !(r->flags & kTouchPropertyDeleted)) {
      TakeIdentity(r, r->below);
      r->below->flags |= kTouchFolded;
    } else if (!r->deeper) {
      r->flags |= kTouchFolded;
    }
  }
  // The layer's records first, then this container's.
  for (TouchRecord* r : c->appliedBelow)
    if (!(r->flags & kTouchFolded)) folded.push_back(r);
  for (TouchRecord* r : c->touches)
    if (!(r->flags & kTouchFolded)) folded.push_back(r);
  // Freed only after both lists have been gone through, because the deletion pass still reads and
  // marks records through below.
  for (TouchRecord* r : c->appliedBelow)
    if (r->flags & kTouchFolded) DeleteRecord(s, r);
  for (TouchRecord* r : c->touches)
    if (r->flags & kTouchFolded) DeleteRecord(s, r);
  for (TouchRecord* r : folded) {
    r->below = nullptr;
    r->deeper = false;
  }
  c->appliedBelow.clear();
  c->touches.swap(folded);
  // The result holds what the lower layer deleted from its own target and what this container
  // deleted from further down. Objects that existed only in the merged layer drop out, as nothing
  // below knows them.
  for (uint32_t id : t->deletedTargetObjects) deleted.push_back(id);
  for (uint32_t id : c->deletedDeeperObjects) deleted.push_back(id);
  c->deletedTargetObjects.swap(deleted);
  c->deletedDeeperObjects.clear();
}

namespace {

// Update data as it is written: numbers through FormatData.
class UpdateBytes {
 public:
  explicit UpdateBytes(Container* c) : c_(c), out_(SessionAllocator<uint8_t>(c->session, c, kErrNoValueBufferMemory)) {}
  void Byte(uint8_t b) { out_.push_back(b); }
  // Each number takes four bytes in the container's number format, and UpdateReader::Number reads
  // it back the same way.
  void Number(uint32_t n) {
    size_t at = out_.size();
    out_.resize(at + 4);
    FormatNumber(c_, &out_[at], n);
  }
  void Raw(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
  SVector<uint8_t>& Bytes() { return out_; }

 private:
  Container* c_;
  SVector<uint8_t> out_;
};

// Where a segment of the target lay in the value when it was first touched.
bool OriginalOffset(const TouchRecord& r, const Segment& s, uint32_t& offset) {
  uint32_t start = 0;
  for (const Segment& o : r.original) {
    if (!o.IsImmediate() && o.container == s.container && s.offset >= o.offset &&
        uint64_t{s.offset} + s.length <= uint64_t{o.offset} + o.length) {
      offset = start + (s.offset - o.offset);
      return true;
    }
    start += o.length;
  }
  return false;
}

void WriteInsert(Container* c, UpdateBytes& out, uint32_t at, const SVector<Segment>& run) {
  if (run.empty()) return;
  // Positions are stored from the start of the file, not of the container: with a baseOffset of
  // 512, offset 100 is written as 612. UpdateSegment takes the base off again.
  auto file = [&](const Segment& s) { return s.offset + c->baseOffset; };
  if (run.size() == 1) {
    out.Byte(kInsertOne);
    out.Number(at);
    out.Number(file(run[0]));
    out.Number(run[0].length);
    return;
  }
  out.Byte(kInsertSeveral);
  out.Number(at);
  out.Number(static_cast<uint32_t>(run.size()));
  for (const Segment& s : run) {
    out.Number(file(s));
    out.Number(s.length);
  }
}

// The value's segments against those still from the target: a run of target
// bytes gone becomes a delete, a run of this container's segments an insert.
void WriteDataDifferences(Container* c, UpdateBytes& out, const TouchRecord& r) {
  const Value* v = r.value;
  SVector<Segment> run(SessionAllocator<Segment>(c->session, c, kErrNoValueBufferMemory));
  // at is the position in the new value, gapAt the end of the last kept target bytes there, and
  // consumed how far the original has been accounted for. Say bytes 0 to 39 and 60 to 99 of 100
  // are kept with 10 new ones between. At the second kept piece consumed is 40 and gapAt 40, so a
  // delete of 20 at 40 is written, then an insert of 10 at 40.
  uint32_t at = 0, gapAt = 0, consumed = 0;
  auto flush = [&](uint32_t originalNext) {
    // The delete goes before the insert at the same position. The other way round, it would remove
    // the bytes just inserted.
    if (originalNext > consumed) {
      out.Byte(kDeleteData);
      out.Number(gapAt);
      out.Number(originalNext - consumed);
    }
    WriteInsert(c, out, gapAt, run);
    run.clear();
  };
  for (const Segment& s : v->segments) {
    uint32_t from = 0;
    bool fromTarget = s.container != c && !s.IsImmediate() && OriginalOffset(r, s, from) && from >= consumed;
    if (fromTarget) {
      flush(from);
      consumed = from + s.length;
      gapAt = at + s.length;
    } else if (s.length) {
      // An insert carries a file position and a length, which an immediate segment among others
      // cannot supply. A value that is one immediate is written by WriteGroup instead.
      if (s.IsImmediate()) FailIn(c, kErrWriteUpdates);
      run.push_back(s);
    }
    at += s.length;
  }
  // Covers what follows the last kept piece. If only the first 40 of 100 original bytes remain,
  // this writes a delete of 60 at 40, along with any segments still waiting to be inserted.
  flush(r.originalSize);
}

bool SingleImmediate(const Value* v) { return v->segments.size() == 1 && v->segments[0].IsImmediate(); }

enum class Group { kValue, kLeftBehind };

// Writes the group for one record: the property, the original type, then the operations. The order
// of the operations matters, because the reader carries them out one after another on the same
// value.
void WriteGroup(Container* c, UpdateBytes& out, const TouchRecord& r, Group group, uint32_t& lastProperty) {
  const Value* v = group == Group::kLeftBehind ? nullptr : r.value;
  uint32_t property = v ? v->propertyID : r.propertyID;
  if (property == lastProperty) {
    out.Byte(kGroupSameProperty);
  } else {
    out.Byte(kGroupNewProperty);
    out.Number(property);
  }
  lastProperty = property;
  // The original type, even if it has changed since, because the reader looks the value up before
  // kSetInfo has been applied.
  out.Number(r.typeID);
  // The object a value moved away from is told that nothing stays for it there.
  if (group == Group::kLeftBehind) {
    out.Byte(kNoChange);
    return;
  }
  if (!v) {
    out.Byte(kDeleteValueCode);
    return;
  }
  // The move comes first: until it is done the value is not in this object, and the operations
  // after it would have nothing to work on.
  if (r.flags & kTouchMoved) {
    out.Byte(kMove);
    out.Number(r.objectID);
    out.Number(r.propertyID);
    out.Number(r.typeID);
  }
  // Written before kSetInfo, because the reader accepts this code only while the value still has
  // the base type list type. The list is replaced whole, so no data differences are written for
  // it.
  if (r.flags & kTouchBaseTypes) {
    out.Byte(kReplaceBaseTypes);
    uint8_t count[2];
    uint16_t n = static_cast<uint16_t>(v->segments.size());
    c->handlers.formatData(c->stream, count, 2, &n);
    out.Raw(count, 2);
    for (const Segment& s : v->segments) out.Raw(s.immediate, kImmediateSize);
  }
  if (r.flags & kTouchSetInfo) {
    out.Byte(kSetInfo);
    out.Number(v->typeID);
    out.Number(v->generation);
  }
  if ((r.flags & kTouchData) && !(r.flags & kTouchBaseTypes)) {
    if (SingleImmediate(v)) {
      out.Byte(kReplaceImmediate);
      out.Byte(static_cast<uint8_t>(v->segments[0].length));
      // The full immediate size is written even when the length is smaller, and the reader takes
      // the same fixed number of bytes.
      out.Raw(v->segments[0].immediate, kImmediateSize);
    } else {
      WriteDataDifferences(c, out, r);
    }
  }
}

// Update data written earlier by this container goes before new is made.
void RemoveOldUpdates(Container* c) {
  // Values are gathered first and removed after the walk, so the objects are not changed while
  // they are being visited.
  SVector<Value*> old(SessionAllocator<Value*>(c->session, c, kErrNoValueBufferMemory));
  c->toc->Walk(kFirstClientID, UINT32_MAX, [&](Object* o) {
    if (Value* v = FindValue(o, kValueUpdatesProperty, kUpdatesDataType))
      if (!(v->flags & kValFromTarget)) old.push_back(v);
    return true;
  });
  if (Object* toc = FindObject(c, kTocObjectID))
    if (Value* v = FindValue(toc, kDeleteListProperty, kUpdatesDataType)) old.push_back(v);
  for (Value* v : old) RemoveValue(v);
}

Value* StoreUpdates(Container* c, Object* o, uint32_t property, UpdateBytes& out) {
  Value* v = MakeValue(c, o, property, kUpdatesDataType, c->generation);
  SVector<uint8_t>& bytes = out.Bytes();
  WriteValueBytes(v, bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  return v;
}

}  // namespace

void WriteUpdates(Container* c) {
  RemoveOldUpdates(c);
  // The records by object, each object's in the order they were made; a
  // value moved to another object also leaves a group on the one it left.
  struct Entry {
    uint32_t object;
    const TouchRecord* record;
    Group group;
  };
  SVector<Entry> byObject(SessionAllocator<Entry>(c->session, c, kErrNoValueBufferMemory));
  for (const TouchRecord* r : c->touches) {
    // Deleted properties go to the delete list on the TOC object, not to an object's own updates.
    if (r->flags & kTouchPropertyDeleted) continue;
    // A record can be left with no change to tell, for example when a value was moved away and
    // back again.
    if (r->value && !(r->flags & (kTouchData | kTouchBaseTypes | kTouchSetInfo | kTouchMoved))) continue;
    const uint32_t now = r->value ? r->value->object->id : r->objectID;
    // A value moved from object 70000 to 70005 gives two entries: one on 70000 that says no
    // change, and one on 70005 with the move and any other changes.
    if (r->value && (r->flags & kTouchMoved) && now != r->objectID)
      byObject.push_back({r->objectID, r, Group::kLeftBehind});
    byObject.push_back({now, r, Group::kValue});
  }
  std::stable_sort(byObject.begin(), byObject.end(),
                   [](const Entry& a, const Entry& b) { return a.object < b.object; });
  for (size_t i = 0; i < byObject.size();) {
    const uint32_t id = byObject[i].object;
    size_t end = i;
    while (end < byObject.size() && byObject[end].object == id) ++end;
    Object* o = FindObject(c, id);
    // An object that no longer exists has nowhere to hold updates, so its entries are passed over.
    if (o) {
      UpdateBytes out(c);
      // Starts again for each object, because each object's data is read on its own and its first
      // group has to name the property.
      uint32_t lastProperty = 0;
      for (size_t k = i; k < end; ++k) WriteGroup(c, out, *byObject[k].record, byObject[k].group, lastProperty);
      out.Byte(kEndOfUpdates);
      StoreUpdates(c, o, kValueUpdatesProperty, out);
    }
    i = end;
  }

  UpdateBytes list(c);
  for (uint32_t id : c->deletedTargetObjects) {
    list.Byte(kDeleteObjectCode);
    list.Number(id);
  }
  uint32_t lastObject = 0;
  for (const TouchRecord* r : c->touches) {
    if (!(r->flags & kTouchPropertyDeleted)) continue;
    // Deleting properties 80 and 81 of object 70000 in a row writes the object once: delete
    // property, 70000, 80, then delete next property, 81. Only neighbouring records are joined
    // this way.
    if (r->objectID == lastObject) {
      list.Byte(kDeleteNextPropertyCode);
    } else {
      list.Byte(kDeletePropertyCode);
      list.Number(r->objectID);
    }
    list.Number(r->propertyID);
    lastObject = r->objectID;
  }
  // With nothing deleted, no list is stored at all, and ApplyUpdates takes a missing list as
  // nothing to do.
  if (list.Bytes().empty()) return;
  list.Byte(kEndOfUpdates);
  StoreUpdates(c, FindObject(c, kTocObjectID), kDeleteListProperty, list);
}

namespace {

// Reads update data from a value, 512 bytes at a time; running out fails the open.
class UpdateReader {
 public:
  UpdateReader(Container* c, Value* v) : c_(c), v_(v) {}
  uint8_t Byte() {
    // Both positions start at zero, so the first call loads the buffer. Reading byte by byte lets
    // a number lie across the edge of two buffers.
    if (at_ == end_) Fill();
    return buffer_[at_++];
  }
  uint32_t Number() {
    uint8_t b[4];
    for (uint8_t& x : b) x = Byte();
    return ExtractNumber(c_, b);
  }
  uint16_t Short() {
    // A braced list is evaluated from left to right, so the first byte read is sure to land in
    // b[0].
    uint8_t b[2] = {Byte(), Byte()};
    uint16_t n = 0;
    c_->handlers.extractData(c_->stream, b, 2, &n);
    return n;
  }
  void Raw(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = Byte();
  }

 private:
  void Fill() {
    uint32_t n = ReadValueBytes(v_, buffer_, offset_, sizeof(buffer_));
    // A short read is accepted, but no bytes at all means the data ended before its end code.
    if (n == 0) FailIn(c_, kErrApplyUpdates);
    offset_ += n;
    at_ = 0;
    end_ = n;
  }
  Container* c_;
  Value* v_;
  uint8_t buffer_[512];
  uint32_t offset_ = 0;
  uint32_t at_ = 0;
  uint32_t end_ = 0;
};

[[noreturn]] void BadCode(Container* c, uint8_t code, const char* what) {
  FailIn(c, kErrBadUpdateCode, {HexText(code), what});
}

// Update data may change client values only: never the format's own objects,
// names, or (beyond their data) reference lists.
void CheckChangeableByUpdate(Container* c, const Value* v, uint8_t code, bool dataOnly) {
  // The exception for reference lists holds for deleting, inserting and replacing data. Moves,
  // type changes, base type lists and deletions pass dataOnly as false, so they are refused for a
  // protected list too.
  bool list = v->propertyID == kReferenceListProperty;
  if (v->object->id < kFirstClientID || (v->flags & kValGlobalName) || (v->flags & kValEmbedded) ||
      ((v->flags & kValProtected) && !(dataOnly && list)))
    BadCode(c, code, "updating");
}

Segment UpdateSegment(Container* c, uint32_t fileOffset, uint32_t length) {
  // A position before the base would wrap here, and the first test below catches that before
  // offset is used. With a base of 512, position 612 and length 50 give offset 100, and the end at
  // 150 must lie within the size at open.
  uint64_t offset = uint64_t{fileOffset} - c->baseOffset;
  if (fileOffset < c->baseOffset || offset + length > c->sizeAtOpen)
    FailIn(c, kErrSegmentPastEnd, {DecimalText(fileOffset), DecimalText(length)});
  return FileSegment(c, offset, length);
}

void ApplyValueUpdates(Container* c, Object* o, Value* updates) {
  UpdateReader in(c, updates);
  uint32_t property = 0;
  bool haveProperty = false;
  bool inGroup = false;
  Value* v = nullptr;
  // A group may name a value that is not there yet, since a move can still bring it in. The
  // operations that need an existing value therefore check for it here, not when the group opens.
  auto need = [&](uint8_t code, bool dataOnly) {
    if (!v) FailIn(c, kErrUpdateValueMissing);
    CheckChangeableByUpdate(c, v, code, dataOnly);
  };
  if (o->id < kFirstClientID) BadCode(c, kGroupNewProperty, "updating");
  for (;;) {
    uint8_t code = in.Byte();
    if (code == kEndOfUpdates) return;
    if (code == kGroupNewProperty || code == kGroupSameProperty) {
      if (code == kGroupNewProperty) {
        property = in.Number();
        haveProperty = true;
      } else if (!haveProperty) {
        BadCode(c, code, "updating");
      }
      uint32_t type = in.Number();
      v = FindValue(o, property, type);
      inGroup = true;
      continue;
    }
    if (!inGroup) BadCode(c, code, "updating");
    switch (code) {
      case kNoChange:
        // Closes the group, so another operation needs a new group header first. The property is
        // remembered and kGroupSameProperty still works.
        inGroup = false;
        break;
      case kMove: {
        Object* from = FindObject(c, in.Number());
        uint32_t fromProperty = in.Number();
        uint32_t type = in.Number();
        if (!from) FailIn(c, kErrUpdateObjectMissing);
        if (!FindObject(c, fromProperty)) FailIn(c, kErrUpdatePropertyMissing);
        Value* moved = FindValue(from, fromProperty, type);
        if (!moved) FailIn(c, kErrUpdateValueMissing);
        Object* to = FindObject(c, property);
        if (!to || !to->IsProperty()) FailIn(c, kErrUpdateGroupTargetMissing);
        CheckChangeableByUpdate(c, moved, code, false);
        MoveValue(moved, o, property);
        // The operations that follow in this group apply to the value that was just moved in.
        v = moved;
        break;
      }
      case kSetInfo: {
        uint32_t type = in.Number();
        uint32_t generation = in.Number();
        need(code, false);
        Object* t = FindObject(c, type);
        if (!t || !t->IsType()) FailIn(c, kErrUpdateGroupTargetMissing);
        if (generation == 0) FailIn(c, kErrUpdateGenerationZero);
        SetValueType(v, t);
        SetValueGeneration(v, generation);
        break;
      }
      case kDeleteData: {
        uint32_t offset = in.Number();
        uint32_t length = in.Number();
        need(code, true);
        DeleteValueBytes(v, offset, length);
        break;
      }
      case kInsertOne:
      case kInsertSeveral: {
        uint32_t offset = in.Number();
        uint32_t count = code == kInsertOne ? 1 : in.Number();
        need(code, true);
        if (count == 0) FailIn(c, kErrUpdateCountZero);
        // An offset equal to the size is allowed and appends.
        if (offset > v->size) FailIn(c, kErrUpdateInsertPastEnd, {DecimalText(offset)});
        // Pair by pair: the count is never trusted to size anything.
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t file = in.Number();
          uint32_t length = in.Number();
          Segment s = UpdateSegment(c, file, length);
          InsertSegment(v, offset, s);
          // Each piece goes behind the one before: lengths 10 and 20 inserted at 40 land at 40 and
          // 50.
          offset += length;
        }
        break;
      }
      case kReplaceImmediate: {
        uint8_t length = in.Byte();
        uint8_t bytes[kImmediateSize];
        in.Raw(bytes, sizeof(bytes));
        need(code, true);
        if (length > kImmediateSize) BadCode(c, code, "updating");
        ReplaceWithImmediate(v, bytes, length);
        break;
      }
      case kReplaceBaseTypes: {
        uint16_t count = in.Short();
        need(code, false);
        if (v->typeID != kBaseTypeListType) FailIn(c, kErrUpdateBaseTypesNotList);
        v->segments.clear();
        v->size = 0;
        for (uint16_t i = 0; i < count; ++i) {
          uint8_t id[kImmediateSize];
          in.Raw(id, sizeof(id));
          v->segments.push_back(ImmediateSegment(c, id, sizeof(id)));
          v->size += sizeof(id);
        }
        // Base types are written from the current segments, not from the original ones, so marking
        // the value after the change is enough.
        TouchValue(v, kTouchBaseTypes);
        break;
      }
      case kDeleteValueCode:
        need(code, false);
        RemoveValue(v);
        // The value is gone, so the group ends with it and no later operation can reach it through
        // v.
        v = nullptr;
        inGroup = false;
        break;
      default:
        BadCode(c, code, "updating");
    }
  }
}

void ApplyDeleteList(Container* c, Value* list) {
  UpdateReader in(c, list);
  Object* o = nullptr;
  for (;;) {
    uint8_t code = in.Byte();
    switch (code) {
      case kEndOfUpdates:
        return;
      case kDeleteObjectCode: {
        Object* gone = FindObject(c, in.Number());
        if (!gone) FailIn(c, kErrUpdateObjectMissing);
        DeleteObject(gone);
        // The current object may be the one just deleted. Clearing it makes a following
        // kDeleteNextPropertyCode fail until an object is named again.
        o = nullptr;
        break;
      }
      case kDeletePropertyCode:
        o = FindObject(c, in.Number());
        if (!o) FailIn(c, kErrUpdateObjectMissing);
        [[fallthrough]];
      case kDeleteNextPropertyCode: {
        uint32_t property = in.Number();
        if (!o) BadCode(c, code, "deleting");
        if (o->id < kFirstClientID) FailIn(c, kErrDeleteStandardObject);
        DeleteProperty(o, property);
        break;
      }
      default:
        BadCode(c, code, "deleting");
    }
  }
}

// Freed space is not recorded while the updates are applied, on every way out.
class Applying {
 public:
  // The earlier state is remembered and put back, so a nested use does not switch the mark off too
  // soon.
  explicit Applying(Container* c) : c_(c), was_(c->applying) { c->applying = true; }
  ~Applying() { c_->applying = was_; }
  Applying(const Applying&) = delete;
  Applying& operator=(const Applying&) = delete;

 private:
  Container* c_;
  bool was_;
};

}  // namespace

void ApplyUpdates(Container* c) {
  Applying applying(c);
  // The objects are listed before any update runs, because applying updates moves and removes
  // values and would disturb the walk.
  SVector<Object*> touched(SessionAllocator<Object*>(c->session, c, kErrNoValueBufferMemory));
  c->toc->Walk(kFirstClientID, UINT32_MAX, [&](Object* o) {
    if (Value* v = FindValue(o, kValueUpdatesProperty, kUpdatesDataType))
      if (!(v->flags & kValFromTarget)) touched.push_back(o);
    return true;
  });
  // Value updates run before the delete list. A value may have been moved out of an object or
  // property that was then deleted, and the move can only find it while its old place still
  // exists.
  for (Object* o : touched) {
    Value* updates = FindValue(o, kValueUpdatesProperty, kUpdatesDataType);
    ApplyValueUpdates(c, o, updates);
    RemoveValue(updates);
  }
  Object* toc = FindObject(c, kTocObjectID);
  if (Value* list = toc ? FindValue(toc, kDeleteListProperty, kUpdatesDataType) : nullptr) {
    list->flags &= ~kValProtected;
    ApplyDeleteList(c, list);
    RemoveValue(list);
  }
}

}  // namespace scx::container
