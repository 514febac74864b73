/*
 * Keeps registrations that call a function on a text change and that can be saved with their
 * owner. A function pointer means nothing in a file, so a notifier writes its index in a fixed
 * table and looks the pointer up again on loading. Lists link new notifiers in front and fire them
 * in order through a cursor that unlinking moves on, so callbacks may change the list during a
 * walk. Sets group three lists, and a hub pairs one list with a callback list.
 */
#include "core/object/Notifier.h"

#include "core/object/CallbackList.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

namespace scx {

namespace {

// Entry 0 stands for no callback; the owners above fill 1 and 3 to 7.
constinit NotifyCallback gCallbacks[kNotifyCallbackCount] = {
    nullptr, nullptr, &CAnchorableObject::OnAnchorTextChanged, nullptr, nullptr, nullptr, nullptr, nullptr};

CNotifier* NotifierOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CNotifier*>(handle->GetObject()) : nullptr;
}

CObjectHandle* NextNotifier(CObjectHandle* handle) {
  CNotifier* notifier = NotifierOf(handle);
  return notifier ? notifier->NextHandle() : nullptr;
}

}  // namespace

// Starts at 1 since entry 0 is the null one. A function outside the table gives 8, and
// GetNotifyCallback(8) answers null, so such a notifier comes back from a file without its
// callback.
uint16_t FindNotifyCallbackIndex(NotifyCallback callback) {
  if (!callback) return 0;
  for (uint16_t i = 1; i < kNotifyCallbackCount; ++i) {
    if (gCallbacks[i] == callback) return i;
  }
  return kNotifyCallbackAbsent;
}

NotifyCallback GetNotifyCallback(uint32_t index) { return index < kNotifyCallbackCount ? gCallbacks[index] : nullptr; }

bool SetNotifyCallback(uint16_t index, NotifyCallback callback) {
  if (index == 0 || index == kAnchorNotifyCallback || index >= kNotifyCallbackCount) return false;
  gCallbacks[index] = callback;
  return true;
}

CNotifier::CNotifier(CObjectStream& stream, CObjectHandle& handle) : CLinkedObject(stream, handle) {
  stream.ReadRef(target_);
  uint16_t index = 0;
  stream.ReadU16(index);
  // An entry not installed yet reads as null, so the layers above must call SetNotifyCallback
  // before notifiers that use it are loaded.
  callback_ = GetNotifyCallback(index);
  // Without its callback the notifier is dead: PurgeDead takes it out.
  if (!callback_) target_ = nullptr;
  stream.SkipExtensionBlocks();
}

CNotifier::CNotifier(VersionCopyTag tag, CNotifier& original)
    : CLinkedObject(tag, original), target_(original.target_), callback_(original.callback_) {}

const CObjRef& CNotifier::Create(CObjectHandle* target, NotifyCallback callback) {
  auto* notifier = new CNotifier(target, callback);
  // From here the caller must take a count of its own, as AddNotifier does at once.
  GiveBackConstructionCount(*notifier->Handle());
  return notifier->SelfRef();
}

CPersistentObject* CNotifier::Read(CReadContext& context) { return CreateFromStreamOf<CNotifier>(context); }

uint16_t CNotifier::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CLinkedObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(target_);
    stream.WriteU16(FindNotifyCallbackIndex(callback_));
    stream.WriteEndOfBlocks();
  });
}

int CNotifier::SaveVersionCopy() {
  new CNotifier(VersionCopyTag{}, *this);
  return 1;
}

int CNotifier::Fire(const CTextChange& argument) {
  if (!callback_) return 0;
  CObjRef target;
  target.SetBorrowed(target_);
  int answer = callback_(target, argument);
  target.Clear();
  return answer;
}

CNotifyList::~CNotifyList() {
  if (borrowed_ || (owner_ && owner_->HistoryState().Busy())) first_.Forget();
}

void CNotifyList::InitOwned(CPersistentObject* owner) { owner_ = owner; }

void CNotifyList::InitBorrowed(CPersistentObject* owner, const CNotifyList& other) {
  owner_ = owner;
  // A borrowed first notifier was never counted, so there is nothing to release for it.
  if (!borrowed_) first_.Release();
  first_.SetStored(other.first_.Get());
  borrowed_ = true;
}

void CNotifyList::OwnerHook() {
  if (owner_) owner_->BeforeModify();
}

void CNotifyList::Write(CObjectStream& stream) const {
  stream.WriteRef(first_);
  stream.WriteEndOfBlocks();
}

bool CNotifyList::Read(CObjectStream& stream) {
  if (borrowed_)
    first_.Forget();
  else
    first_.Release();
  // The count of a stored reference comes with the file, so the list now owns its first notifier.
  borrowed_ = false;
  CObjectHandle* first = nullptr;
  bool ok = stream.ReadRef(first);
  first_.SetStored(first);
  return ok && stream.SkipExtensionBlocks();
}

CNotifier* CNotifyList::First() const { return NotifierOf(first_.Get()); }

size_t CNotifyList::Count() const { return DistinctRunLength(first_.Get(), NextNotifier); }

CNotifier* CNotifyList::AddNotifier(CObjectHandle* target, NotifyCallback callback, bool saved) {
  CObjRef made(CNotifier::Create(target, callback));
  auto* notifier = static_cast<CNotifier*>(made.Handle()->Current());
  if (!saved) notifier->Handle()->SetFlag(CObjectHandle::kNeverWritten);
  if (CObjectHandle* ownerHandle = owner_ ? owner_->Handle() : nullptr) {
    if (ownerHandle->Owner()) notifier->Handle()->SetOwner(ownerHandle->Owner());
  }
  OwnerHook();
  notifier->LinkBetweenRef(&first_, nullptr, First(), LinkNotice::kNotify);
  return notifier;
}

void CNotifyList::Add(CObjectHandle* target, NotifyCallback callback) { AddNotifier(target, callback, true); }

void CNotifyList::AddUnsaved(CObjectHandle* target, NotifyCallback callback) { AddNotifier(target, callback, false); }

void CNotifyList::Unlink(CNotifier* notifier) {
  // A walk in progress goes on after the notifier.
  if (cursor_ == notifier->Handle()) cursor_ = notifier->NextHandle();
  // The owner's own data changes only if its first link does.
  if (first_.Get() == notifier->Handle()) OwnerHook();
  notifier->UnlinkFromRef(&first_, LinkNotice::kNotify);
}

// One registration goes per call: a pair added twice needs two calls. Returning right after Unlink
// matters, since the loop must not step on from an unlinked notifier.
bool CNotifyList::Remove(CObjectHandle* target, NotifyCallback callback) {
  size_t n = Count();
  CObjectHandle* at = first_.Get();
  for (size_t i = 0; i < n && at; ++i, at = NextNotifier(at)) {
    CNotifier* notifier = NotifierOf(at);
    if (notifier && notifier->Matches(target, callback)) {
      Unlink(notifier);
      return true;
    }
  }
  return false;
}

void CNotifyList::FireWhile(bool& keepGoing, const CTextChange& argument) {
  // A callback may fire the same list again; the saved cursor gives the outer walk its place back.
  CObjectHandle* outer = cursor_;
  // Notifiers linked during the walk go first and are not visited; a
  // list read from a file that loops ends after each notifier once.
  size_t n = Count();
  CObjectHandle* at = first_.Get();
  for (size_t i = 0; i < n && at && keepGoing; ++i) {
    CNotifier* notifier = NotifierOf(at);
    if (!notifier) break;
    // Set before the call so that Unlink can correct it. With A, B, C and A's callback removing B,
    // cursor_ goes from B to C and the walk goes on with C.
    cursor_ = notifier->NextHandle();
    {
      // The notifier may unlink itself in its own callback; this reference keeps it alive until
      // Fire returns.
      CObjRef hold(at);
      notifier->Fire(argument);
    }
    // The call that cleared the flag may have deleted the list with its
    // owner: nothing of it is touched after that call.
    if (!keepGoing) return;
    at = cursor_;
  }
  cursor_ = outer;
}

// The flag is local and stays true, so callbacks must not delete the list: the walk reads it again
// after each call.
void CNotifyList::Fire(const CTextChange& argument) {
  bool always = true;
  FireWhile(always, argument);
}

void CNotifyList::PurgeDead(bool purge) {
  if (!purge) return;
  size_t n = Count();
  CObjectHandle* at = first_.Get();
  for (size_t i = 0; i < n && at; ++i) {
    CNotifier* notifier = NotifierOf(at);
    if (!notifier) break;
    // Read before Unlink, which may take away the link to the next one.
    at = notifier->NextHandle();
    if (!notifier->Callback()) Unlink(notifier);
  }
}

void CNotifyList::CollectRefs(CRecountWorkList& work) const { CountPinnedReference(first_, work); }

void CNotifyListSet::Init(CPersistentObject* owner) {
  for (CNotifyList& list : lists_) list.InitOwned(owner);
}

void CNotifyListSet::InitBorrowed(CPersistentObject* owner, const CNotifyListSet& other) {
  for (size_t i = 0; i < 3; ++i) lists_[i].InitBorrowed(owner, other.lists_[i]);
}

// The second list is not fired here, though it is purged and counted with the others.
void CNotifyListSet::FireWhile(bool& keepGoing, const CTextChange& argument) {
  lists_[0].FireWhile(keepGoing, argument);
  // The call that cleared the flag may have deleted this set.
  if (keepGoing) lists_[2].FireWhile(keepGoing, argument);
}

void CNotifyListSet::PurgeDead(bool purge) {
  for (CNotifyList& list : lists_) list.PurgeDead(purge);
}

void CNotifyListSet::CollectRefs(CRecountWorkList& work) const {
  for (const CNotifyList& list : lists_) list.CollectRefs(work);
}

CNotifyHub::CNotifyHub(CPersistentObject* owner) : notifiers_(owner) {
  callbacks_.Assign(CCallbackList::Create().Get());
}

void CNotifyHub::InitBorrowed(CPersistentObject* owner, const CNotifyHub& other) {
  // Both hubs now share one callback list, so a registration made through either is seen by both.
  callbacks_ = other.callbacks_;
  notifiers_.InitBorrowed(owner, other.notifiers_);
}

void CNotifyHub::CollectRefs(CRecountWorkList& work) const { notifiers_.CollectRefs(work); }

CCallbackList* CNotifyHub::Callbacks() const { return callbacks_.As<CCallbackList>(); }

}  // namespace scx
