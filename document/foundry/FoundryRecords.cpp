// Records the foundry makes for its document, and its dirt-bag list: bags
// made for the foundry are linked at the front and found by name.
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/DirtBag.h"
#include "document/foundry/Foundry.h"
#include "document/info/DocInfoFieldList.h"
#include "document/info/DocumentData.h"
#include "format/TabRack.h"
#include "layout/notes/FootnoteOptions.h"
#include "layout/Section.h"

namespace scx {
namespace {

// Lists read from a file may loop: walks stop after this many.
constexpr size_t kMaxSteps = size_t{1} << 20;

// Gives null both for a null handle and for a handle whose object is not a dirt bag, so callers
// need one test for either case.
CDirtBag* BagOf(CObjectHandle* handle) { return handle ? dynamic_cast<CDirtBag*>(handle->GetObject()) : nullptr; }

}  // namespace

// Makes this foundry the owner of a record just created. A failed creation arrives as an empty
// reference and is passed on unchanged, so the caller still has to test the result.
CObjRef CFoundry::BindNew(CObjRef made) {
  if (CObjectHandle* handle = made.Handle()) handle->SetOwner(this);
  return made;
}

CObjRef CFoundry::NewFootnoteOptions() { return BindNew(CFootnoteOptions::Create()); }
CObjRef CFoundry::NewDdeLink() { return BindNew(CDdeLink::Create()); }
CObjRef CFoundry::NewDocInfoFieldList() { return BindNew(CDocInfoFieldList::Create()); }
CObjRef CFoundry::NewDivisionInfo() { return BindNew(CDivisionInfo::Create()); }
CObjRef CFoundry::NewDivOpts() { return BindNew(CDivOpts::Create()); }
// Takes the foundry through Create instead of BindNew, unlike the records above.
CObjRef CFoundry::NewTabStop() { return CTabRack::Create(this); }

CObjRef CFoundry::NewSection() { return AddNewSection(CSection::Create()); }
CObjRef CFoundry::NewIndexSection() { return AddNewSection(CIndexSection::Create()); }

// Shared by both kinds of section. The owner is set before the section manager gets the section,
// so it is never inserted without one. If creation gave no section, nothing is inserted and the
// reference goes back as it came.
CObjRef CFoundry::AddNewSection(CObjRef made) {
  if (CSection* section = CSection::Of(made.Handle())) {
    made.Handle()->SetOwner(this);
    sectionManager_.Insert(section);
  }
  return made;
}

CObjRef CFoundry::NewDocument(bool takesData) {
  CObjRef made = CDocument::Create();
  CDocument* document = CDocument::FromRef(made);
  if (!document) return CObjRef();
  document->SetOwnerFoundry(this);
  const uint32_t flags = document->GetFlags();
  // The flag is written both ways, so the outcome does not depend on how Create left it; the other
  // flag bits keep their values.
  document->SetFlags(takesData ? flags | CDocument::kFlagTakesDataFromOwner
                               : flags & ~CDocument::kFlagTakesDataFromOwner);
  return made;
}

CObjRef CFoundry::NewDocumentData(CApplication& application) { return CDocumentData::Create(application, this); }

CObjRef CFoundry::NewDirtBag() {
  CObjRef made = CDirtBag::Create();
  if (made.IsEmpty()) return made;
  made.Handle()->SetOwner(this);
  // Linked after the owner is set, so a bag from here is in the list by the time the caller sees
  // it.
  AddDirtBag(made);
  return made;
}

// Does nothing when the reference is not a bag or the foundry has no list holder.
void CFoundry::AddDirtBag(const CObjRef& bag) {
  if (CDirtBag* element = BagOf(bag.Handle()); element && dirtBags_.Get())
    CListHolder::AddItem(CObjRef(dirtBags_.Get()), element);
}

void CFoundry::RemoveDirtBag(const CObjRef& bag) {
  if (CDirtBag* element = BagOf(bag.Handle()); element && dirtBags_.Get())
    CListHolder::RemoveItem(CObjRef(dirtBags_.Get()), element);
}

CObjRef CFoundry::FindDirtBag(const char* name) const {
  if (!name) return CObjRef();
  int32_t atom = kNoAtom;
  size_t steps = 0;
  // A name in the text form of an object id names a bag without a name of
  // its own, as its maker answered it.
  const bool byId = name[0] == 1;
  // NextDirtBag gives back bags or an empty reference, so BagOf cannot be null inside the loop.
  // The first match wins.
  for (CObjRef at = NextDirtBag(CObjRef()); !at.IsEmpty() && steps < kMaxSteps; at = NextDirtBag(at), ++steps) {
    CDirtBag* bag = BagOf(at.Handle());
    if (byId ? !bag->HasName() && bag->GetName() == name : NameAtomIs(bag->NameAtom(), name, atom)) return at;
  }
  return CObjRef();
}

// An empty reference asks for the first bag, otherwise the one after current. The end of the list
// and a link to something other than a bag look the same to the caller: both give an empty
// reference.
CObjRef CFoundry::NextDirtBag(const CObjRef& current) const {
  if (current.IsEmpty()) {
    auto* holder = dirtBags_.Get() ? dynamic_cast<CRefHolder*>(dirtBags_.Get()->GetObject()) : nullptr;
    return CObjRef(BagOf(holder ? holder->Held() : nullptr) ? holder->Held() : nullptr);
  }
  CDirtBag* bag = BagOf(current.Handle());
  CObjectHandle* next = bag ? bag->NextHandle() : nullptr;
  return CObjRef(BagOf(next) ? next : nullptr);
}

}  // namespace scx
