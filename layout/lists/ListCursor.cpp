/*
 * Gives each list cursor a key in the process's handle table and removes it on destruction, so a
 * key kept elsewhere stops resolving once its cursor is gone. Create fills in the kind and root
 * document after construction, and these steer the rest: which hints are made, whether a page
 * limit applies, and whether contents are told at the end.
 */
#include "layout/lists/ListCursor.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "platform/HandleTable.h"
#include "text/ParaHint.h"

namespace scx {

namespace {

// Content chains read from a file may loop: telling stops after this many.
constexpr size_t kMostContentsTold = size_t{1} << 22;

CDocument* DocumentOf(CObjectHandle* handle) { return handle ? CDocument::FromHandle(handle) : nullptr; }

}  // namespace

// The pointer is registered as a CTypedObject, the type FromKey resolves it to; the two must stay
// the same.
CListCursor::CListCursor()
    : key_(platform::HandleTable::Instance().Add(static_cast<CTypedObject*>(this), platform::HandleKind::kListWatcher)) {}

CListCursor::~CListCursor() {
  // Contents are told first, while the cursor is still whole and its key still registered.
  if (kind_ & kKindContentsTold) TellContents();
  platform::HandleTable::Instance().Remove(key_, platform::HandleKind::kListWatcher);
}

CObjRef CListCursor::Create(uint32_t kind, uint16_t step, const CDocumentSettings* settings,
                            CObjectHandle* rootDocument) {
  auto* cursor = new (std::nothrow) CListCursor();
  if (!cursor) return CObjRef();
  CObjRef made;
  made.AttachPointer(cursor);
  cursor->kind_ = kind;
  cursor->step_ = step;
  cursor->documentSettings_ = settings;
  cursor->rootDocument_ = rootDocument;
  return made;
}

CListCursor* CListCursor::FromKey(uint32_t key) {
  // Cursors and iterators share the kind: the class id tells them apart.
  auto* object = platform::HandleTable::Instance().ResolveAs<CTypedObject>(key, platform::HandleKind::kListWatcher);
  return object && object->GetClassId() == kClassId ? static_cast<CListCursor*>(object) : nullptr;
}

void CListCursor::SetActive(bool on) {
  if (on) {
    flags |= kRecordRevisions;
    return;
  }
  // The cursor's own root document decides, whatever stack is current.
  CDocument* root = DocumentOf(rootDocument_);
  // While the root document marks revisions, a request to switch off is ignored.
  if (root && root->HasFlag(CDocument::kFlagRevisionMarking)) return;
  flags &= static_cast<uint8_t>(~kRecordRevisions);
}

uint16_t CListCursor::GetFixedPageLimit(const CDivisionInfo* division) const {
  if ((kind_ & kKindNoPageLimit) || !division) return 0;
  auto* root = CBaseLayout::Of(division->RootLayout().Get());
  if (!root) return 0;
  uint16_t limit = 0;
  // A child list read from a file may loop: each child once.
  std::unordered_set<CObjectHandle*> seen;
  for (CObjectHandle* at = root->Children().FirstHandle(); at && seen.insert(at).second;) {
    CBaseLayout* child = CBaseLayout::Of(at);
    if (!child) break;
    // The largest condition wins: values 2 and 5 give 5, and no such child leaves 0.
    if (child->IsUseWhenEqual()) limit = std::max(limit, child->GetUseWhenValue());
    at = child->NextHandle();
  }
  return limit;
}

CObjRef CListCursor::CreateHint(CObjectHandle* layout, uint32_t iteratorKey, uint16_t index, uint16_t word) const {
  if (IsMain()) return CParaHint::Create(layout, iteratorKey, index, word);
  return CTransientParaHint::Create(layout, iteratorKey, index, word);
}

void CListCursor::TellContents() const {
  // A loose cursor has no root document, so nobody is told.
  CDocument* root = DocumentOf(rootDocument_);
  CFoundry* foundry = root ? root->GetFoundry() : nullptr;
  if (!foundry) return;
  CObjRef at = foundry->NextContentObject(CObjRef());
  for (size_t steps = 0; !at.IsEmpty() && steps < kMostContentsTold; ++steps) {
    // Objects that are not contents are passed over but still count as steps.
    if (CContent* content = CContent::Of(at.Handle())) content->ForgetWatcher(*this);
    at = foundry->NextContentObject(at);
  }
}

}  // namespace scx
