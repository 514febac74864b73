// The registry of the classes that can be read from a document file: class
// id (formats 11 and later), four-character tag (format 10 and earlier) and
// whether the reader takes the newer version already read. Each class's
// folder binds its reading creator at start-up; a row without one creates
// nothing.
#ifndef SCX_CORE_OBJECT_CLASSREGISTRY_H
#define SCX_CORE_OBJECT_CLASSREGISTRY_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "core/strings/AtomTable.h"

namespace scx {

class CHistoryEntry;
class CObjectHandle;
class CObjectStream;
class CPersistentObject;

// What a reading creator gets: the stream positioned at the record's body,
// the handle, the newer version (only for classes that take it; none when
// the handle's current object is a tombstone), and a pair of atom ids that
// a reader may fill and the registry releases afterwards.
struct CReadContext {
  CObjectStream& stream;
  CObjectHandle& handle;
  CPersistentObject* newer = nullptr;
  int32_t atoms[2] = {kNoAtom, kNoAtom};
};

// Runs the class's reading constructor, which attaches the new object to
// the handle, and gives the construction count back
// (GiveBackConstructionCount). Answers the object; none when it cannot
// allocate.
using ReadingCreator = CPersistentObject* (*)(CReadContext& context);

struct CClassRow {
  uint16_t classId;
  uint32_t tag;
  bool takesNewer;
};

constexpr size_t kRegisteredClassCount = 129;
// Class ids of the by-id table: 0 to 217.
constexpr uint32_t kClassIdLimit = 218;

std::span<const CClassRow> RegisteredClasses();
// None for an id or tag the registry lacks.
const CClassRow* FindClassById(uint32_t classId);
const CClassRow* FindClassByTag(uint32_t tag);

// False for a class the registry lacks.
bool BindReadingCreator(uint16_t classId, ReadingCreator creator);
ReadingCreator GetReadingCreator(uint16_t classId);

// Binds the creators of the object layer's own classes ('Hold', 'HHld',
// 'HTHr', 'LtLt', 'FtLt', 'Ntfy'); the engine's start-up calls it.
void BindObjectLayerCreators();

// Dispatch on a record's tag or class id; true when an object was created.
bool ReadObjectByTag(CObjectStream& stream, CObjectHandle& handle, CPersistentObject* newer, uint32_t tag);
bool ReadObjectByClassId(CObjectStream& stream, CObjectHandle& handle, CPersistentObject* newer, uint32_t classId);
// Dispatch on the type of the record open in the stream (a tag above
// kLargestRecordClassId, else a class id), with the handle's current object as the newer
// version unless it is a tombstone.
bool ReadObjectFromRecord(CObjectStream& stream, CObjectHandle& handle);

// The construction count of a reading constructor goes back to the handle
// without a final release: the object's stored count holds it now.
void GiveBackConstructionCount(CObjectHandle& handle);
// The history entry a reading constructor joins: the history's current
// entry, which the object file sets to the record's version.
CHistoryEntry* RecordEntryOf(CObjectHandle& handle);

// The creator of a class whose reading constructor takes (stream, handle).
template <typename T>
CPersistentObject* CreateFromStreamOf(CReadContext& context) {
  T* object = new (std::nothrow) T(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

}  // namespace scx

#endif
