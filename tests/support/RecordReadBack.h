// Reads records written into a ByteStream back into an object manager of
// their own, through the registry's reading creators, as a document's
// reader would.
#ifndef SCX_TESTS_SUPPORT_RECORDREADBACK_H
#define SCX_TESTS_SUPPORT_RECORDREADBACK_H

#include <memory>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx::testing {

class RecordReadBack {
 public:
  ~RecordReadBack() { Reset(); }
  // The handle of the first record's object, loaded on first use.
  CObjectHandle* Read(const ByteStream& written) {
    Reset();
    manager = std::make_unique<CObjectManager>();
    in = std::make_unique<ByteStream>(written.FormatVersion());
    in->stamps = written.stamps;
    in->records = written.records;
    owner.manager = manager.get();
    owner.stream = in.get();
    in->SetStreamOwner(&owner);
    in->reader = [](ByteStream& st, CObjectHandle& handle) { ReadObjectFromRecord(st, handle); };
    first = CObjRef(manager->FindOrCreateHandle(written.records.front().header.id, &owner));
    return first.Handle();
  }
  // The read handle of the object with that id.
  CObjectHandle* Find(const CObjectId& id) { return manager->FindOrCreateHandle(id, &owner); }
  void Reset() {
    first = CObjRef();
    if (manager) manager->DeleteAllHandles();
    manager.reset();
  }

  std::unique_ptr<ByteStream> in;
  RecordingHistory history{false};
  TestOwner owner{&history};
  std::unique_ptr<CObjectManager> manager;
  CObjRef first;
};

}  // namespace scx::testing

#endif
