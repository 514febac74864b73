// Fuzz driver shared by the record fuzz targets: reads records (class pick,
// id high, stored count, body length, body) from arbitrary bytes into a byte
// stream, loads each object through the class registry, shows it to `look`,
// and releases everything as a document does.
#ifndef SCX_TESTS_SUPPORT_FUZZRECORDS_H
#define SCX_TESTS_SUPPORT_FUZZRECORDS_H

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx::testing {

// A value that reads from the input must write bytes that read back and
// write the same bytes again.
template <typename Value>
void CheckRoundTrip(const std::vector<uint8_t>& bytes, uint16_t format) {
  ByteStream in(format);
  in.OpenBody(bytes);
  Value value;
  if (!value.Read(in)) return;
  ByteStream first(format);
  value.Write(first);
  ByteStream again(format);
  again.OpenBody(first.WriteBody());
  Value reread;
  if (!reread.Read(again)) std::abort();
  ByteStream second(format);
  reread.Write(second);
  if (second.WriteBody() != first.WriteBody()) std::abort();
}

// The writer version is the header's release word the records claim.
template <typename Look>
void LoadFuzzedRecords(uint16_t format, ByteReader& in, std::span<const uint16_t> classes, Look look,
                       uint16_t writerVersion = 0) {
  RecordingHistory history(false);
  TestOwner owner(&history);
  CObjectManager manager;
  // Held as the file reader holds its handles: a count read lower than the
  // uses may free an object that a raw link (a child's parent) still names,
  // and that link must find a handle without an object, not freed memory.
  manager.HoldHandlesUntilDeleted();
  ByteStream stream(format);
  stream.writerVersion = writerVersion;
  owner.manager = &manager;
  owner.stream = &stream;
  stream.SetStreamOwner(&owner);
  stream.stamps.FindOrAdd(1);
  stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };

  uint8_t pick = 0, high = 0, count = 0, length = 0;
  while (stream.records.size() < 32 && in.ReadU8(pick) && in.ReadU8(high) && in.ReadU8(count) && in.ReadU8(length)) {
    ByteStream::Record record;
    uint16_t classId = classes[pick % classes.size()];
    const CClassRow* row = FindClassById(classId);
    record.header.type = format >= kFirstCompactFormat ? classId : row->tag;
    record.header.id = CObjectId{1, high};
    record.header.storedCount = count;
    std::span<const uint8_t> body;
    if (!in.ReadSpan(std::min<size_t>(length, in.Remaining()), body)) break;
    record.body.assign(body.begin(), body.end());
    stream.records.push_back(std::move(record));
  }
  {
    std::vector<CObjRef> loaded;
    for (const ByteStream::Record& record : stream.records) {
      loaded.emplace_back(manager.FindOrCreateHandle(record.header.id, &owner));
      if (CPersistentObject* object = loaded.back().Handle()->GetObject()) look(object);
    }
    // Counts read from a file are not trusted for releases: the objects go
    // as a document's do, with the history moving them itself.
    history.State().stampingFlags |= CHistoryState::kBusy;
    for (CObjRef& ref : loaded) ref.Clear();
  }
  manager.DeleteAllHandles();
}

}  // namespace scx::testing

#endif  // SCX_TESTS_SUPPORT_FUZZRECORDS_H
