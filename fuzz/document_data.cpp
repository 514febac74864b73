// Feeds arbitrary bodies to the readers of a document's data record, its
// field list, dirt bags, DDE links, settings, name list and editor list.
// What reads is written, read again and written again: the two writes must
// be the same bytes. Counts and sizes in the bodies come from the input and
// must never take a read past its record.
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/DirtBag.h"
#include "document/foundry/NameList.h"
#include "document/history/DocStamp.h"
#include "document/info/DocInfoFieldList.h"
#include "document/info/DocumentData.h"
#include "document/info/DocumentSettings.h"
#include "document/info/EditorManager.h"
#include "platform/Clock.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;
using scx::testing::ByteStream;
using Bytes = std::vector<uint8_t>;

// Plain records: read, write, read the write, write again.
template <typename T>
void PlainRoundTrip(uint16_t format, const Bytes& body) {
  ByteStream in(format);
  in.OpenBody(body);
  T first;
  if (!first.Read(in)) return;
  ByteStream out(format);
  first.Write(out);
  Bytes written = out.WriteBody();
  ByteStream again(format);
  again.OpenBody(written);
  T second;
  if (!second.Read(again)) std::abort();
  ByteStream out2(format);
  second.Write(out2);
  if (out2.WriteBody() != written) std::abort();
}

// Persistent records: loaded through the class registry from a record.
Bytes LoadAndWrite(uint16_t format, uint16_t classId, const Bytes& body, bool* ok) {
  testing::RecordingHistory history(false);
  testing::TestOwner owner(&history);
  CObjectManager manager;
  ByteStream stream(format);
  owner.manager = &manager;
  owner.stream = &stream;
  stream.SetStreamOwner(&owner);
  stream.stamps.FindOrAdd(1);
  stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  ByteStream::Record record;
  record.header.type = format >= kFirstCompactFormat ? classId : FindClassById(classId)->tag;
  record.header.id = CObjectId{1, 1};
  record.header.storedCount = 1;
  record.body = body;
  stream.records.push_back(record);
  Bytes written;
  *ok = false;
  {
    CObjRef ref(manager.FindOrCreateHandle(record.header.id, &owner));
    CPersistentObject* object = ref.Handle() ? ref.Handle()->GetObject() : nullptr;
    bool read = object != nullptr;
    if (auto* list = dynamic_cast<CDocInfoFieldList*>(object)) read = list->ReadOk();
    if (auto* bag = dynamic_cast<CDirtBag*>(object)) read = bag->ReadOk();
    if (auto* link = dynamic_cast<CDdeLink*>(object)) read = link->ReadOk();
    if (auto* data = dynamic_cast<CDocumentData*>(object)) read = data->ReadOk();
    if (read) {
      ByteStream out(format);
      out.stamps.FindOrAdd(1);
      if (object->Write(out, WriteForm::kRecord) == kStreamOk && !out.records.empty()) {
        written = out.records.back().body;
        *ok = true;
      }
    }
  }
  return written;
}

void PersistentRoundTrip(uint16_t format, uint16_t classId, const Bytes& body) {
  bool ok = false;
  Bytes written = LoadAndWrite(format, classId, body, &ok);
  if (!ok) return;
  // A tree link to an object of the null id is written as none, so a
  // rewrite of such a record can lose its alignment in the tree part; what
  // rereads must be the same bytes.
  Bytes again = LoadAndWrite(format, classId, written, &ok);
  if (ok && again != written) std::abort();
}

// The tree part of a new named object in the format: the fuzzed bytes of a
// dirt bag or DDE link follow it. (A tree part naming the object itself as
// its child is the linked-records target's matter.)
Bytes EmptyTreePart(uint16_t format) {
  CObjRef bag = CDirtBag::Create();
  ByteStream out(format);
  out.stamps.FindOrAdd(1);
  static_cast<CDirtBag*>(bag.Handle()->GetObject())->CNamedTreeObject::Write(out, WriteForm::kFields);
  return out.WriteBody();
}

void TreeRecordRoundTrip(uint16_t format, uint16_t classId, const Bytes& fields) {
  Bytes body = EmptyTreePart(format);
  body.insert(body.end(), fields.begin(), fields.end());
  PersistentRoundTrip(format, classId, body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindReadingCreator(CDocumentData::kClassId, &CDocumentData::Read);
    BindReadingCreator(CDocInfoFieldList::kClassId, &CDocInfoFieldList::Read);
    BindReadingCreator(CDirtBag::kClassId, &CDirtBag::Read);
    BindReadingCreator(CDdeLink::kClassId, &CDdeLink::Read);
    BindReadingCreator(CDocStamp::kClassId, &CDocStamp::Read);
    return true;
  }();
  if (!ready || size < 1) return 0;
  // The written minutes must not move between the two writes.
  platform::ScopedClock clock([] { return int64_t{0x12345678}; });
  const uint16_t formats[] = {10, 12, kCurrentFormat};
  uint16_t format = formats[(data[0] >> 4) % 3];
  Bytes body(data + 1, data + size);
  switch (data[0] & 0x0F) {
    case 0:
      PersistentRoundTrip(format, CDocumentData::kClassId, body);
      break;
    case 1:
      PersistentRoundTrip(format, CDocInfoFieldList::kClassId, body);
      break;
    case 2:
      TreeRecordRoundTrip(format, CDirtBag::kClassId, body);
      break;
    case 3:
      TreeRecordRoundTrip(format, CDdeLink::kClassId, body);
      break;
    case 4:
      PersistentRoundTrip(format, CDocStamp::kClassId, body);
      break;
    case 5:
      PlainRoundTrip<CDocumentSettings>(format, body);
      break;
    case 6:
      PlainRoundTrip<CNameList>(format, body);
      break;
    default:
      PlainRoundTrip<CEditorManager>(format, body);
      break;
  }
  return 0;
}
