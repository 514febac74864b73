// Reading the TOC into the container's index, and writing the global names,
// the TOC with its own patched entries, and the label.
#include <algorithm>
#include <cstring>

#include "storage/container/Records.h"

namespace scx::container {

namespace {

enum TocCode : uint8_t {
  kObjectEntry = 1,
  kPropertyEntry = 2,
  kTypeEntry = 3,
  kGenerationEntry = 4,
  kSegmentEntry = 5,
  kContinuedSegmentEntry = 6,
  kLongSegmentEntry = 7,
  kLongContinuedSegmentEntry = 8,
  kImmediateEntry0 = 9,  // 9 to 13: the last segment, 0 to 4 immediate bytes
  kImmediateEntry4 = 13,
  kContinuedImmediateEntry = 14,
  kReferenceListEntry = 15,
  kFirstReservedEntry = 16,    // 16 and 17 hold 4 bytes,
  kFirstReserved8Entry = 18,   // 18 to 20 hold 8,
  kFirstReserved12Entry = 21,  // 21 to 23 hold 12
  kLastReservedEntry = 23,
  kEndOfBlock = 24,
  kFiller = 255,
};

// Bytes after the code byte, by code.
uint32_t DataSize(uint8_t code) {
  switch (code) {
    case kObjectEntry:
    case kLongSegmentEntry:
    case kLongContinuedSegmentEntry:
      return 12;
    case kPropertyEntry:
    case kSegmentEntry:
    case kContinuedSegmentEntry:
      return 8;
    case kTypeEntry:
    case kGenerationEntry:
    case kContinuedImmediateEntry:
    case kReferenceListEntry:
      return 4;
    default:
      break;
  }
  if (code > kImmediateEntry0 && code <= kImmediateEntry4) return kImmediateSize;
  if (code >= kFirstReservedEntry && code < kFirstReserved8Entry) return 4;
  if (code >= kFirstReserved8Entry && code < kFirstReserved12Entry) return 8;
  if (code >= kFirstReserved12Entry && code <= kLastReservedEntry) return 12;
  return 0;
}

class TocLoader {
 public:
  TocLoader(Container* c, TocPass pass) : c_(c), pass_(pass) {}

  void Load(uint32_t offset, uint32_t size) {
    Container* c = c_;
    if (uint64_t{offset} + size > c->physicalEnd) FailIn(c, kErrTocShortRead);
    const uint32_t block = c->blockSize;
    SVector<uint8_t> buffer(SessionAllocator<uint8_t>(c->session, c, kErrNoTocBufferMemory));
    buffer.resize(std::min(block, size));
    for (uint32_t pos = 0; pos < size;) {
      uint32_t n = std::min(block, size - pos);
      if (StreamRead(c, uint64_t{offset} + pos, buffer.data(), n) != n) FailIn(c, kErrTocShortRead);
      DecodeBlock(buffer.data(), n);
      pos += n;
    }
    if (undefined_) FailIn(c, kErrUndefinedObjects, {DecimalText(undefined_)});
    SVector<uint32_t> references(SessionAllocator<uint32_t>(c->session, c, kErrNoTocBufferMemory));
    uint32_t undefined = 0;
    c->toc->Walk(0, UINT32_MAX, [&](Object* o) {
      Finish(o);
      // A client type or property is defined by its name; one without lives
      // only by values that can be deleted, and the next TOC would still name it.
      if (o->id >= kFirstClientID && (o->IsType() || o->IsProperty()) && !o->name) ++undefined;
      for (const PropertyEntry& e : o->properties)
        for (const Value* v : e.values)
          if (v->referencesID) references.push_back(v->referencesID);
      return true;
    });
    undefined += UndefinedReferencesObjects(references);
    if (undefined) FailIn(c, kErrUndefinedObjects, {DecimalText(undefined)});
  }

 private:
  void DecodeBlock(const uint8_t* b, uint32_t n) {
    for (uint32_t i = 0; i < n;) {
      uint8_t code = b[i];
      if (code == kFiller) {
        ++i;
        continue;
      }
      if (code == kEndOfBlock) return;
      if (code == 0 || code > kEndOfBlock) FailIn(c_, kErrInvalidTocCode, {HexText(code)});
      if (code == kLongSegmentEntry || code == kLongContinuedSegmentEntry) FailIn(c_, kErrLongSegment);
      if (code >= kFirstReservedEntry && code <= kLastReservedEntry) FailIn(c_, kErrReservedTocCode, {HexText(code)});
      uint32_t size = DataSize(code);
      if (size > n - i - 1) FailIn(c_, kErrEntryPastBlock);
      if (first_ && code != kObjectEntry) FailIn(c_, kErrFirstNotObject);
      first_ = false;
      Entry(code, b + i + 1);
      i += 1 + size;
    }
  }

  uint32_t Number(const uint8_t* p) { return ExtractNumber(c_, p); }

  static uint32_t NonZero(Container* c, uint32_t id) {
    if (id == 0) FailIn(c, kErrObjectIDZero);
    return id;
  }

  void Entry(uint8_t code, const uint8_t* p) {
    switch (code) {
      case kObjectEntry:
        object_ = NonZero(c_, Number(p));
        property_ = NonZero(c_, Number(p + 4));
        type_ = NonZero(c_, Number(p + 8));
        return;
      case kPropertyEntry:
        property_ = NonZero(c_, Number(p));
        type_ = NonZero(c_, Number(p + 4));
        return;
      case kTypeEntry:
        type_ = NonZero(c_, Number(p));
        return;
      case kGenerationEntry:
        generation_ = Number(p);
        return;
      case kReferenceListEntry:
        references_ = NonZero(c_, Number(p));
        if (InPass()) Ensure(references_, kObjPlain, true);
        return;
      default:
        Data(code, p);
    }
  }

  // An ID used as a property, type or references object before (or
  // without) its own entries.
  Object* Ensure(uint32_t id, uint16_t kind, bool counted) {
    Object* o = FindObject(c_, id);
    if (!o) {
      uint16_t flags = kind;
      if (counted) {
        flags |= kObjUndefined | kObjCountedUndefined;
        ++undefined_;
      }
      return MakeObject(c_, id, flags);
    }
    CheckKind(o, kind);
    o->flags |= kind;
    return o;
  }

  void CheckKind(Object* o, uint16_t kind) {
    if ((kind == kObjType && o->IsProperty()) || (kind == kObjProperty && o->IsType()))
      FailIn(c_, kErrKindConflict, {DecimalText(o->id)});
  }

  Object* DefineOwner(uint32_t id) {
    uint16_t kind = property_ == kTypeNameProperty       ? kObjType
                    : property_ == kPropertyNameProperty ? kObjProperty
                                                         : kObjPlain;
    Object* o = FindObject(c_, id);
    if (!o) return MakeObject(c_, id, kind);
    CheckKind(o, kind);
    if (o->flags & kObjCountedUndefined) --undefined_;
    o->flags &= ~(kObjUndefined | kObjCountedUndefined);
    o->flags |= kind;
    return o;
  }

  // The first pass over the values an updating container made takes the
  // names and the update data; the second, after the updates, the rest.
  bool InPass() const {
    bool early =
        property_ == kTypeNameProperty || property_ == kPropertyNameProperty || property_ == kValueUpdatesProperty;
    return pass_ == TocPass::kAll || (pass_ == TocPass::kNamesAndUpdates) == early;
  }

  void Data(uint8_t code, const uint8_t* p) {
    if (!InPass()) {
      references_ = 0;
      return;
    }
    // What an updating container made lies among the client's objects only.
    if (pass_ != TocPass::kAll && object_ < kFirstClientID) FailIn(c_, kErrBadNewValuesToc);
    Object* o = DefineOwner(object_);
    Ensure(property_, kObjProperty, property_ >= kFirstClientID);
    // Older writers typed the TOC value 4, the ID of its own property.
    if (type_ != kOldTocType || property_ != kTocProperty) Ensure(type_, kObjType, type_ >= kFirstClientID);
    PropertyEntry* e = FindEntry(o, property_);
    Value* v = e && !e->values.empty() && (e->values.back()->flags & kValContinued) ? e->values.back() : nullptr;
    if (v && v->typeID != type_) FailIn(c_, kErrContinuedTypeChanged);
    if (!v) v = MakeValue(c_, o, property_, type_, generation_);
    Segment s;
    s.container = c_;
    bool continued = code == kContinuedSegmentEntry || code == kContinuedImmediateEntry;
    if (code == kSegmentEntry || code == kContinuedSegmentEntry) {
      s.offset = Number(p);
      s.length = Number(p + 4);
      // Only the mark of a value written without data may point past the end.
      bool emptyMark = s.length == 0 && s.offset == kEmptySegmentOffset;
      if (!emptyMark && uint64_t{s.offset} + s.length > c_->sizeAtOpen)
        FailIn(c_, kErrSegmentPastEnd, {DecimalText(s.offset), DecimalText(s.length)});
    } else {
      uint32_t length = code == kContinuedImmediateEntry ? kImmediateSize : code - kImmediateEntry0;
      if (length == kImmediateSize && type_ == kTocType) {
        uint32_t number = Number(p);
        s = ImmediateSegment(c_, &number, length);
      } else {
        s = ImmediateSegment(c_, p, length);
      }
    }
    if (uint64_t{v->size} + s.length > UINT32_MAX)
      FailIn(c_, kErrSegmentPastEnd, {DecimalText(s.offset), DecimalText(s.length)});
    v->segments.push_back(s);
    v->size += s.length;
    if (continued) {
      v->flags |= kValContinued;
    } else {
      v->flags = static_cast<uint16_t>((v->flags & ~kValContinued) | kValComplete);
    }
    if (references_ && !v->referencesID) v->referencesID = references_;
    references_ = 0;
  }

  void Finish(Object* o) {
    if (Value* list = FindValue(o, kReferenceListProperty, kReferenceListType)) {
      list->flags |= kValProtected;
      o->flags |= kObjProtected;
    } else {
      LinkObject(c_, o);
    }
    for (uint32_t property : {kTypeNameProperty, kPropertyNameProperty}) {
      Value* name = FindValue(o, property, kGlobalNameType);
      if (name && !(name->flags & kValGlobalName)) ReadName(o, name);
    }
  }

  // A references object is defined by the one list it holds for its value, under
  // a client ID: the writer leaves out anything else (a value under the dynamic
  // property, records of IDs below the client range), and deleting a value takes
  // its references object along, from every other value that names it too.
  uint32_t UndefinedReferencesObjects(SVector<uint32_t>& ids) {
    std::sort(ids.begin(), ids.end());
    uint32_t undefined = 0;
    for (auto at = ids.begin(); at != ids.end();) {
      auto next = std::upper_bound(at, ids.end(), *at);
      Object* r = FindObject(c_, *at);
      bool defined =
          next - at == 1 && r && r->id >= kFirstClientID && FindValue(r, kReferenceListProperty, kReferenceListType);
      if (!defined) ++undefined;
      at = next;
    }
    return undefined;
  }

  void ReadName(Object* o, Value* v) {
    Container* c = c_;
    if (v->size > c->sizeAtOpen) FailIn(c, kErrNameRead);
    if (v->size == 0) FailIn(c, kErrNameNotTerminated);
    SVector<char> text(SessionAllocator<char>(c->session, c, kErrNoNameReadMemory));
    text.resize(v->size);
    if (ReadValueBytes(v, text.data(), 0, v->size) != v->size) FailIn(c, kErrNameRead);
    if (text.back() != '\0' || std::memchr(text.data(), 0, text.size() - 1)) FailIn(c, kErrNameNotTerminated);
    std::string_view name(text.data(), text.size() - 1);
    if (o->name) FailIn(c, kErrNameHoldsOtherValues, {DecimalText(o->id), name});
    EnterGlobalName(c, o, name);
    bool inFile = v->segments.size() == 1 && !v->segments[0].IsImmediate();
    MakeNameValue(c, v, inFile ? v->segments[0].offset : kNameNotWritten);
  }

  Container* c_;
  TocPass pass_;
  bool first_ = true;
  uint32_t object_ = 0;
  uint32_t property_ = 0;
  uint32_t type_ = 0;
  uint32_t generation_ = 0;
  uint32_t references_ = 0;
  uint32_t undefined_ = 0;
};

class TocWriter {
 public:
  static constexpr size_t kNoPatch = SIZE_MAX;

  explicit TocWriter(Container* c)
      : c_(c), out_(SessionAllocator<uint8_t>(c->session, c, kErrNoTocBufferMemory)), block_(c->blockSize) {}

  // ownOnly: the values this container made, not those of a lower layer.
  void WriteObject(Object* o, bool ownOnly = false) {
    for (PropertyEntry& e : o->properties) {
      if (e.propertyID == kDynamicValueProperty) continue;
      // Names and other records of the format's own objects are not stored.
      if (o->id < kFirstClientID && e.propertyID >= kGlobalNameType) continue;
      for (Value* v : e.values)
        if (!ownOnly || !(v->flags & kValFromTarget)) WriteValue(o, e.propertyID, v);
    }
  }

  void End() {
    if (out_.size() % 4) {
      out_.push_back(kEndOfBlock);
      while (out_.size() % 4) out_.push_back(0xFF);
    }
  }

  SVector<uint8_t>& Bytes() { return out_; }
  size_t tocPatch = kNoPatch;
  size_t containerPatch = kNoPatch;
  size_t newValuesPatch = kNoPatch;

 private:
  void Begin(uint8_t code) {
    uint32_t size = 1 + DataSize(code);
    uint32_t used = static_cast<uint32_t>(out_.size() % block_);
    if (used && used + size > block_) {
      out_.push_back(kEndOfBlock);
      while (out_.size() % block_) out_.push_back(0xFF);
    }
    out_.push_back(code);
  }
  void Put(uint32_t number) {
    size_t at = out_.size();
    out_.resize(at + 4);
    FormatNumber(c_, &out_[at], number);
  }
  void Entry(uint8_t code, std::initializer_list<uint32_t> numbers) {
    Begin(code);
    for (uint32_t n : numbers) Put(n);
  }

  void WriteValue(Object* o, uint32_t property, Value* v) {
    Container* c = c_;
    if (v->segments.empty()) {
      ReportIn(c, kErrValueWithoutData, {DecimalText(o->id), PropertyNameOf(c, property)});
      Segment empty;
      empty.offset = kEmptySegmentOffset;
      empty.container = c;
      v->segments.push_back(empty);
    }
    if (o->id != object_) {
      Entry(kObjectEntry, {o->id, property, v->typeID});
    } else if (property != property_) {
      Entry(kPropertyEntry, {property, v->typeID});
    } else {
      Entry(kTypeEntry, {v->typeID});
    }
    object_ = o->id;
    property_ = property;
    if (v->generation != generation_) {
      Entry(kGenerationEntry, {v->generation});
      generation_ = v->generation;
    }
    if (v->referencesID) Entry(kReferenceListEntry, {v->referencesID});
    for (size_t i = 0; i < v->segments.size(); ++i) {
      const Segment& s = v->segments[i];
      bool last = i + 1 == v->segments.size();
      if (s.IsImmediate()) {
        Begin(last ? static_cast<uint8_t>(kImmediateEntry0 + s.length)
                   : static_cast<uint8_t>(kContinuedImmediateEntry));
        if (s.length == 0) continue;
        size_t at = out_.size();
        out_.resize(at + kImmediateSize, 0);
        if (s.length == kImmediateSize && v->typeID == kTocType) {
          uint32_t number;
          std::memcpy(&number, s.immediate, sizeof(number));
          FormatNumber(c, &out_[at], number);
        } else {
          std::memcpy(&out_[at], s.immediate, s.length);
        }
        continue;
      }
      uint32_t offset = s.offset;
      if (offset != kEmptySegmentOffset && offset != kNameNotWritten) offset += c->baseOffset;
      Entry(last ? kSegmentEntry : kContinuedSegmentEntry, {offset, s.length});
      // The values the container reads back as its TOC, whole container and
      // new-values TOC, not others a damaged file gave the same property.
      if (v == c->tocValue) tocPatch = out_.size() - 8;
      if (v == c->containerValue) containerPatch = out_.size() - 8;
      if (v == c->newValuesTocValue) newValuesPatch = out_.size() - 8;
    }
  }

  Container* c_;
  SVector<uint8_t> out_;
  uint32_t block_;
  uint32_t object_ = 0;
  uint32_t property_ = 0;
  uint32_t generation_ = 0;
};

// Makes the free-list value match the free ranges, or removes it.
void StoreFreeList(Container* c) {
  Object* toc = FindObject(c, kTocObjectID);
  if (!toc) return;
  Value* list = FindValue(toc, kFreeListProperty, kTocType);
  const auto& ranges = c->freeSpace.Ranges();
  if (ranges.empty()) {
    if (list) RemoveValue(list);
    return;
  }
  if (!list) {
    list = MakeValue(c, toc, kFreeListProperty, kTocType, c->generation);
    list->flags |= kValProtected;
  }
  list->segments.clear();
  list->size = 0;
  for (const FreeRange& r : ranges) {
    list->segments.push_back(FileSegment(c, r.offset, r.length));
    list->size += r.length;
  }
}

}  // namespace

void LoadToc(Container* c) { TocLoader(c, TocPass::kAll).Load(c->tocOffset, c->tocSize); }

void LoadTocAt(Container* c, uint32_t offset, uint32_t size, TocPass pass) { TocLoader(c, pass).Load(offset, size); }

void WriteGlobalNames(Container* c) {
  for (auto& [name, o] : c->globalNames) {
    if (o->id < kFirstClientID) continue;
    Value* v = FindValue(o, o->IsType() ? kTypeNameProperty : kPropertyNameProperty, kGlobalNameType);
    if (!v || v->segments.empty()) FailIn(c, kErrNameWithoutText, {name});
    Segment& s = v->segments[0];
    if (s.offset != kNameNotWritten) continue;
    const uint32_t n = static_cast<uint32_t>(name.size() + 1);
    uint32_t freeOffset = 0, freeLength = 0;
    bool intoFreeRange =
        (c->useFlags & kModeUpdateInPlace) && c->freeSpace.Allocate(n, FreeSpace::Need::kAll, freeOffset, freeLength);
    uint64_t at = intoFreeRange ? freeOffset : c->logicalEnd;
    if (!TryStreamWriteAt(c, at, name.c_str(), n)) FailIn(c, kErrNameWrite, {name});
    if (!intoFreeRange) c->logicalEnd = at + n;
    s.offset = static_cast<uint32_t>(at);
  }
}

namespace {

// Walks every object into a TOC for the current free space; patched later,
// once its place and the container's end are known.
enum class TocPart { kAll, kOwnObjects, kNewValues };

TocWriter BuildToc(Container* c, TocPart part = TocPart::kAll) {
  if (part != TocPart::kNewValues) {
    // One segment each, patched once the TOC's place is known.
    for (Value* v : {c->tocValue, c->containerValue, c->newValuesTocValue})
      if (v && v->segments.size() != 1) SetSingleSegment(v, 0, 0);
    StoreFreeList(c);
    if (c->deletedBytesValue) SetImmediateNumber(c->deletedBytesValue, c->freeSpace.DeletedBytes());
  }
  TocWriter writer(c);
  // An updating container's own TOC holds its TOC object; the new-values TOC
  // what it made among the client's objects.
  const uint32_t first = part == TocPart::kNewValues ? uint32_t{kFirstClientID} : 1u;
  const uint32_t last = part == TocPart::kOwnObjects ? kFirstClientID - 1 : UINT32_MAX;
  // The type of a dynamic target value is needed before the target opens.
  const uint32_t targetType = c->targetValue ? c->targetValue->typeID : 0;
  c->toc->Walk(first, last, [&](Object* o) {
    if (part != TocPart::kNewValues || o->id != targetType) writer.WriteObject(o, part == TocPart::kNewValues);
    return true;
  });
  if (part == TocPart::kOwnObjects && targetType >= kFirstClientID)
    if (Object* type = FindObject(c, targetType)) writer.WriteObject(type, true);
  writer.End();
  return writer;
}

// Fills in the TOC value and the container value of a TOC at tocStart whose
// label is written at labelAt.
void PatchToc(Container* c, TocWriter& writer, uint64_t tocStart, uint64_t labelAt) {
  SVector<uint8_t>& toc = writer.Bytes();
  if (labelAt + kLabelSize > UINT32_MAX) FailIn(c, kErrTocWrite);
  if (writer.tocPatch == TocWriter::kNoPatch) FailIn(c, kErrTocPatchMissing);
  if (writer.containerPatch == TocWriter::kNoPatch) FailIn(c, kErrContainerPatchMissing);
  FormatNumber(c, &toc[writer.tocPatch], static_cast<uint32_t>(tocStart) + c->baseOffset);
  FormatNumber(c, &toc[writer.tocPatch + 4], static_cast<uint32_t>(toc.size()));
  FormatNumber(c, &toc[writer.containerPatch], 0);
  FormatNumber(c, &toc[writer.containerPatch + 4], static_cast<uint32_t>(labelAt + kLabelSize));
}

// The state after a TOC at tocStart of tocSize bytes and its label at labelAt.
void NoteTocWritten(Container* c, uint64_t tocStart, uint32_t tocSize, uint64_t labelAt) {
  if (c->tocValue) SetSingleSegment(c->tocValue, static_cast<uint32_t>(tocStart) + c->baseOffset, tocSize);
  if (c->containerValue) SetSingleSegment(c->containerValue, 0, static_cast<uint32_t>(labelAt + kLabelSize));
  c->tocOffset = static_cast<uint32_t>(tocStart);
  c->tocSize = tocSize;
  c->physicalEnd = labelAt + kLabelSize;
  c->logicalEnd = tocStart + tocSize;
}

// A container updated in place that nothing changed: the TOC it would write
// over its old one is the one in the file, and the label as well, so nothing
// is written and the file keeps its size and bytes.
bool OldTocStands(Container* c, const FreeRange& old) {
  if (c->logicalEnd != c->sizeAtOpen || c->physicalEnd != c->sizeAtOpen || old.End() != c->sizeAtOpen ||
      old.length != uint64_t{c->tocSize} + kLabelSize || old.offset % 4 || c->baseOffset)
    return false;
  FreeSpace before = c->freeSpace;
  c->freeSpace.Add(old.offset, old.length);
  c->freeSpace.DropFrom(old.offset);
  TocWriter writer = BuildToc(c);
  SVector<uint8_t>& toc = writer.Bytes();
  bool same = toc.size() == c->tocSize;
  if (same) {
    PatchToc(c, writer, old.offset, old.offset + toc.size());
    SVector<uint8_t> file(SessionAllocator<uint8_t>(c->session, c, kErrNoTocBufferMemory));
    file.resize(toc.size());
    same = StreamRead(c, old.offset, file.data(), c->tocSize) == c->tocSize && file == toc;
  }
  if (!same) {
    c->freeSpace = before;
    BuildToc(c);  // the free list and count as they were
    return false;
  }
  NoteTocWritten(c, old.offset, c->tocSize, old.offset + c->tocSize);
  return true;
}

}  // namespace

namespace {

// Before a TOC is written: the seed stored, the space freed since merged.
// Updated in place, the old TOC and label become free too, but never take the
// new TOC, so that a close cut short leaves the old label naming a whole TOC.
bool BeginTocWrite(Container* c, FreeRange& old) {
  if (c->seedValue) SetImmediateNumber(c->seedValue, c->nextID);
  const bool replacing = c->oldTocPending;
  old = {c->tocOffset,
         static_cast<uint32_t>(std::min<uint64_t>(uint64_t{c->tocSize} + kLabelSize, c->physicalEnd - c->tocOffset))};
  c->oldTocPending = false;
  c->freeSpace.MergePending();
  return replacing;
}

}  // namespace

void WriteTocAndLabel(Container* c) {
  FreeRange old{};
  const bool replacing = BeginTocWrite(c, old);
  c->freeSpace.DropShortRanges();
  if (replacing && OldTocStands(c, old)) return;

  // A free range at the end of the data takes the TOC, and the stream is cut
  // there; a stream that cannot be cut keeps the rest as free space, which is
  // sound only for bytes no label read at opening names.
  const auto& ranges = c->freeSpace.Ranges();
  if (!ranges.empty() && ranges.back().End() == c->logicalEnd && ranges.back().offset >= c->baseOffset &&
      (c->handlers.truncate || ranges.back().offset >= c->sizeAtOpen)) {
    c->logicalEnd = ranges.back().offset;
  }
  uint64_t start = c->physicalEnd;
  if (c->logicalEnd < c->physicalEnd) {
    bool cut = c->handlers.truncate && c->handlers.truncate(c->stream, static_cast<CMCount>(c->logicalEnd));
    if (cut) c->physicalEnd = c->logicalEnd;
    start = c->logicalEnd;
  }
  if (replacing) c->freeSpace.Add(old.offset, old.length);
  c->freeSpace.DropFrom(start);

  const uint32_t pad = static_cast<uint32_t>((4 - start % 4) % 4);
  const uint64_t tocStart = start + pad;
  // The label goes at the stream's end. Old bytes left between the TOC and
  // there are free space; listing them can lengthen the TOC, so it is made
  // again until the range begins where the TOC ends.
  const uint64_t streamEnd = c->physicalEnd;
  const FreeSpace before = c->freeSpace;
  uint64_t surplusFrom = 0;
  TocWriter writer = BuildToc(c);
  for (int round = 0; round < 4; ++round) {
    uint64_t tocEnd = tocStart + writer.Bytes().size();
    uint64_t wanted = streamEnd > tocEnd + kLabelSize ? tocEnd : 0;
    if (wanted == surplusFrom) break;
    c->freeSpace = before;
    if (wanted) c->freeSpace.Add(static_cast<uint32_t>(wanted), static_cast<uint32_t>(streamEnd - wanted));
    surplusFrom = wanted;
    writer = BuildToc(c);
  }
  SVector<uint8_t>& toc = writer.Bytes();
  const uint64_t tocEnd = tocStart + toc.size();
  if (surplusFrom && surplusFrom != tocEnd) {
    c->freeSpace = before;
    surplusFrom = 0;
    writer = BuildToc(c);
  }
  const uint64_t labelAt = std::max(streamEnd, tocStart + writer.Bytes().size());
  PatchToc(c, writer, tocStart, labelAt);

  static const uint8_t kFill[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  const uint32_t tocSize = static_cast<uint32_t>(writer.Bytes().size());
  StreamWriteAt(c, start, kFill, pad, kErrTocWrite);
  StreamWriteAt(c, tocStart, writer.Bytes().data(), tocSize, kErrTocWrite);
  NoteTocWritten(c, tocStart, tocSize, labelAt);
  c->handlers.writeLabel(c->stream, c->magic, c->labelFlags, c->blockSize / kBlockUnit, c->majorVersion,
                         c->minorVersion, static_cast<uint32_t>(tocStart) + c->baseOffset, tocSize);
}

void WriteLayerTocs(Container* c) {
  FreeRange old{};
  const bool replacing = BeginTocWrite(c, old);
  if (replacing) {
    c->freeSpace.Add(old.offset, old.length);
    if (c->newValuesTocValue && c->newValuesTocValue->segments.size() == 1) {
      const Segment& s = c->newValuesTocValue->segments[0];
      if (!s.IsImmediate()) c->freeSpace.Add(s.offset, s.length);
    }
  }
  c->freeSpace.DropShortRanges();
  const uint64_t start = c->physicalEnd;
  c->freeSpace.DropFrom(start);
  const uint32_t pad = static_cast<uint32_t>((4 - start % 4) % 4);
  const uint64_t tocStart = start + pad;

  TocWriter own = BuildToc(c, TocPart::kOwnObjects);
  TocWriter added = BuildToc(c, TocPart::kNewValues);
  const uint32_t ownSize = static_cast<uint32_t>(own.Bytes().size());
  const uint32_t addedSize = static_cast<uint32_t>(added.Bytes().size());
  const uint64_t addedStart = tocStart + ownSize;
  const uint64_t labelAt = addedStart + addedSize;
  PatchToc(c, own, tocStart, labelAt);
  if (own.newValuesPatch == TocWriter::kNoPatch) FailIn(c, kErrNewValuesPatchMissing);
  FormatNumber(c, &own.Bytes()[own.newValuesPatch], static_cast<uint32_t>(addedStart) + c->baseOffset);
  FormatNumber(c, &own.Bytes()[own.newValuesPatch + 4], addedSize);

  static const uint8_t kFill[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  StreamWriteAt(c, start, kFill, pad, kErrTocWrite);
  StreamWriteAt(c, tocStart, own.Bytes().data(), ownSize, kErrTocWrite);
  StreamWriteAt(c, addedStart, added.Bytes().data(), addedSize, kErrTocWrite);
  NoteTocWritten(c, tocStart, ownSize, labelAt);
  if (c->newValuesTocValue)
    SetSingleSegment(c->newValuesTocValue, static_cast<uint32_t>(addedStart) + c->baseOffset, addedSize);
  c->handlers.writeLabel(c->stream, c->magic, c->labelFlags, c->blockSize / kBlockUnit, c->majorVersion,
                         c->minorVersion, static_cast<uint32_t>(tocStart) + c->baseOffset, ownSize);
}

}  // namespace scx::container
