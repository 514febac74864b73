// Reads arbitrary bytes as a stream of paragraph hint records and layout
// hint records (each: class pick, id, stored count, body), loads every
// object through the class registry and asks each hint what the layout
// side asks. Child chains may name anything or come back on
// themselves: a read drops them and must end.
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "layout/LayoutHintBase.h"
#include "support/FuzzRecords.h"
#include "support/ObjectDoubles.h"
#include "text/ParaHint.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;

constexpr uint16_t kClasses[] = {CParaHint::kClassId, CLayoutHintBase::kLayoutHintClassId};

void Look(CPersistentObject* object) {
  auto* hint = dynamic_cast<CHintBase*>(object);
  if (!hint) return;
  hint->IsValid();
  hint->FindChildHint(hint->Subject());
  hint->RemoveChildHintsFor(hint->Subject());
  for (size_t word = 1; word <= CHintBase::kWordCount; ++word) hint->Word(word);
  hint->Name(1).GetText();
  hint->Name(2).GetText();
  hint->GetOwnReference();
  hint->SecondReference();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindReadingCreator(CParaHint::kClassId, &CParaHint::Read);
    BindReadingCreator(CLayoutHintBase::kLayoutHintClassId, &CLayoutHint::Read);
    return true;
  }();
  if (!ready || size == 0) return 0;
  // The first byte picks the format: 10 or the current one.
  const uint16_t formats[] = {10, kCurrentFormat};
  uint16_t format = formats[data[0] % 2];
  ByteReader in(std::span<const uint8_t>(data + 1, size - 1));
  scx::testing::LoadFuzzedRecords(format, in, kClasses, Look);
  return 0;
}
