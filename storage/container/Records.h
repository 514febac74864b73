// The records of the container library: containers, objects with their
// property entries, values and their segments, and the operations the
// library's parts share. The exported functions work on these.
#ifndef SCX_STORAGE_CONTAINER_RECORDS_H
#define SCX_STORAGE_CONTAINER_RECORDS_H

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "storage/container/FreeSpace.h"
#include "storage/container/Session.h"
#include "storage/container/TocIndex.h"

namespace scx::container {

// Reserved object IDs of every container.
enum ReservedID : uint32_t {
  kTocObjectID = 1,
  kSeedProperty = 2,
  kMinSeedProperty = 3,
  kTocProperty = 4,
  kContainerProperty = 5,
  kDeletedBytesProperty = 6,
  kFreeListProperty = 7,
  kNewValuesTocProperty = 8,
  kTargetProperty = 9,
  kDeleteListProperty = 10,
  kTocType = 19,
  kGlobalNameType = 21,
  kTypeNameProperty = 23,
  kPropertyNameProperty = 24,
  kDynamicValueProperty = 25,
  kBaseTypeProperty = 26,
  kBaseTypeListType = 27,
  kTargetContainerType = 28,
  kValueUpdatesProperty = 29,
  kUpdatesDataType = 30,
  kReferenceListProperty = 31,
  kReferenceListType = 32,
  // Older writers used these for the seed, deleted-bytes and TOC values.
  kOldTocType = 4,
  kOldSeedType = 40,
  kFirstClientID = 65536,
  kDefaultMinSeed = 4096,
  kFirstCollectedID = 100,
};

constexpr uint32_t kEmptySegmentOffset = 0xFFFFFFFF;  // a value that had no data when written
constexpr uint32_t kNameNotWritten = 0xFFFFFFFF;

enum ObjectFlags : uint16_t {
  kObjUndefined = 0x0001,
  kObjPlain = 0x0002,
  kObjProperty = 0x0004,
  kObjType = 0x0008,
  kObjDeleted = 0x0010,
  kObjDynamicInUse = 0x0020,
  kObjTouched = 0x0040,
  kObjProtected = 0x0080,
  kObjLinked = 0x0100,
  kObjCountedUndefined = 0x0200,
  kObjFromTarget = 0x0400,  // read from a lower layer of an updating container
  kObjDeeper = 0x0800,      // and from below the layer just under this one
};

enum ValueFlags : uint16_t {
  kValContinued = 0x0001,
  kValGlobalName = 0x0002,
  kValImmediate = 0x0004,
  kValComplete = 0x0008,
  kValDynamic = 0x0010,   // a layer of client handlers over another value
  kValEmbedded = 0x0040,  // the stream of an open embedded container
  kValProtected = 0x0080,
  kValFromTarget = 0x0100,  // read from a lower layer of an updating container
  kValDeeper = 0x0200,      // and from below the layer just under this one
};

enum SegmentFlags : uint8_t {
  kSegImmediate = 0x01,
  kSegGlobalName = 0x02,  // the bytes are the owner's name text and its zero
};

struct Value;
struct Object;
struct DynamicLayer;
struct TouchRecord;

// The most bytes a segment keeps in the TOC itself.
constexpr uint32_t kImmediateSize = 4;

struct Segment {
  uint32_t offset = 0;  // file offset (unused for immediates)
  uint32_t length = 0;
  uint8_t immediate[kImmediateSize] = {};
  uint8_t flags = 0;
  Container* container = nullptr;  // whose stream holds the bytes
  bool IsImmediate() const { return flags & kSegImmediate; }
};

Segment FileSegment(Container* c, uint64_t offset, uint32_t length);
// n bytes (at most kImmediateSize) kept in the TOC.
Segment ImmediateSegment(Container* c, const void* bytes, uint32_t n);
// True for a file segment of c with data whose last byte is just before offset,
// so that bytes written at offset can lengthen it.
bool EndsAt(const Segment& s, const Container* c, uint64_t offset);

struct Value {
  Value(Container* c, Object* o, uint32_t property, uint32_t type, uint32_t gen);
  Object* object;
  uint32_t propertyID;
  SVector<Segment> segments;
  uint32_t typeID;
  Container* container;
  uint32_t size = 0;
  uint16_t flags = 0;
  uint32_t generation;
  uint32_t useCount = 0;
  CMRefCon refCon = nullptr;
  uint32_t referencesID = 0;       // object holding the value's reference list
  uint32_t referenceWalk = 0;      // walking position when this is a reference list
  DynamicLayer* layer = nullptr;   // set in a dynamic layer
  Value* outermost = nullptr;      // a base value's topmost dynamic layer
  TouchRecord* touch = nullptr;    // its changes, when it comes from a lower layer
  TouchRecord* applied = nullptr;  // what the layer below applied to it, kept for a merge into that layer
  Value* self = this;
};

struct PropertyEntry {
  PropertyEntry(uint32_t id, Session* s, Container* c)
      : propertyID(id), values(SessionAllocator<Value*>(s, c, kErrNoPropertyMemory)) {}
  uint32_t propertyID;
  SVector<Value*> values;
};

// Position of each property entry of an object, by property ID.
using EntryIndex = std::unordered_map<uint32_t, uint32_t, std::hash<uint32_t>, std::equal_to<uint32_t>,
                                      SessionAllocator<std::pair<const uint32_t, uint32_t>>>;

struct Object {
  Object(Container* c, uint32_t objectID, uint16_t kind);
  uint32_t id;
  SVector<PropertyEntry> properties;
  // Empty, or every entry of properties: kept once an object has many
  // entries, so that finding one stays fast (an object may have thousands).
  EntryIndex entryIndex;
  Container* container;
  Object* next = nullptr;
  Object* prev = nullptr;
  Object* nextOfKind = nullptr;
  Object* prevOfKind = nullptr;
  uint16_t flags;
  CMRefCon refCon = nullptr;
  uint32_t useCount = 0;
  const SString* name = nullptr;  // key of the global-name table, for named types and properties

  bool IsType() const { return flags & kObjType; }
  bool IsProperty() const { return flags & kObjProperty; }
};

struct StreamHandlers {
  CMOpenStreamHandler openStream = nullptr;
  CMCloseStreamHandler closeStream = nullptr;
  CMFlushStreamHandler flushStream = nullptr;
  CMSetPosStreamHandler setPos = nullptr;
  CMGetPosStreamHandler getPos = nullptr;
  CMReadStreamHandler read = nullptr;
  CMWriteStreamHandler write = nullptr;
  CMEofStreamHandler eof = nullptr;
  CMTruncateStreamHandler truncate = nullptr;
  CMSizeStreamHandler size = nullptr;
  CMReadLabelHandler readLabel = nullptr;
  CMWriteLabelHandler writeLabel = nullptr;
  CMReturnParentValueHandler returnParentValue = nullptr;
  CMReturnContainerNameHandler returnContainerName = nullptr;
  CMReturnTargetTypeHandler targetType = nullptr;
  CMExtractDataHandler extractData = nullptr;
  CMFormatDataHandler formatData = nullptr;
};

// The open mode as CMGetContainerInfo reports it.
enum ReportedOpenMode : CMContainerModeFlags {
  kOpenModeReading = 1,
  kOpenModeWriting = 2,
  kOpenModeUpdating = 28,
};

enum OpenMode : uint16_t {
  kModeReading = 0x0001,
  kModeWriting = 0x0002,
  kModeUpdateInPlace = 0x0004,
  kModeUpdateByAppend = kCMUpdateByAppend,
  kModeUpdateTarget = kCMUpdateTarget,
  kModeConverting = kCMConverting,
  kModeRecordMerge = 0x0040,
};

constexpr uint8_t kLabelMagic[8] = {0xA4, 0x43, 0x4D, 0xA5, 0x48, 0x64, 0x72, 0xD7};
constexpr uint8_t kLabelMagicAlternate[8] = {0xB1, 0x43, 0x4D, 0xFA, 0x48, 0x64, 0x72, 0xCD};
constexpr uint16_t kMajorVersion = 2;
constexpr uint16_t kMinorVersion = 0;
constexpr uint32_t kBlockUnit = 1024;
constexpr uint32_t kLabelSize = 24;

struct Container {
  Container(Session* s, const char* type);
  ~Container();

  Container* prev = nullptr;
  Container* next = nullptr;
  Container* self = this;
  Session* session;
  StreamHandlers handlers;
  CMMetaHandler metaHandler = nullptr;
  SString typeName;
  CMRefCon stream = nullptr;
  bool streamOpen = false;
  bool inSessionList = false;
  uint8_t magic[8];
  uint16_t majorVersion = kMajorVersion;
  uint16_t minorVersion = kMinorVersion;
  uint16_t labelFlags = 0;
  uint32_t generation = 1;
  uint32_t blockSize = kBlockUnit;
  TocIndex* toc = nullptr;
  uint32_t tocOffset = 0;
  uint32_t tocSize = 0;
  Value* seedValue = nullptr;
  Value* minSeedValue = nullptr;
  Value* tocValue = nullptr;
  Value* containerValue = nullptr;
  Value* deletedBytesValue = nullptr;
  NameTable<Object*> globalNames;
  uint32_t nextID = kFirstClientID;
  uint32_t minSeed = kFirstClientID;
  uint16_t useFlags = 0;
  uint64_t physicalEnd = 0;  // the stream's size
  uint64_t logicalEnd = 0;   // where the container's data ends
  uint64_t sizeAtOpen = 0;
  uint32_t baseOffset = 0;
  FreeSpace freeSpace;
  Object* dynamicValueProperty = nullptr;
  Object* baseTypeProperty = nullptr;
  uint32_t dynamicInUse = 0;
  int handlerNesting = 0;          // dynamic-value handlers running
  Value* releasingBase = nullptr;  // the value whose layer's release handler runs
  bool keepPending = false;
  bool oldTocPending = false;  // update in place: the TOC read at opening is freed at the next write
  bool tocLoaded = false;
  SVector<Object*> deletedObjects;  // kept until close so that stale handles read as deleted
  // Updating containers: the target below, opened through the target value,
  // whose client objects this container took over; how deep this layer is
  // (0 for the top); changes to what came from below; IDs of deleted target objects.
  Container* target = nullptr;
  Value* targetValue = nullptr;
  Value* newValuesTocValue = nullptr;
  uint32_t layerDepth = 0;
  bool applying = false;  // update data being applied: freed space is not recorded
  SVector<TouchRecord*> touches;
  SVector<uint32_t> deletedTargetObjects;
  // Open with kModeRecordMerge over a layer: that layer's records of the
  // updates it applied, the IDs among deletedTargetObjects of objects from
  // further below, and the layer's data this container freed; a merge folds
  // this container into that layer with them.
  SVector<TouchRecord*> appliedBelow;
  SVector<uint32_t> deletedDeeperObjects;
  SVector<FreeRange> freedBelow;
  Container* parent = nullptr;   // an embedded container's parent container
  Value* parentValue = nullptr;  // and the value that is its stream
  SVector<Container*> embedded;  // containers open inside this one's values, in opening order

  bool Writable() const { return useFlags & (kModeWriting | kModeUpdateInPlace); }
  bool IsLayer() const { return target != nullptr; }
};

inline Container* ToContainer(CMContainer c) { return reinterpret_cast<Container*>(c); }
inline CMContainer ToHandle(Container* c) { return reinterpret_cast<CMContainer>(c); }
inline Object* ToObject(CMObject o) { return reinterpret_cast<Object*>(o); }
inline CMObject ToHandle(Object* o) { return reinterpret_cast<CMObject>(o); }
inline Value* ToValue(CMValue v) { return reinterpret_cast<Value*>(v); }
inline CMValue ToHandle(Value* v) { return reinterpret_cast<CMValue>(v); }

template <class F>
bool TocIndex::VisitLeaf(Object* object, uint32_t last, F& visit) {
  if (object->id > last) return false;
  return visit(object);
}

// Handle checks; an invalid handle gives up the call (reporting when it has a code).
enum class Kind { kAny, kType, kProperty };
Container* CheckContainer(CMContainer container);
Object* CheckObject(CMObject object, Kind kind = Kind::kAny);
Value* CheckValue(CMValue value);
void CheckSameContainer(Container* a, Container* b);

// Container errors carry the container's name (first for 12 and 13, else last).
const char* ContainerName(Container* container);
void ReportIn(Container* container, CMErrorNbr code, std::initializer_list<std::string_view> inserts = {});
[[noreturn]] void FailIn(Container* container, CMErrorNbr code, std::initializer_list<std::string_view> inserts = {});

// 4-byte numbers in the container's byte order.
void FormatNumber(Container* c, uint8_t* destination, uint32_t value);
uint32_t ExtractNumber(Container* c, const uint8_t* source);

// Stream access; positions are from the start of the stream.
uint32_t StreamRead(Container* c, uint64_t position, void* buffer, uint32_t n);
// Writes at position and moves the stream's physical end past the bytes;
// false on a short write or past the reach of 32-bit offsets.
bool TryStreamWriteAt(Container* c, uint64_t position, const void* buffer, uint32_t n);
void StreamWriteAt(Container* c, uint64_t position, const void* buffer, uint32_t n, CMErrorNbr errorCode);
// Appends at the end of the container's data; reports 50 on a short write.
uint64_t StreamAppend(Container* c, const void* buffer, uint32_t n, CMErrorNbr errorCode = kErrDataWrite);

// Objects.
Object* MakeObject(Container* c, uint32_t id, uint16_t kind);
void LinkObject(Container* c, Object* o);
void UnlinkObject(Container* c, Object* o);
Object* FindObject(Container* c, uint32_t id);
PropertyEntry* FindEntry(Object* o, uint32_t propertyID);
PropertyEntry& FindOrAddEntry(Object* o, uint32_t propertyID);
// Removes the entry from its object when it holds no value.
void DropEntryIfEmpty(Object* o, PropertyEntry* e);
Object* RegisterName(Container* c, std::string_view name, uint16_t kind, uint32_t fixedID);
void SetObjectName(Container* c, Object* o, std::string_view name);
// Enters o's name in the container's table (27 when it is taken) and names o by it.
NameTable<Object*>::iterator EnterGlobalName(Container* c, Object* o, std::string_view name);
// Makes v, a name value of its named object, the one global-name segment at offset.
void MakeNameValue(Container* c, Value* v, uint32_t offset);
// Frees the object's values and takes it out of the index and the chains;
// the record stays (marked deleted) until the container is freed.
void DeleteObjectRecord(Container* c, Object* o);
void FreeObjectRecord(Session* s, Object* o);
uint32_t NewObjectID(Container* c);
void KeepObject(Object* o);
// Deletes a client's object after the checks of a deletion (in use, protected, dynamic).
void DeleteObject(Object* o);
void DeleteProperty(Object* o, uint32_t propertyID);
// Both answer the number of base types listed afterwards.
uint32_t AddBaseType(Object* type, Object* baseType);
uint32_t RemoveBaseType(Object* type, Object* baseType);
void CollectUnkeptObjects(Container* c);

// Values.
Value* FindValue(Object* o, uint32_t propertyID, uint32_t typeID);
Value* MakeValue(Container* c, Object* o, uint32_t propertyID, uint32_t typeID, uint32_t generation);
uint32_t ReadValueBytes(Value* v, void* buffer, uint32_t offset, uint32_t n);
void WriteValueBytes(Value* v, const void* buffer, uint32_t offset, uint32_t n);
void InsertValueBytes(Value* v, const void* buffer, uint32_t offset, uint32_t n);
void DeleteValueBytes(Value* v, uint32_t offset, uint32_t n);
void SetImmediateNumber(Value* v, uint32_t number);
// Reads a 4-byte number value (a seed, a count); false when it has not 4 bytes.
bool ReadNumberValue(Value* v, uint32_t& number);
void SetSingleSegment(Value* v, uint32_t offset, uint32_t length);
// Adds a file range to the end of the value, lengthening its last segment when that ends there.
void AppendFileRange(Value* v, uint64_t offset, uint32_t length);
// Adds the stream's bytes offset to offset + size - 1 to the value (converting containers).
void DefineValueBytes(Value* v, uint32_t offset, uint32_t size);
void MoveValue(Value* v, Object* to, uint32_t propertyID);
void SetValueType(Value* v, Object* type);
void SetValueGeneration(Value* v, uint32_t generation);
// Puts a file segment into the value at offset, splitting the one there.
void InsertSegment(Value* v, uint32_t offset, const Segment& segment);
void ReplaceWithImmediate(Value* v, const uint8_t* bytes, uint32_t length);
// Takes the value out of its property entry and frees it with its data's space.
void RemoveValue(Value* v);
void FreeValueRecord(Session* s, Value* v);
void FreeSegmentSpace(Container* c, const Segment& s);
void FreeFileRange(Container* c, uint32_t offset, uint32_t length);
const char* PropertyNameOf(Container* c, uint32_t propertyID);

// References.
void DeleteReferencesObject(Container* c, Value* v);
void CheckSameContainers(Value* v, Object* o);
void SetReference(Value* v, Object* o, uint8_t* key);
// The object the key names, or null when the list lacks the key.
Object* ReferencedObject(Value* v, const uint8_t* key);
// Copies the key of the first entry naming o; false when none does.
bool ReferenceKeyFor(Value* v, Object* o, uint8_t* key);
void DeleteReference(Value* v, const uint8_t* key);
uint32_t CountReferences(Value* v);
// Merging: the IDs of the reference lists that a lower layer (from, or any
// when null) wrote in another number form (label flag 0x0001) are written
// again in this container's.
void ReencodeReferenceLists(Container* c, Container* from);
// Moves the list's walking position one entry on and copies that entry's key.
bool StepReference(Value* v, uint8_t* key, bool forward);

// The TOC.
void LoadToc(Container* c);
// An updating container's new-values TOC is read in two passes around applying its updates.
enum class TocPass { kAll, kNamesAndUpdates, kRest };
void LoadTocAt(Container* c, uint32_t offset, uint32_t size, TocPass pass);
// An updating container writes its own TOC, then the values it made among the
// client's objects as its new-values TOC; the label names the first.
void WriteLayerTocs(Container* c);
void WriteGlobalNames(Container* c);
void WriteTocAndLabel(Container* c);

// Containers. A failed open reports, frees what it made and gives up the call.
Container* OpenContainerRecord(Session* s, CMRefCon attachment, const char* typeName, uint16_t useFlags);
// arguments: the data the target value's dynamic type asks for (layers over a target).
Container* OpenNewContainerRecord(Session* s, CMRefCon attachment, const char* typeName, uint16_t useFlags,
                                  uint32_t generation, CMContainerFlags containerFlags, va_list* arguments);
// Writes a container open for writing and frees it, whatever the write reports.
void CloseContainerRecord(Container* c);
void AbortContainerRecord(Container* c);
void FlushContainerRecord(Container* c);
enum class Embedded { kLeave, kInclude };
void TakeSnapShot(Container* c, Embedded embedded);
void MergeContainerRecord(Container* c, Value* targetValue);
CMContainerModeFlags OpenModeOf(const Container* c);
bool HoldsValidLabel(Value* v);
// Updating containers (Updates.cpp): recording changes to what came from a
// lower layer, writing them as update data, and applying update data read back.
enum TouchFlags : uint16_t {
  kTouchData = 0x0001,
  kTouchBaseTypes = 0x0004,
  kTouchSetInfo = 0x0008,
  kTouchMoved = 0x0010,
  kTouchValueDeleted = 0x0020,
  kTouchPropertyDeleted = 0x0040,
};
void TouchValue(Value* v, uint16_t flags);
void TouchMovedValue(Value* v);
// Before a value of a lower layer is freed: its record outlives it.
void TouchRemovedValue(Value* v);
// A value of a lower layer becomes the top layer's own: recorded as deleted
// below, its data written again in the top layer.
void TakeIntoTopLayer(Value* v);
void TouchDeletedProperty(Object* o, uint32_t propertyID);
void TouchDeletedObject(Object* o);
void FreeTouchRecords(Container* c);
// Taking over a target's objects with kModeRecordMerge: the target's records
// of what it applied stay with the values they describe (see Value::applied).
void KeepAppliedRecords(Container* c, Container* t);
// The records' part of a merge into the layer below: that layer's values
// become this container's own, and the changes to what came from further
// below are recorded against the layer under it.
void FoldAppliedRecords(Container* c);
// After a flush or close: nothing is kept for a merge into the layer below.
void DropAppliedRecords(Container* c);
// A value going without a recorded deletion (its container is freed).
void DetachTouch(Value* v);
void WriteUpdates(Container* c);
void ApplyUpdates(Container* c);

// Frees every record of the container, closing its stream when open.
void FreeContainer(Container* c);

}  // namespace scx::container

#endif
