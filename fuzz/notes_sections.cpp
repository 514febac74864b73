// Reads arbitrary bytes as a stream of notes, sections, index sections,
// 'FSee' records and note container lists (formats 10 and 15), loads each,
// renumbers the notes, writes every object again and reads that back: the
// second writing must give the same bytes as the first. Chains read from
// the input may come back on themselves and must be walked each element
// once.
#include <cstdlib>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ContainerList.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "layout/notes/Footnote.h"
#include "layout/notes/TwoValueRecord.h"
#include "layout/Section.h"
#include "support/ByteStream.h"
#include "support/FuzzRecords.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;
using scx::testing::ByteStream;

constexpr uint16_t kClasses[] = {CFootnote::kClassId, CSection::kClassId, CIndexSection::kClassId,
                                 CTwoValueRecord::kClassId, CNoteContainerList::kClassId};

// The record read back in a store of its own and written again; an empty
// body when it does not read back.
std::vector<uint8_t> Rewrite(const ByteStream::Record& record, uint16_t format) {
  std::vector<uint8_t> body;
  scx::testing::RecordingHistory history(false);
  scx::testing::TestOwner owner(&history);
  CObjectManager manager;
  ByteStream again(format);
  owner.manager = &manager;
  owner.stream = &again;
  again.SetStreamOwner(&owner);
  again.stamps.FindOrAdd(1);
  again.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  again.records.push_back(record);
  {
    CObjRef back(manager.FindOrCreateHandle(record.header.id, &owner));
    if (CPersistentObject* reread = back.Handle()->GetObject()) {
      ByteStream out(format);
      out.stamps.FindOrAdd(1);
      if (reread->Write(out, WriteForm::kRecord) == kStreamOk && !out.records.empty()) {
        out.records.back().header = record.header;
        body = out.records.back().body;
      }
    }
    history.State().stampingFlags |= CHistoryState::kBusy;
    back.Clear();
  }
  manager.DeleteAllHandles();
  return body;
}

// Written, read back and written again, a record keeps its bytes from the
// second writing on: what a reader takes from a file it writes back.
void CheckRewrite(CPersistentObject& object, uint16_t format) {
  ByteStream first(format);
  first.stamps.FindOrAdd(1);
  if (object.Write(first, WriteForm::kRecord) != kStreamOk || first.records.empty()) return;
  ByteStream::Record record = first.records.back();
  record.body = Rewrite(first.records.back(), format);
  if (record.body.empty()) std::abort();
  if (Rewrite(record, format) != record.body) std::abort();
}

void Look(CPersistentObject* object, uint16_t format) {
  if (auto* note = dynamic_cast<CFootnote*>(object)) {
    note->GetNextNote();
    note->GetPreviousNote();
    note->Renumber();
    note->Story();
    note->GetDisplayNumber();
  }
  if (auto* section = dynamic_cast<CSection*>(object)) {
    section->GetLayout();
    section->GetText().GetText();
  }
  if (!dynamic_cast<CNoteContainerList*>(object)) CheckRewrite(*object, format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindReadingCreator(CFootnote::kClassId, &CFootnote::Read);
    BindReadingCreator(CSection::kClassId, &CSection::Read);
    BindReadingCreator(CIndexSection::kClassId, &CIndexSection::Read);
    BindReadingCreator(CTwoValueRecord::kClassId, &CTwoValueRecord::Read);
    return true;
  }();
  if (!ready || size == 0) return 0;
  const uint16_t format = data[0] % 2 ? kCurrentFormat : 10;
  ByteReader in(std::span<const uint8_t>(data + 1, size - 1));

  scx::testing::LoadFuzzedRecords(format, in, kClasses, [&](CPersistentObject* object) { Look(object, format); });
  return 0;
}
