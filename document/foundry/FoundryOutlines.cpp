// The foundry's outline sequences (newest first, the default one made on
// request) and the copying of outline sequences, dirt bags and bullet
// schemes from another foundry.
#include <string>
#include <vector>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/runtime/Resources.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "document/foundry/DirtBag.h"
#include "document/foundry/Foundry.h"
#include "format/SilverBullet.h"
#include "text/numbering/OutlineSeq.h"

namespace scx {
namespace {

// Lists read from a file may loop: walks stop after this many.
constexpr size_t kMaxSteps = size_t{1} << 20;
// Resource number of the name given to the default sequence.
constexpr uint32_t kDefaultHeadingsString = 14921;

CRefHolder* HolderOf(const CPinnedObjRef& ref) {
  return ref.Get() ? dynamic_cast<CRefHolder*>(ref.Get()->GetObject()) : nullptr;
}

}  // namespace

// The sequence learns its foundry before it is filed, so it is never in the list without one.
CObjRef CFoundry::NewOutlineSeq() {
  CObjRef made = COutlineSeq::Create();
  COutlineSeq* sequence = COutlineSeq::Of(made.Handle());
  if (!sequence) return CObjRef();
  sequence->SetFoundry(this);
  AddOutlineSeq(made);
  return made;
}

// The sequence is filed before it is named. If the resource text is missing or empty it stays in
// the list unnamed and is still returned.
CObjRef CFoundry::NewDefaultOutlineSeq() {
  CObjRef made = NewOutlineSeq();
  CDynString text;
  const char* name = LoadResourceString(kDefaultHeadingsString, text);
  if (COutlineSeq* sequence = COutlineSeq::Of(made.Handle()); sequence && name && name[0])
    sequence->SetName(name, CNamedTreeObject::Register::kYes);
  return made;
}

// Does nothing for a reference that is no outline sequence or when the foundry has no holder for
// them; the caller is not told.
void CFoundry::AddOutlineSeq(const CObjRef& sequence) {
  if (COutlineSeq* element = COutlineSeq::Of(sequence.Handle()); element && outlineSequences_.Get())
    CListHolder::AddItem(CObjRef(outlineSequences_.Get()), element);
}

void CFoundry::RemoveOutlineSeq(const CObjRef& sequence) {
  if (COutlineSeq* element = COutlineSeq::Of(sequence.Handle()); element && outlineSequences_.Get())
    CListHolder::RemoveItem(CObjRef(outlineSequences_.Get()), element);
}

// An empty name matches nothing, not even an unnamed sequence. The walk passes false for create,
// so a search never makes the default sequence.
CObjRef CFoundry::FindOutlineSeq(const char* name) {
  if (!name || !name[0]) return CObjRef();
  int32_t atom = kNoAtom;
  size_t steps = 0;
  for (CObjRef at = NextOutlineSeq(CObjRef(), false); !at.IsEmpty() && steps < kMaxSteps;
       at = NextOutlineSeq(at, false), ++steps) {
    // The sequence needs no null check, since NextOutlineSeq returns either a real sequence or an
    // empty reference.
    if (NameAtomIs(COutlineSeq::Of(at.Handle())->NameAtom(), name, atom)) return at;
  }
  return CObjRef();
}

// An empty current asks for the first sequence. create counts only there, and only when the list
// is empty; further along the list it is ignored.
CObjRef CFoundry::NextOutlineSeq(const CObjRef& current, bool create) {
  if (current.IsEmpty()) {
    CRefHolder* holder = HolderOf(outlineSequences_);
    CObjectHandle* first = holder ? holder->Held() : nullptr;
    if (!first && create) {
      NewDefaultOutlineSeq();
      first = holder->Held();
    }
    return CObjRef(COutlineSeq::Of(first) ? first : nullptr);
  }
  COutlineSeq* sequence = COutlineSeq::Of(current.Handle());
  CObjectHandle* next = sequence ? sequence->NextHandle() : nullptr;
  // An object of another class ends the walk as if the list stopped there.
  return CObjRef(COutlineSeq::Of(next) ? next : nullptr);
}

// Looks for an item whose style has the given name and reports the name of its sequence; the first
// match, in the newest such sequence, wins. result is left as it was when false is returned.
// Asking for the first sequence with create set means that even this search can add the default
// one.
bool CFoundry::FindOutlineSeqOfItem(const char* name, std::string& result) {
  if (!name) return false;
  // One count serves both loops, so sequences and items together stay within the limit even if
  // both chains loop.
  size_t steps = 0;
  for (CObjRef at = NextOutlineSeq(CObjRef(), true); !at.IsEmpty() && steps < kMaxSteps;
       at = NextOutlineSeq(at, false), ++steps) {
    COutlineSeq* sequence = COutlineSeq::Of(at.Handle());
    for (CObjRef item = sequence->NextItem(CObjRef()); !item.IsEmpty() && steps < kMaxSteps;
         item = sequence->NextItem(item), ++steps) {
      // An item without a style, or whose style is no named object, gives null here and is passed
      // over.
      auto* target = dynamic_cast<CNamedTreeObject*>(COutlineSeqItem::Of(item.Handle())->Style()
                                                         ? COutlineSeqItem::Of(item.Handle())->Style()->GetObject()
                                                         : nullptr);
      if (target && target->GetName() == name) {
        result = sequence->GetName();
        return true;
      }
    }
  }
  return false;
}

// Removes every item with this style from every sequence, not just the first found. Sequences left
// without items stay in the list.
void CFoundry::RemoveOutlineItemsFor(CObjectHandle* target) {
  if (!target) return;
  size_t steps = 0;
  for (CObjRef at = NextOutlineSeq(CObjRef(), false); !at.IsEmpty() && steps < kMaxSteps;
       at = NextOutlineSeq(at, false), ++steps) {
    COutlineSeq* sequence = COutlineSeq::Of(at.Handle());
    // The next item is fetched before the current one goes.
    CObjRef item = sequence->NextItem(CObjRef());
    while (!item.IsEmpty() && steps++ < kMaxSteps) {
      CObjRef next = sequence->NextItem(item);
      // By the raw reference: the style may be going.
      if (COutlineSeqItem::Of(item.Handle())->Held() == target) sequence->RemoveItem(item);
      item = next;
    }
  }
}

void CFoundry::CopyOutlineSeqsFrom(CFoundry& source, bool update) {
  if (&source == this) return;
  // From the last to the first: front insertion keeps the source's order.
  std::vector<CObjRef> sequences;
  // Passes false for create, so a source without sequences is left without and nothing is copied.
  for (CObjRef at = source.NextOutlineSeq(CObjRef(), false); !at.IsEmpty() && sequences.size() < kMaxSteps;
       at = source.NextOutlineSeq(at, false))
    sequences.push_back(at);
  // With A, B, C in the source, C is copied first and A last; as each goes to the front, the
  // result reads A, B, C.
  for (auto it = sequences.rbegin(); it != sequences.rend(); ++it)
    COutlineSeq::Of(it->Handle())->CopyToFoundry(*this, update);
}

// Collects first and copies backwards, as CopyOutlineSeqsFrom does. The cast below is unchecked
// and relies on NextDirtBag handing out nothing but dirt bags.
void CFoundry::CopyDirtBagsFrom(CFoundry& source) {
  if (&source == this) return;
  std::vector<CObjRef> bags;
  for (CObjRef at = source.NextDirtBag(CObjRef()); !at.IsEmpty() && bags.size() < kMaxSteps;
       at = source.NextDirtBag(at))
    bags.push_back(at);
  for (auto it = bags.rbegin(); it != bags.rend(); ++it)
    static_cast<CDirtBag*>(it->Handle()->GetObject())->CopyTo(*this);
}

// Nothing happens for the same foundry or an empty source. Otherwise each scheme, last to first,
// is asked for its counterpart in this foundry; the call is made for its effect, as the result is
// not used.
void CFoundry::CopyBulletSchemesFrom(CFoundry& source, bool update) {
  if (&source == this || source.bulletSchemes_.IsEmpty()) return;
  std::vector<CObjRef> schemes;
  for (CObjRef at = source.bulletSchemes_.NextSilverBullet(source, CObjRef());
       !at.IsEmpty() && schemes.size() < kMaxSteps; at = source.bulletSchemes_.NextSilverBullet(source, at))
    schemes.push_back(at);
  for (auto it = schemes.rbegin(); it != schemes.rend(); ++it)
    CSilverBullet::Of(it->Handle())->GetCounterpartIn(*this, update);
}

}  // namespace scx
