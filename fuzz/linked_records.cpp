// Reads arbitrary bytes as a stream of records of the linked classes and
// holders (each: class id, id, stored count, body), loads every object
// through the class registry and walks what it links to: lists, chains,
// trees and names may come back on themselves and must still end.
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ContainerList.h"
#include "core/object/Holders.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/Notifier.h"
#include "core/object/ObjectManager.h"
#include "core/object/PropertyCarrier.h"
#include "core/strings/AtomTable.h"
#include "support/FuzzRecords.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;

// A named tree class of the fuzzer's own, in row 204.
class Branch : public CNamedTreeObject {
 public:
  Branch(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) {}
  uint16_t GetClassId() const override { return 204; }
};

// A property carrier of the fuzzer's own, in row 209.
class Carrier : public CPropertyCarrier {
 public:
  Carrier(CObjectStream& stream, CObjectHandle& handle) : CPropertyCarrier(stream, handle) {}
  uint16_t GetClassId() const override { return 209; }
};

constexpr uint16_t kClasses[] = {133, 90, 169, 100, 93, 129, 119, 204, 165, 209};

void Walk(CPersistentObject* object) {
  if (auto* tree = dynamic_cast<CTreeObject*>(object)) {
    tree->Depth();
    tree->GetTopOfWalk();
    tree->IsSelfOrDescendantOf(NullObjRef());
    tree->Children().Count();
    tree->Children().GetAt(3);
    tree->FindChildContaining(NullObjRef(), true, true);
    if (auto* named = dynamic_cast<CNamedTreeObject*>(tree)) {
      named->GetName();
      named->FindChildByName("x");
      named->FindChildByName(
          "\x01"
          "000100000001");
    }
  }
  if (auto* carrier = dynamic_cast<CPropertyCarrier*>(object)) {
    carrier->HasProperty("k");
    carrier->GetProperty("v");
    // A looped list comes back to a name: the walk is cut short.
    int steps = 0;
    for (const char* name = carrier->NextPropertyName(nullptr); name && steps < 64; ++steps)
      name = carrier->NextPropertyName(name);
  }
  if (auto* holder = dynamic_cast<CListHolder*>(object)) holder->List().Count();
  if (auto* list = dynamic_cast<CContainerList*>(object)) list->Elements().Count();
  if (auto* chained = dynamic_cast<CChainedObject*>(object)) {
    CObjectChain chain(nullptr);
    chain.FirstRef().SetStored(chained->Handle());
    chain.Count();
    chain.GetLast();
    chain.FirstRef().Forget();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindReadingCreator(204, &CreateFromStreamOf<Branch>);
    BindReadingCreator(209, &CreateFromStreamOf<Carrier>);
    return true;
  }();
  if (!ready || size == 0) return 0;
  uint16_t format = (data[0] & 0x80) ? 10 : kCurrentFormat;
  ByteReader in(std::span<const uint8_t>(data + 1, size - 1));

  scx::testing::LoadFuzzedRecords(format, in, kClasses, Walk);
  return 0;
}
