// Opening, creating, flushing, closing and aborting containers, and the
// checks and stream access the rest of the library shares.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "storage/container/DynamicValues.h"
#include "storage/container/Records.h"

namespace scx::container {

Value::Value(Container* c, Object* o, uint32_t property, uint32_t type, uint32_t gen)
    : object(o),
      propertyID(property),
      segments(SessionAllocator<Segment>(c->session, c, kErrNoValueMemory)),
      typeID(type),
      container(c),
      generation(gen) {}

Object::Object(Container* c, uint32_t objectID, uint16_t kind)
    : id(objectID),
      properties(SessionAllocator<PropertyEntry>(c->session, c, kErrNoPropertyMemory)),
      entryIndex(SessionAllocator<std::pair<const uint32_t, uint32_t>>(c->session, c, 0)),
      container(c),
      flags(kind) {}

Container::Container(Session* s, const char* type)
    : session(s),
      typeName(type, SessionAllocator<char>(s, nullptr, kErrNoContainerMemory)),
      globalNames(SessionAllocator<std::pair<const SString, Object*>>(s, this, kErrNoNameMemory)),
      freeSpace(s, this),
      deletedObjects(SessionAllocator<Object*>(s, this, kErrNoObjectMemory)),
      touches(SessionAllocator<TouchRecord*>(s, this, kErrNoTouchMemory)),
      deletedTargetObjects(SessionAllocator<uint32_t>(s, this, kErrNoTouchMemory)),
      appliedBelow(SessionAllocator<TouchRecord*>(s, this, kErrNoTouchMemory)),
      deletedDeeperObjects(SessionAllocator<uint32_t>(s, this, kErrNoTouchMemory)),
      freedBelow(SessionAllocator<FreeRange>(s, this, kErrNoTouchMemory)),
      embedded(SessionAllocator<Container*>(s, this, kErrNoEmbeddedMemory)) {
  std::memcpy(magic, kLabelMagic, sizeof(magic));
}

Container::~Container() = default;

Container* CheckContainer(CMContainer handle) {
  Container* c = ToContainer(handle);
  if (!c || c->self != c || !c->session || c->session->self != c->session) throw CallAbort{};
  return c;
}

Object* CheckObject(CMObject handle, Kind kind) {
  Object* o = ToObject(handle);
  if (!o) throw CallAbort{};
  Container* c = CheckContainer(ToHandle(o->container));
  if (o->flags & kObjDeleted) FailIn(c, kErrDeletedObject);
  if (kind == Kind::kType && !o->IsType()) FailIn(c, kErrWrongKind, {"type"});
  if (kind == Kind::kProperty && !o->IsProperty()) FailIn(c, kErrWrongKind, {"property"});
  return o;
}

Value* CheckValue(CMValue handle) {
  Value* v = ToValue(handle);
  if (!v || v->self != v) throw CallAbort{};
  CheckContainer(ToHandle(v->container));
  return v;
}

void CheckSameContainer(Container* a, Container* b) {
  if (a != b) FailIn(a, kErrMixedContainers, {ContainerName(a), ContainerName(b)});
}

const char* ContainerName(Container* c) {
  if (c->streamOpen && c->handlers.returnContainerName) {
    const char* name = c->handlers.returnContainerName(c->stream);
    if (name) return name;
  }
  return c->typeName.c_str();
}

void ReportIn(Container* c, CMErrorNbr code, std::initializer_list<std::string_view> inserts) {
  std::string_view all[8];
  size_t n = 0;
  bool nameFirst = code == kErrBadMagic || code == kErrBadVersion;
  if (nameFirst) all[n++] = ContainerName(c);
  for (std::string_view s : inserts)
    if (n < 7) all[n++] = s;
  if (!nameFirst) all[n++] = ContainerName(c);
  switch (n) {
    case 1:
      Report(c->session, code, {all[0]});
      break;
    case 2:
      Report(c->session, code, {all[0], all[1]});
      break;
    case 3:
      Report(c->session, code, {all[0], all[1], all[2]});
      break;
    case 4:
      Report(c->session, code, {all[0], all[1], all[2], all[3]});
      break;
    case 5:
      Report(c->session, code, {all[0], all[1], all[2], all[3], all[4]});
      break;
    default:
      Report(c->session, code, {all[0], all[1], all[2], all[3], all[4], all[5]});
      break;
  }
}

void FailIn(Container* c, CMErrorNbr code, std::initializer_list<std::string_view> inserts) {
  ReportIn(c, code, inserts);
  throw CallAbort{};
}

void FormatNumber(Container* c, uint8_t* destination, uint32_t value) {
  c->handlers.formatData(c->stream, destination, 4, &value);
}

uint32_t ExtractNumber(Container* c, const uint8_t* source) {
  uint32_t v = 0;
  c->handlers.extractData(c->stream, source, 4, &v);
  return v;
}

uint32_t StreamRead(Container* c, uint64_t position, void* buffer, uint32_t n) {
  if (!n || position > UINT32_MAX) return 0;
  c->handlers.setPos(c->stream, static_cast<CMCount>(position), kCMSeekSet);
  CMSize got = c->handlers.read(c->stream, buffer, 1, n);
  return std::min<CMSize>(got, n);
}

bool TryStreamWriteAt(Container* c, uint64_t position, const void* buffer, uint32_t n) {
  if (!n) return true;
  if (position + n > UINT32_MAX) return false;
  c->handlers.setPos(c->stream, static_cast<CMCount>(position), kCMSeekSet);
  CMSize put = c->handlers.write(c->stream, const_cast<void*>(buffer), 1, n);
  if (put != n) return false;
  c->physicalEnd = std::max(c->physicalEnd, position + n);
  return true;
}

void StreamWriteAt(Container* c, uint64_t position, const void* buffer, uint32_t n, CMErrorNbr errorCode) {
  if (!TryStreamWriteAt(c, position, buffer, n)) FailIn(c, errorCode);
}

uint64_t StreamAppend(Container* c, const void* buffer, uint32_t n, CMErrorNbr errorCode) {
  uint64_t at = c->logicalEnd;
  StreamWriteAt(c, at, buffer, n, errorCode);
  c->logicalEnd = at + n;
  return at;
}

namespace {

// Binds the stream operations; the missing required ones give error 9.
void BindHandlers(Container* c, bool writing) {
  StreamHandlers& h = c->handlers;
  CMMetaHandler mh = c->metaHandler;
  auto get = [&](const char* name) { return mh(nullptr, name); };
  h.openStream = reinterpret_cast<CMOpenStreamHandler>(get("CMLib:OpenStream"));
  h.closeStream = reinterpret_cast<CMCloseStreamHandler>(get("CMLib:CloseStream"));
  h.flushStream = reinterpret_cast<CMFlushStreamHandler>(get("CMLib:FlushStream"));
  h.setPos = reinterpret_cast<CMSetPosStreamHandler>(get("CMLib:SetPosStream"));
  h.getPos = reinterpret_cast<CMGetPosStreamHandler>(get("CMLib:GetPosStream"));
  h.read = reinterpret_cast<CMReadStreamHandler>(get("CMLib:ReadStream"));
  h.write = reinterpret_cast<CMWriteStreamHandler>(get("CMLib:WriteStream"));
  h.eof = reinterpret_cast<CMEofStreamHandler>(get("CMLib:EofStream"));
  h.truncate = reinterpret_cast<CMTruncateStreamHandler>(get("CMLib:TruncateStream"));
  h.size = reinterpret_cast<CMSizeStreamHandler>(get("CMLib:SizeStream"));
  h.readLabel = reinterpret_cast<CMReadLabelHandler>(get("CMLib:ReadLabel"));
  h.writeLabel = reinterpret_cast<CMWriteLabelHandler>(get("CMLib:WriteLabel"));
  h.returnParentValue = reinterpret_cast<CMReturnParentValueHandler>(get("CMLib:ReturnParentValue"));
  h.returnContainerName = reinterpret_cast<CMReturnContainerNameHandler>(get("CMLib:ReturnContainerName"));
  h.targetType = reinterpret_cast<CMReturnTargetTypeHandler>(get("CMLib:TargetContainerDynamicValueType"));
  h.extractData = reinterpret_cast<CMExtractDataHandler>(get("CMLib:ExtractData"));
  h.formatData = reinterpret_cast<CMFormatDataHandler>(get("CMLib:FormatData"));

  std::string missing;
  auto need = [&](bool present, const char* name) {
    if (present) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  need(h.openStream, "CMLib:OpenStream");
  need(h.closeStream, "CMLib:CloseStream");
  need(h.setPos, "CMLib:SetPosStream");
  need(h.getPos, "CMLib:GetPosStream");
  if (!writing) need(h.read, "CMLib:ReadStream");
  if (writing) need(h.write, "CMLib:WriteStream");
  need(h.size, "CMLib:SizeStream");
  if (!writing) need(h.readLabel, "CMLib:ReadLabel");
  if (writing) need(h.writeLabel, "CMLib:WriteLabel");
  need(h.extractData, "CMLib:ExtractData");
  need(h.formatData, "CMLib:FormatData");
  // Reading the TOC back and reading value data need ReadStream in every mode.
  if (writing) need(h.read, "CMLib:ReadStream");
  if (!missing.empty()) Fail(c->session, kErrMissingHandlers, {missing});
}

bool SameMagic(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 8) == 0; }

std::string MagicText(const uint8_t* m) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    out += kDigits[m[i] >> 4];
    out += kDigits[m[i] & 0xF];
  }
  return out;
}

void ReadLabelAndToc(Container* c) {
  uint8_t found[8] = {};
  CMContainerFlags flags = 0;
  CMCount blockKB = 0, major = 0, minor = 0, tocOffset = 0, tocSize = 0;
  c->handlers.readLabel(c->stream, found, &flags, &blockKB, &major, &minor, &tocOffset, &tocSize);
  if (!SameMagic(found, kLabelMagic) && !SameMagic(found, kLabelMagicAlternate))
    FailIn(c, kErrBadMagic, {MagicText(kLabelMagic), MagicText(found)});
  bool readable = major <= 1 || (major == 2 && minor <= 1);
  // A block size of 0 would never advance through the TOC.
  bool blockOk = major <= 1 || (blockKB > 0 && blockKB <= 0xFFFF);
  if (!readable || !blockOk) FailIn(c, kErrBadVersion, {"2", "1", DecimalText(major), DecimalText(minor)});
  c->labelFlags = flags;
  c->majorVersion = static_cast<uint16_t>(major);
  c->minorVersion = static_cast<uint16_t>(minor);
  c->blockSize = major > 1 ? blockKB * kBlockUnit : kBlockUnit;
  c->tocOffset = tocOffset;
  c->tocSize = tocSize;
  LoadToc(c);
}

struct StandardObject {
  uint32_t id;
  uint16_t kind;
  const char* name;
};

// clang-format off
constexpr StandardObject kStandardObjects[] = {
    {kSeedProperty, kObjProperty, "CMLib:Global_Name_TOC_Seed"},
    {kMinSeedProperty, kObjProperty, "CMLib:Global_Name_TOC_MinSeed"},
    {kTocProperty, kObjProperty, "CMLib:Global_Name_TOC_Object"},
    {kContainerProperty, kObjProperty, "CMLib:Global_Name_TOC_Container"},
    {kDeletedBytesProperty, kObjProperty, "CMLib:Global_Name_TOC_Deleted"},
    {kFreeListProperty, kObjProperty, "CMLib:Global_Name_TOC_Free"},
    {kNewValuesTocProperty, kObjProperty, "CMLib:Global_Name_TOC_NewValuesTOC"},
    {kTargetProperty, kObjProperty, "CMLib:Global_Name_TOC_Target"},
    {kDeleteListProperty, kObjProperty, "CMLib:Global_Name_TOC_DeleteList"},
    {kTocType, kObjType, "CMLib:Global_Name_TOC_Type"},
    {kGlobalNameType, kObjType, nullptr},
    {kTypeNameProperty, kObjProperty, nullptr},
    {kPropertyNameProperty, kObjProperty, nullptr},
    {kDynamicValueProperty, kObjProperty, "CMLib:Dynamic_Value"},
    {kBaseTypeProperty, kObjProperty, "CMLib:Type_BaseType"},
    {kBaseTypeListType, kObjType, "CMLib:Type_BaseTypeList"},
    {kTargetContainerType, kObjType, "CMLib:Target_Container"},
    {kValueUpdatesProperty, kObjProperty, "CMLib:Type_ValueUpdates"},
    {kUpdatesDataType, kObjType, "CMLib:Type_UpdatesData"},
    {kReferenceListProperty, kObjProperty, nullptr},
    {kReferenceListType, kObjType, nullptr},
};
// clang-format on

void RegisterStandardObjects(Container* c) {
  for (const StandardObject& s : kStandardObjects) {
    if (s.name) {
      RegisterName(c, s.name, s.kind, s.id);
      continue;
    }
    Object* o = FindObject(c, s.id);
    if (!o) {
      o = MakeObject(c, s.id, s.kind);
      LinkObject(c, o);
    } else if ((s.kind == kObjType && o->IsProperty()) || (s.kind == kObjProperty && o->IsType())) {
      FailIn(c, kErrKindConflict, {DecimalText(s.id)});
    } else {
      o->flags |= s.kind;
    }
    o->flags |= kObjProtected;
  }
  c->dynamicValueProperty = FindObject(c, kDynamicValueProperty);
  c->baseTypeProperty = FindObject(c, kBaseTypeProperty);
}

struct ContainerFree {
  void operator()(Container* c) const { FreeContainer(c); }
};
// Frees the container, closing its stream, on every path out unless released.
using ContainerPtr = std::unique_ptr<Container, ContainerFree>;

std::string FlagNames(uint16_t flags) {
  std::string names;
  auto add = [&](uint16_t bit, const char* name) {
    if (!(flags & bit)) return;
    if (!names.empty()) names += ", ";
    names += name;
  };
  add(kCMUpdateByAppend, "kCMUpdateByAppend");
  add(kCMUpdateTarget, "kCMUpdateTarget");
  add(kCMConverting, "kCMConverting");
  return names;
}

// The steps opening and creating share: the record, the handlers, the
// stream, the label and TOC of an existing container, the standard names.
enum class Opening { kExisting, kNew };

ContainerPtr OpenCommon(Session* s, CMRefCon attachment, const char* typeName, uint16_t useFlags,
                        CMContainerFlags containerFlags, uint32_t generation, Opening opening) {
  ContainerPtr c(NewRecord<Container>(s, nullptr, kErrNoContainerMemory, s, typeName));
  auto it = s->metaHandlers.find(std::string_view(typeName));
  if (it == s->metaHandlers.end()) Fail(s, kErrNoMetaHandler, {typeName});
  if (!it->second) Fail(s, kErrNullMetaHandler, {typeName});
  c->metaHandler = it->second;
  c->useFlags = useFlags;
  bool writing = useFlags & (kModeWriting | kModeUpdateInPlace);
  BindHandlers(c.get(), writing);
  c->toc = NewRecord<TocIndex>(s, c.get(), kErrNoTocIndexMemory, s, c.get());
  c->labelFlags = containerFlags;
  c->generation = generation;

  const char* mode = (useFlags & (kModeConverting | kModeUpdateInPlace)) ? "rb+"
                     : (useFlags & kModeWriting)                         ? "wb+"
                                                                         : "rb";
  c->stream = c->handlers.openStream(attachment, mode);
  if (!c->stream) throw CallAbort{};  // the handler keeps its own status
  c->streamOpen = true;
  uint64_t size = c->handlers.size(c->stream);
  c->physicalEnd = c->logicalEnd = c->sizeAtOpen = size;
  if (opening == Opening::kExisting) ReadLabelAndToc(c.get());

  if (c->handlers.returnParentValue) {
    if (CMValue handle = c->handlers.returnParentValue(c->stream)) {
      Value* parent = BaseOf(CheckValue(handle));
      if (opening == Opening::kNew && parent->size != 0) FailIn(c.get(), kErrNewInFullParent);
      if (opening == Opening::kExisting && parent->size == 0) FailIn(c.get(), kErrOpenFromEmptyParent);
      parent->container->embedded.push_back(c.get());
      parent->flags |= kValEmbedded;
      c->parent = parent->container;
      c->parentValue = parent;
    }
  }
  c->tocLoaded = true;
  RegisterStandardObjects(c.get());
  if (s->openingTarget) {
    c->layerDepth = s->targetDepth;
    return c;
  }
  c->prev = s->lastContainer;
  (s->lastContainer ? s->lastContainer->next : s->firstContainer) = c.get();
  s->lastContainer = c.get();
  c->inSessionList = true;
  return c;
}

Value* TocValue(Container* c, uint32_t property, std::initializer_list<uint32_t> types, bool& present) {
  Object* toc = FindObject(c, kTocObjectID);
  PropertyEntry* e = toc ? FindEntry(toc, property) : nullptr;
  present = e != nullptr;
  if (!e) return nullptr;
  for (uint32_t t : types)
    if (Value* v = FindValue(toc, property, t)) return v;
  return nullptr;
}

uint32_t HighestObjectID(Container* c) {
  uint32_t highest = 0;
  c->toc->Walk(0, UINT32_MAX, [&](Object* o) {
    highest = o->id;
    return true;
  });
  return highest;
}

// Finds the TOC object's values of an opened container and checks them.
void CheckTocObject(Container* c) {
  bool present = false;
  if (!FindObject(c, kTocObjectID)) FailIn(c, kErrNoTocObject);
  Value* seed = TocValue(c, kSeedProperty, {kTocType, kOldSeedType}, present);
  uint32_t number = 0;
  if (!seed || !ReadNumberValue(seed, number)) FailIn(c, kErrBadSeed);
  // A seed at or below an object already there would hand out its ID again.
  uint32_t highest = HighestObjectID(c);
  if (number != 0 && number <= highest) FailIn(c, kErrBadSeed);
  c->seedValue = seed;
  c->nextID = number;
  c->generation = seed->generation;
  c->minSeed = kDefaultMinSeed;
  if (Value* minSeed = TocValue(c, kMinSeedProperty, {kTocType}, present)) {
    if (ReadNumberValue(minSeed, number)) c->minSeed = number;
    c->minSeedValue = minSeed;
  }
  Value* toc = TocValue(c, kTocProperty, {kTocType, kOldTocType}, present);
  if (!toc) FailIn(c, kErrBadTocValue);
  if (toc->size != c->tocSize) FailIn(c, kErrTocSizeDiffers);
  c->tocValue = toc;
  Value* whole = TocValue(c, kContainerProperty, {kTocType}, present);
  if (present && !whole) FailIn(c, kErrBadContainerValue);
  // Closing a container updated in place patches this value after the new TOC
  // is written; without it the file would be left with no label.
  if (!whole && (c->useFlags & kModeUpdateInPlace)) FailIn(c, kErrBadContainerValue);
  c->containerValue = whole;
  Value* deleted = TocValue(c, kDeletedBytesProperty, {kTocType, kOldSeedType}, present);
  if (!deleted || !ReadNumberValue(deleted, number)) FailIn(c, kErrBadContainerValue);
  c->deletedBytesValue = deleted;
  c->freeSpace.SetDeletedBytes(number);
  if (!TocValue(c, kNewValuesTocProperty, {kTocType}, present) && present) FailIn(c, kErrBadNewValuesToc);
  if (Value* free = TocValue(c, kFreeListProperty, {kTocType}, present)) {
    for (const Segment& s : free->segments)
      if (!s.IsImmediate()) c->freeSpace.Add(s.offset, s.length);
    c->freeSpace.SetDeletedBytes(number);
    free->flags |= kValProtected;
  } else if (present) {
    FailIn(c, kErrBadFreeList);
  }
  if (!TocValue(c, kDeleteListProperty, {kUpdatesDataType}, present) && present) FailIn(c, kErrBadDeleteList);
  for (Value* v : {seed, c->minSeedValue, toc, whole, deleted})
    if (v) v->flags |= kValProtected;
  c->newValuesTocValue = TocValue(c, kNewValuesTocProperty, {kTocType}, present);
  if (c->newValuesTocValue) c->newValuesTocValue->flags |= kValProtected;
}

bool LayersShareTheStream(Container* c);

// The ranges of the container's stream that its TOC and its values use,
// in offset order; values of a lower layer in another stream use none.
SVector<FreeRange> UsedRanges(Container* c) {
  SVector<FreeRange> used(SessionAllocator<FreeRange>(c->session, c, kErrNoValueMemory));
  used.push_back(
      {c->tocOffset, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{c->tocSize} + kLabelSize, UINT32_MAX))});
  if (c->newValuesTocValue)
    for (const Segment& s : c->newValuesTocValue->segments)
      if (!s.IsImmediate() && s.length) used.push_back({s.offset, s.length});
  const bool oneStream = LayersShareTheStream(c);
  c->toc->Walk(kTocObjectID + 1, UINT32_MAX, [&](Object* o) {
    for (const PropertyEntry& e : o->properties)
      for (const Value* v : e.values)
        for (const Segment& s : v->segments)
          if (!s.IsImmediate() && s.length && s.offset != kNameNotWritten && (oneStream || s.container == c))
            used.push_back({s.offset, s.length});
    return true;
  });
  std::sort(used.begin(), used.end(), [](const FreeRange& a, const FreeRange& b) { return a.offset < b.offset; });
  return used;
}

// Free ranges are written over when the container reuses free space, so none
// may hold bytes that a value or the TOC still uses.
void CheckFreeRangesUnused(Container* c) {
  const SVector<FreeRange> used = UsedRanges(c);
  size_t u = 0;
  for (const FreeRange& r : c->freeSpace.Ranges()) {
    while (u < used.size() && used[u].End() <= r.offset) ++u;
    for (size_t k = u; k < used.size() && used[k].offset < r.End(); ++k)
      if (used[k].End() > r.offset) FailIn(c, kErrBadFreeList);
  }
}

Value* MakeTocValue(Container* c, Object* toc, uint32_t property) {
  Value* v = MakeValue(c, toc, property, kTocType, c->generation);
  v->flags |= kValProtected;
  return v;
}

// Writes the container out: global names, TOC with its patches, the label.
void WriteContainer(Container* c) {
  WriteGlobalNames(c);
  if (c->IsLayer()) {
    WriteUpdates(c);
    WriteLayerTocs(c);
  } else {
    WriteTocAndLabel(c);
  }
}

constexpr const char* kTargetHandlersTypeName = "CMLib:Target_Handlers_TypeName";
// Layers over layers: a target that reaches back to its own layer would
// otherwise open without end.
constexpr uint32_t kMaxLayerDepth = 32;

// Gives the container the client objects of its target, in their order, so
// that they read as its own; their segments still name the target's stream.
void TakeOverObjects(Container* c, Container* t) {
  SVector<Object*> moving(SessionAllocator<Object*>(c->session, c, kErrNoObjectMemory));
  for (Object* o = t->toc->firstObject; o; o = o->next)
    if (o->id >= kFirstClientID) moving.push_back(o);
  t->toc->Walk(kFirstClientID, UINT32_MAX, [&](Object* o) {
    if (!(o->flags & kObjLinked)) moving.push_back(o);
    return true;
  });
  // Objects the container made before it knew its target (the type of a
  // dynamic target value) make way for the target's under IDs of their own.
  if (t->nextID > c->nextID || t->nextID == 0) c->nextID = t->nextID;
  SVector<Object*> clashing(SessionAllocator<Object*>(c->session, c, kErrNoObjectMemory));
  for (Object* o : moving)
    if (Object* mine = FindObject(c, o->id)) clashing.push_back(mine);
  for (Object* mine : clashing) {
    const uint32_t old = mine->id;
    const uint32_t id = NewObjectID(c);
    if (FindObject(t, id)) FailIn(c, kErrApplyUpdates);
    c->toc->Clear(old);
    mine->id = id;
    c->toc->Insert(id, mine);
    c->toc->Walk(0, kFirstClientID - 1, [&](Object* own) {
      for (PropertyEntry& e : own->properties)
        for (Value* v : e.values)
          if (v->typeID == old) v->typeID = id;
      return true;
    });
  }
  const bool keepApplied = c->useFlags & kModeRecordMerge;
  if (keepApplied) KeepAppliedRecords(c, t);
  for (Object* o : moving) {
    const bool linked = o->flags & kObjLinked;
    UnlinkObject(t, o);
    t->toc->Clear(o->id);
    try {
      c->toc->Insert(o->id, o);
    } catch (...) {
      FreeObjectRecord(c->session, o);
      throw;
    }
    o->container = c;
    o->flags = uint16_t((o->flags & kObjFromTarget) ? o->flags | kObjDeeper : o->flags & ~kObjDeeper);
    o->flags |= kObjFromTarget;
    if (linked) LinkObject(c, o);
    for (PropertyEntry& e : o->properties)
      for (Value* v : e.values) {
        // What the target recorded of its own applied updates is its own,
        // unless a merge into it is to carry them on.
        if (v->touch) {
          if (keepApplied) {
            v->applied = v->touch;
            v->touch = nullptr;
          } else {
            DetachTouch(v);
          }
        }
        v->container = c;
        v->flags = uint16_t((v->flags & kValFromTarget) ? v->flags | kValDeeper : v->flags & ~kValDeeper);
        v->flags |= kValFromTarget;
      }
    if (o->name) {
      SString name(*o->name, SessionAllocator<char>(c->session, c, kErrNoNameMemory));
      t->globalNames.erase(t->globalNames.find(std::string_view(*o->name)));
      o->name = nullptr;
      EnterGlobalName(c, o, name);
    }
  }
}

// Opens the container below through its target value and takes its objects.
void OpenTarget(Container* c, Value* targetValue, CMValue attachment) {
  Session* s = c->session;
  if (c->layerDepth + 1 > kMaxLayerDepth) FailIn(c, kErrApplyUpdates);
  struct Nesting {
    Session* s;
    bool opening;
    uint32_t depth;
    ~Nesting() {
      s->openingTarget = opening;
      s->targetDepth = depth;
    }
  } nesting{s, s->openingTarget, s->targetDepth};
  s->openingTarget = true;
  s->targetDepth = c->layerDepth + 1;
  c->target = OpenContainerRecord(s, attachment, kTargetHandlersTypeName, 0);
  c->targetValue = targetValue;
  s->openingTarget = nesting.opening;
  Container* t = c->target;
  TakeOverObjects(c, t);
  // The larger minor version of the same format; a 1.x target's says nothing of 2.x.
  if (t->majorVersion == c->majorVersion) c->minorVersion = std::max(c->minorVersion, t->minorVersion);
}

// Reopening an updating container: its target, then its new-values TOC in two
// passes around applying the update data. Any failure fails the open with 102.
void OpenLayers(Container* c) {
  Object* toc = FindObject(c, kTocObjectID);
  PropertyEntry* e = FindEntry(toc, kTargetProperty);
  if (!e || e->values.size() != 1) FailIn(c, kErrApplyUpdates);
  Value* target = e->values.front();
  target->flags |= kValProtected;
  Value* added = c->newValuesTocValue;
  if (!added || added->segments.size() != 1 || added->segments[0].IsImmediate()) FailIn(c, kErrBadNewValuesToc);
  const Segment nv = added->segments[0];
  CMValue attachment = ToHandle(target);
  if (target->typeID == kTargetContainerType) {
    // In the same stream: the target must end before this layer's own data.
    uint64_t end = 0;
    for (const Segment& s : target->segments) {
      if (s.IsImmediate() || s.container != c) FailIn(c, kErrApplyUpdates);
      end = std::max(end, uint64_t{s.offset} + s.length);
    }
    if (end > c->tocOffset || end > nv.offset) FailIn(c, kErrApplyUpdates);
  } else {
    Value* top = MakeDynamicLayers(target, nullptr);
    if (top == target) FailIn(c, kErrTargetNotDynamic);
    ++target->useCount;
    attachment = ToHandle(top);
  }
  OpenTarget(c, target, attachment);
  LoadTocAt(c, nv.offset - c->baseOffset, nv.length, TocPass::kNamesAndUpdates);
  ApplyUpdates(c);
  LoadTocAt(c, nv.offset - c->baseOffset, nv.length, TocPass::kRest);
  // As for a plain container: the seed may not hand out an ID again.
  if (c->nextID != 0 && c->nextID <= HighestObjectID(c)) FailIn(c, kErrBadSeed);
}

// Takes away every dynamic layer still in use, running its release handler.
void ReleaseDynamicValues(Container* c) {
  if (!c->dynamicInUse) return;
  c->toc->Walk(0, UINT32_MAX, [&](Object* o) {
    if (!(o->flags & kObjDynamicInUse)) return true;
    for (size_t i = 0; i < o->properties.size(); ++i)
      for (size_t j = 0; j < o->properties[i].values.size(); ++j)
        if (Value* top = o->properties[i].values[j]->outermost) ReleaseLayers(top);
    return true;
  });
}

void FlushStream(Container* c) {
  if (c->handlers.flushStream && c->handlers.flushStream(c->stream) != 0) FailIn(c, kErrFlushStream);
}

// Bits of the open mode a new container may carry, at most one at a time.
constexpr uint16_t kNewContainerFlags = kCMUpdateByAppend | kCMUpdateTarget | kCMConverting;

}  // namespace

Container* OpenContainerRecord(Session* s, CMRefCon attachment, const char* typeName, uint16_t useFlags) {
  uint16_t newFlags = useFlags & kNewContainerFlags;
  if (newFlags) Fail(s, kErrOpenWithNewFlags, {typeName, FlagNames(newFlags)});
  uint16_t mode = (useFlags & kModeUpdateInPlace) ? uint16_t(useFlags | kModeWriting | kModeReading)
                                                  : uint16_t((useFlags & ~kModeWriting) | kModeReading);
  ContainerPtr c = OpenCommon(s, attachment, typeName, mode, 0, 1, Opening::kExisting);
  CheckTocObject(c.get());
  if (FindEntry(FindObject(c.get(), kTocObjectID), kTargetProperty)) {
    try {
      OpenLayers(c.get());
    } catch (const CallAbort&) { FailIn(c.get(), kErrApplyUpdates); }
  }
  if (mode & kModeUpdateInPlace) {
    CheckFreeRangesUnused(c.get());
    // The old TOC and label stay whole until a new TOC replaces them, so
    // that an abort leaves the file as it was.
    c->oldTocPending = true;
  }
  return c.release();
}

namespace {

// A new updating container: its new-values TOC value and target value, the
// target opened through it, the seed, min seed and generation over the target's.
void MakeLayer(Container* c, Object* toc, uint16_t newFlags, uint32_t generation, va_list* arguments) {
  c->newValuesTocValue = MakeTocValue(c, toc, kNewValuesTocProperty);
  SetSingleSegment(c->newValuesTocValue, 0, 0);
  Value* target = nullptr;
  CMValue attachment = nullptr;
  if (newFlags & kCMUpdateByAppend) {
    target = MakeValue(c, toc, kTargetProperty, kTargetContainerType, c->generation);
    AppendFileRange(target, 0, static_cast<uint32_t>(c->sizeAtOpen));
    attachment = ToHandle(target);
  } else {
    CMType type = c->handlers.targetType ? c->handlers.targetType(c->stream, ToHandle(c)) : nullptr;
    if (!type) FailIn(c, kErrNoTargetType);
    Object* t = CheckObject(type, Kind::kType);
    CheckSameContainer(c, t->container);
    target = MakeValue(c, toc, kTargetProperty, t->id, c->generation);
    target->useCount = 1;
    Value* top = MakeDynamicLayers(target, arguments);
    if (top == target) FailIn(c, kErrTargetNotDynamic);
    attachment = ToHandle(top);
  }
  target->flags |= kValProtected;
  try {
    OpenTarget(c, target, attachment);
  } catch (const CallAbort&) { FailIn(c, kErrApplyUpdates); }
  Container* t = c->target;
  SetImmediateNumber(c->seedValue, c->nextID);
  SetImmediateNumber(c->minSeedValue, c->nextID);
  c->minSeed = c->nextID;
  if (generation == 0) {
    c->generation = t->generation + 1;
    for (PropertyEntry& e : toc->properties)
      for (Value* v : e.values) v->generation = c->generation;
  }
}

}  // namespace

Container* OpenNewContainerRecord(Session* s, CMRefCon attachment, const char* typeName, uint16_t useFlags,
                                  uint32_t generation, CMContainerFlags containerFlags, va_list* arguments) {
  uint16_t newFlags = useFlags & kNewContainerFlags;
  if (std::popcount(newFlags) > 1) Fail(s, kErrSeveralUpdateFlags, {typeName, FlagNames(newFlags)});
  uint16_t mode = uint16_t((useFlags & ~kModeReading) | kModeWriting);
  // A layer appended to a stream opens it read-write and writes after what is there.
  const bool appending = newFlags & kCMUpdateByAppend;
  if (appending) mode |= kModeConverting;
  ContainerPtr c =
      OpenCommon(s, attachment, typeName, mode, containerFlags, generation ? generation : 1, Opening::kNew);
  if (appending) c->useFlags &= ~kModeConverting;
  Object* toc = FindObject(c.get(), kTocObjectID);
  if (!toc) {
    toc = MakeObject(c.get(), kTocObjectID, kObjPlain);
    LinkObject(c.get(), toc);
  }
  toc->flags |= kObjProtected;
  c->seedValue = MakeTocValue(c.get(), toc, kSeedProperty);
  SetImmediateNumber(c->seedValue, kFirstClientID);
  c->minSeedValue = MakeTocValue(c.get(), toc, kMinSeedProperty);
  SetImmediateNumber(c->minSeedValue, kFirstClientID);
  c->tocValue = MakeTocValue(c.get(), toc, kTocProperty);
  SetSingleSegment(c->tocValue, 0, 0);
  c->containerValue = MakeTocValue(c.get(), toc, kContainerProperty);
  SetSingleSegment(c->containerValue, 0, 0);
  c->deletedBytesValue = MakeTocValue(c.get(), toc, kDeletedBytesProperty);
  SetImmediateNumber(c->deletedBytesValue, 0);
  if (newFlags & (kCMUpdateByAppend | kCMUpdateTarget)) MakeLayer(c.get(), toc, newFlags, generation, arguments);
  return c.release();
}

// The containers inside c's values, last opened first. A reported failure of
// one leaves the others and c to be closed.
template <class F>
void ForEachEmbedded(Container* c, F&& step) {
  SVector<Container*> inside(c->embedded);
  for (size_t i = inside.size(); i-- > 0;) {
    try {
      step(inside[i]);
    } catch (const CallAbort&) {}
  }
}

// The parent value ends where the embedded container's stream now ends.
void TellParentEnd(Container* c) {
  Value* v = c->parentValue;
  if (v && v->self == v && v->size > c->physicalEnd)
    DeleteValueBytes(v, static_cast<uint32_t>(c->physicalEnd), static_cast<uint32_t>(v->size - c->physicalEnd));
}

void CloseContainerRecord(Container* c) {
  ContainerPtr holder(c);
  Session* s = c->session;
  ForEachEmbedded(c, [](Container* inside) { CloseContainerRecord(inside); });
  if (c->keepPending && !s->aborting) CollectUnkeptObjects(c);
  if (!c->Writable()) return;
  if (s->aborting) {
    if (c->handlers.truncate) c->handlers.truncate(c->stream, static_cast<CMCount>(c->sizeAtOpen));
    return;
  }
  WriteContainer(c);
  if (c->parent) {
    TellParentEnd(c);
  } else {
    FlushStream(c);
  }
}

void AbortContainerRecord(Container* c) {
  Session* s = c->session;
  bool wasAborting = s->aborting;
  s->aborting = true;
  c->freeSpace.ClearPending();
  ReleaseDynamicValues(c);
  try {
    CloseContainerRecord(c);
  } catch (...) {
    s->aborting = wasAborting;
    throw;
  }
  s->aborting = wasAborting;
}

void FlushContainerRecord(Container* c) {
  if (!c->Writable()) return;
  if (c->keepPending && !c->session->aborting) CollectUnkeptObjects(c);
  WriteContainer(c);
  FlushStream(c);
  c->logicalEnd = c->physicalEnd;
  DropAppliedRecords(c);
}

void TakeSnapShot(Container* c, Embedded embedded) {
  if (embedded == Embedded::kInclude)
    ForEachEmbedded(c, [](Container* inside) { TakeSnapShot(inside, Embedded::kInclude); });
  if (!c->Writable() || c->IsLayer()) return;
  WriteContainer(c);
  FlushStream(c);
  // The TOC and label just written are dead once later data follows.
  c->freeSpace.AddPending(c->tocOffset, static_cast<uint32_t>(c->physicalEnd - c->tocOffset));
  c->logicalEnd = c->physicalEnd;
}

namespace {

// Whether every layer below keeps its target in its own stream from offset 0,
// so that the offsets of all segments are offsets of the top layer's stream.
bool LayersShareTheStream(Container* c) {
  for (Container* l = c; l->target; l = l->target) {
    if (!l->targetValue || l->targetValue->typeID != kTargetContainerType) return false;
    for (const Segment& s : l->targetValue->segments)
      if (s.IsImmediate() || s.offset != 0) return false;
  }
  return true;
}

void RemoveTocValue(Container* c, uint32_t property) {
  Object* toc = FindObject(c, kTocObjectID);
  while (PropertyEntry* e = toc ? FindEntry(toc, property) : nullptr) {
    if (e->values.empty()) {
      DropEntryIfEmpty(toc, e);
      break;
    }
    RemoveValue(e->values.back());
  }
}

// What every merge does: the objects and values are this container's own,
// nothing is recorded any more, the TOC object keeps none of the layer's
// values, the min seed is the target's, and the target goes unwritten.
void FoldLayer(Container* c) {
  Container* t = c->target;
  c->toc->Walk(kFirstClientID, UINT32_MAX, [&](Object* o) {
    o->flags &= ~kObjFromTarget;
    for (PropertyEntry& e : o->properties)
      for (Value* v : e.values) {
        v->flags &= ~kValFromTarget;
        for (Segment& s : v->segments) s.container = c;
      }
    return true;
  });
  FreeTouchRecords(c);
  c->deletedTargetObjects.clear();
  c->target = nullptr;
  FreeContainer(t);
  Value* target = c->targetValue;
  if (Value* top = target->outermost) ReleaseLayers(top);
  // The target value covers the target's data: it goes without freeing it.
  target->segments.clear();
  target->size = 0;
  target->flags &= ~kValProtected;
  if (c->newValuesTocValue) c->newValuesTocValue->flags &= ~kValProtected;
  c->targetValue = nullptr;
  c->newValuesTocValue = nullptr;
  for (uint32_t property : {kNewValuesTocProperty, kTargetProperty, kDeleteListProperty}) RemoveTocValue(c, property);
  c->useFlags &= ~(kModeUpdateByAppend | kModeUpdateTarget);
}

// The bottom layer's min seed: the first ID of the objects a merge keeps.
uint32_t BaseMinSeed(Container* c) {
  Container* base = c;
  while (base->target) base = base->target;
  return base->minSeed;
}

// Folds a layer over targets in its own stream into one plain container.
void MergeIntoStream(Container* c) {
  ReencodeReferenceLists(c, nullptr);
  Container* t = c->target;
  const uint32_t minSeed = BaseMinSeed(c);
  // The targets' own TOCs and labels are dead once the merged TOC is written.
  for (Container* l = t; l; l = l->target)
    c->freeSpace.AddPending(l->tocOffset, static_cast<uint32_t>(uint64_t{l->tocSize} + kLabelSize));
  FoldLayer(c);
  c->minSeed = minSeed;
  if (c->minSeedValue) SetImmediateNumber(c->minSeedValue, minSeed);
}

// What a merge into the layer below takes from it: the layer's TOCs, label
// and the data freed of it, all dead now; the range its target value covers.
struct LayerBelow {
  explicit LayerBelow(Container* c)
      : dead(SessionAllocator<FreeRange>(c->session, c, kErrNoValueBufferMemory)),
        range(SessionAllocator<Segment>(c->session, c, kErrNoValueMemory)) {
    Container* t = c->target;
    dead.push_back({t->tocOffset, static_cast<uint32_t>(uint64_t{t->tocSize} + kLabelSize)});
    if (Value* added = t->newValuesTocValue)
      for (const Segment& s : added->segments)
        if (!s.IsImmediate()) dead.push_back({s.offset, s.length});
    for (const FreeRange& r : c->freedBelow) dead.push_back(r);
    for (Segment s : t->targetValue->segments) {
      s.container = c;
      range.push_back(s);
    }
  }
  SVector<FreeRange> dead;
  SVector<Segment> range;
};

// The container takes the place of the layer below, over the one under it,
// which reads through the container's target value from now on.
void TakePlaceOfLayerBelow(Container* c, LayerBelow& below) {
  Container* t = c->target;
  Container* under = t->target;
  for (const FreeRange& r : below.dead) c->freeSpace.AddPending(r.offset, r.length);
  Value* target = c->targetValue;
  target->segments.swap(below.range);
  target->size = t->targetValue->size;
  under->handlers.closeStream(under->stream);
  under->streamOpen = false;
  under->stream = under->handlers.openStream(ToHandle(target), "rb");
  if (!under->stream) FailIn(c, kErrApplyUpdates);
  under->streamOpen = true;
  t->target = nullptr;
  c->target = under;
  under->layerDepth = c->layerDepth + 1;
  c->minSeed = t->minSeed;
  if (c->minSeedValue) SetImmediateNumber(c->minSeedValue, c->minSeed);
  DropAppliedRecords(c);
  FreeContainer(t);
}

// The layered variant: the layer below recorded the updates it applied, and
// this container takes its place over the layer under it, with that layer's
// changes and its own as one set of update data. In one stream.
void MergeIntoTargetLayer(Container* c) {
  ReencodeReferenceLists(c, c->target);
  LayerBelow below(c);
  FoldAppliedRecords(c);
  TakePlaceOfLayerBelow(c, below);
}

// Bit 16: the layer lives in a value of a parent container, its target (and
// any layers below that keep theirs in the same stream) in targetValue of the
// same parent. The layer's own bytes are copied after the target's in
// targetValue, which becomes the stream of the one container left. A value of
// another size than the target's stream at opening is not where it lives.
bool CanMergeIntoValue(Container* c, Value* targetValue) {
  Value* parent = c->parentValue;
  return targetValue && parent && targetValue != parent && targetValue->container == parent->container &&
         targetValue->size > 0 && c->target && LayersShareTheStream(c->target) && c->targetValue &&
         c->targetValue->typeID != kTargetContainerType && targetValue->size == c->target->sizeAtOpen;
}

// Pieces of unused target bytes at least this long are cut out of the value;
// shorter ones between used bytes are listed as free space.
constexpr uint32_t kLeastCutPiece = 128;

// The parts of targetValue that no value of the merged container uses: old
// TOCs and labels, free ranges, the data of deleted values, the old names.
SVector<FreeRange> UnusedTargetBytes(Container* c, uint32_t size) {
  SVector<FreeRange> used(SessionAllocator<FreeRange>(c->session, c, kErrNoValueBufferMemory));
  c->toc->Walk(kFirstClientID, UINT32_MAX, [&](Object* o) {
    for (PropertyEntry& e : o->properties)
      for (Value* v : e.values)
        for (Segment& s : v->segments) {
          if (s.container == c || s.IsImmediate() || !s.length) continue;
          // Every name is written again after the data.
          if (s.flags & kSegGlobalName) continue;
          used.push_back({s.offset, s.length});
        }
    return true;
  });
  std::sort(used.begin(), used.end(), [](const FreeRange& a, const FreeRange& b) { return a.offset < b.offset; });
  SVector<FreeRange> gaps(SessionAllocator<FreeRange>(c->session, c, kErrNoValueBufferMemory));
  uint64_t at = 0;
  for (const FreeRange& r : used) {
    if (r.offset > at) gaps.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(r.offset - at)});
    at = std::max(at, r.End());
  }
  if (at < size) gaps.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(size - at)});
  return gaps;
}

// The layer's own bytes, read while its stream is open, and where they are.
struct OwnBytes {
  explicit OwnBytes(Container* c)
      : bytes(SessionAllocator<uint8_t>(c->session, c, kErrNoValueBufferMemory)),
        segments(SessionAllocator<Segment*>(c->session, c, kErrNoValueBufferMemory)),
        fromTarget(SessionAllocator<Segment*>(c->session, c, kErrNoValueBufferMemory)) {}
  SVector<uint8_t> bytes;
  SVector<Segment*> segments;
  SVector<Segment*> fromTarget;  // the segments of the layers below
};

void ReadOwnBytes(Container* c, OwnBytes& own) {
  c->toc->Walk(kFirstClientID, UINT32_MAX, [&](Object* o) {
    for (PropertyEntry& e : o->properties)
      for (Value* v : e.values)
        for (Segment& seg : v->segments) {
          if (seg.IsImmediate() || (seg.flags & kSegGlobalName) || !seg.length) continue;
          (seg.container == c ? own.segments : own.fromTarget).push_back(&seg);
        }
    return true;
  });
  for (Segment* seg : own.segments) {
    const size_t at = own.bytes.size();
    own.bytes.resize(at + seg->length);
    if (StreamRead(c, seg->offset, own.bytes.data() + at, seg->length) != seg->length) FailIn(c, kErrDataWrite);
  }
}

// The layer's bytes go after what into holds; every name is written again.
void AppendOwnBytes(Container* c, Value* into, OwnBytes& own) {
  uint32_t from = 0;
  for (Segment* seg : own.segments) {
    const uint32_t at = into->size;
    WriteValueBytes(into, own.bytes.data() + from, at, seg->length);
    from += seg->length;
    seg->offset = at;
  }
  c->toc->Walk(kFirstClientID, UINT32_MAX, [&](Object* o) {
    for (PropertyEntry& e : o->properties)
      for (Value* v : e.values)
        for (Segment& seg : v->segments)
          if (seg.flags & kSegGlobalName) seg.offset = kNameNotWritten;
    return true;
  });
}

// The layer's old stream is given up and its value emptied; into is its stream now.
void MoveStreamInto(Container* c, Value* into) {
  Value* old = c->parentValue;
  c->handlers.closeStream(c->stream);
  c->streamOpen = false;
  std::erase(c->parent->embedded, c);
  old->flags &= ~kValEmbedded;
  DeleteValueBytes(old, 0, old->size);
  c->parentValue = nullptr;
  c->parent = nullptr;
  c->stream = c->handlers.openStream(ToHandle(into), "rb+");
  if (!c->stream) throw CallAbort{};
  c->streamOpen = true;
  into->container->embedded.push_back(c);
  into->flags |= kValEmbedded;
  c->parent = into->container;
  c->parentValue = into;
  c->physicalEnd = c->logicalEnd = c->sizeAtOpen = into->size;
  c->oldTocPending = false;
  c->freeSpace = FreeSpace(c->session, c);
}

void MergeIntoValue(Container* c, Value* into) {
  ReencodeReferenceLists(c, nullptr);
  const uint32_t minSeed = BaseMinSeed(c);
  Session* s = c->session;
  OwnBytes own(c);
  ReadOwnBytes(c, own);
  const uint32_t size = into->size;
  const SVector<FreeRange> gaps = UnusedTargetBytes(c, size);

  // Unused pieces are cut out, last first so that the offsets before stay;
  // the bytes after the last used one always go, the layer's data follows.
  SVector<FreeRange> cuts(SessionAllocator<FreeRange>(s, c, kErrNoValueBufferMemory));
  SVector<FreeRange> kept(SessionAllocator<FreeRange>(s, c, kErrNoValueBufferMemory));
  for (const FreeRange& g : gaps) (g.length >= kLeastCutPiece || g.End() == size ? cuts : kept).push_back(g);
  // Bytes cut before each cut, in offset order.
  SVector<uint32_t> cutSoFar(SessionAllocator<uint32_t>(s, c, kErrNoValueBufferMemory));
  for (const FreeRange& r : cuts) cutSoFar.push_back((cutSoFar.empty() ? 0 : cutSoFar.back()) + r.length);
  auto cutBefore = [&](uint32_t offset) -> uint32_t {
    auto after = std::upper_bound(cuts.begin(), cuts.end(), offset,
                                  [](uint32_t at, const FreeRange& r) { return at < r.End(); });
    return after == cuts.begin() ? 0 : cutSoFar[static_cast<size_t>(after - cuts.begin()) - 1];
  };
  for (Segment* seg : own.fromTarget) seg->offset -= cutBefore(seg->offset);
  for (FreeRange& r : kept) r.offset -= cutBefore(r.offset);
  for (size_t i = cuts.size(); i-- > 0;) DeleteValueBytes(into, cuts[i].offset, cuts[i].length);

  AppendOwnBytes(c, into, own);
  FoldLayer(c);
  MoveStreamInto(c, into);
  for (const FreeRange& r : kept) c->freeSpace.AddPending(r.offset, r.length);
  c->minSeed = minSeed;
  if (c->minSeedValue) SetImmediateNumber(c->minSeedValue, minSeed);
}

// The layered variant for a layer in a value over a recording layer in
// targetValue: the layer's bytes move there after the layer below's, and it
// takes that layer's place, a layer in the same value over the one under it.
void MergeIntoTargetLayerInValue(Container* c, Value* into) {
  ReencodeReferenceLists(c, c->target);
  LayerBelow below(c);
  OwnBytes own(c);
  ReadOwnBytes(c, own);
  AppendOwnBytes(c, into, own);
  FoldAppliedRecords(c);
  // The target value is no longer dynamic: it covers the bytes of the container under.
  Value* target = c->targetValue;
  if (Value* top = target->outermost) ReleaseLayers(top);
  target->typeID = kTargetContainerType;
  MoveStreamInto(c, into);
  c->useFlags = uint16_t((c->useFlags & ~kModeUpdateTarget) | kModeUpdateByAppend);
  TakePlaceOfLayerBelow(c, below);
}

}  // namespace

void MergeContainerRecord(Container* c, Value* targetValue) {
  // Only a layer over targets in its own stream, or one in a value of the
  // container that holds its target, merges; any other is closed.
  if (c->IsLayer() && c->Writable() && !c->session->aborting) {
    try {
      if (LayersShareTheStream(c) && (c->useFlags & kModeRecordMerge) && c->target->IsLayer()) {
        MergeIntoTargetLayer(c);
      } else if (LayersShareTheStream(c)) {
        MergeIntoStream(c);
      } else if (targetValue && CanMergeIntoValue(c, BaseOf(targetValue))) {
        if ((c->useFlags & kModeRecordMerge) && c->target->IsLayer()) {
          MergeIntoTargetLayerInValue(c, BaseOf(targetValue));
        } else {
          MergeIntoValue(c, BaseOf(targetValue));
        }
      }
    } catch (const CallAbort&) {
      FreeContainer(c);
      throw;
    }
  }
  CloseContainerRecord(c);
}

CMContainerModeFlags OpenModeOf(const Container* c) {
  if (!c->Writable()) return kOpenModeReading;
  if (c->useFlags & (kModeUpdateInPlace | kModeUpdateByAppend | kModeUpdateTarget)) return kOpenModeUpdating;
  return kOpenModeWriting;
}

bool HoldsValidLabel(Value* v) {
  if (v->size < kLabelSize) return false;
  uint8_t m[sizeof(kLabelMagic)];
  if (ReadValueBytes(v, m, v->size - kLabelSize, sizeof(m)) != sizeof(m)) return false;
  return std::memcmp(m, v->container->magic, sizeof(m)) == 0;
}

void FreeContainer(Container* c) {
  Session* s = c->session;
  while (!c->embedded.empty()) FreeContainer(c->embedded.back());
  // The layers below go first, the base first of all; then the value that
  // reached them gives up its dynamic layers.
  if (Container* t = c->target) {
    c->target = nullptr;
    FreeContainer(t);
    if (Value* top = c->targetValue ? c->targetValue->outermost : nullptr) {
      try {
        ReleaseLayers(top);
      } catch (const CallAbort&) {}
    }
  }
  FreeTouchRecords(c);
  if (c->parent) {
    std::erase(c->parent->embedded, c);
    if (c->parentValue->self == c->parentValue) c->parentValue->flags &= ~kValEmbedded;
    c->parent = nullptr;
  }
  if (c->streamOpen) {
    c->streamOpen = false;
    c->handlers.closeStream(c->stream);
  }
  if (c->inSessionList) {
    (c->prev ? c->prev->next : s->firstContainer) = c->next;
    (c->next ? c->next->prev : s->lastContainer) = c->prev;
    c->inSessionList = false;
  }
  if (c->toc) {
    c->toc->Walk(0, UINT32_MAX, [&](Object* o) {
      FreeObjectRecord(s, o);
      return true;
    });
    DeleteRecord(s, c->toc);
    c->toc = nullptr;
  }
  for (Object* o : c->deletedObjects) FreeObjectRecord(s, o);
  c->deletedObjects.clear();
  c->self = nullptr;
  DeleteRecord(s, c);
}

}  // namespace scx::container
