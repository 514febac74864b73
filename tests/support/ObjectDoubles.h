// Test doubles for the object layer: a history that records, an owner that
// holds it, and a small persistent class that keeps version copies.
#ifndef SCX_TESTS_SUPPORT_OBJECTDOUBLES_H
#define SCX_TESTS_SUPPORT_OBJECTDOUBLES_H

#include <map>
#include <memory>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectOwner.h"
#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"
#include "core/object/ReferenceRecount.h"
#include "core/object/VersionHistory.h"

namespace scx::testing {

// A history whose entries are added by the test; stamping on by default.
class RecordingHistory : public CVersionHistory {
 public:
  explicit RecordingHistory(bool stamping = true) {
    state_.selectedVersion = kNewestVersion;
    if (stamping) state_.stampingFlags = CHistoryState::kStampingOn;
    AddEntry();
  }
  ~RecordingHistory() override = default;

  CHistoryEntry* AddEntry() {
    auto entry = std::make_unique<CHistoryEntry>();
    entry->number = static_cast<uint32_t>(entries_.size()) + 1;
    entry->versionNumber = 1;
    entry->state = &state_;
    if (!entries_.empty()) {
      entry->older = entries_.back().get();
      entries_.back()->newer = entry.get();
    }
    entries_.push_back(std::move(entry));
    ExchangeCurrentEntry(entries_.back().get());
    return entries_.back().get();
  }
  // Shows an older state, as selecting a stored version or undoing does.
  void Select(uint32_t number) { state_.selectedVersion = number; }
  CHistoryEntry* Entry(uint32_t number) { return entries_.at(number - 1).get(); }

  CHistoryState& State() override { return state_; }
  CHistoryEntry* CurrentEntry() override { return current_; }
  CHistoryEntry* FindEntry(uint32_t number) override {
    return number >= 1 && number <= entries_.size() ? entries_[number - 1].get() : nullptr;
  }
  CHistoryEntry* ExchangeCurrentEntry(CHistoryEntry* entry) override {
    CHistoryEntry* old = current_;
    current_ = entry;
    state_.currentEntryNumber = entry ? entry->number : 0;
    return old;
  }
  bool IsRecording() override { return state_.Stamping(); }
  void BeginTypingStep() override { ++typingSteps; }
  void FinalReleaseWithoutRecording(CPersistentObject& object) override {
    uint32_t saved = state_.stampingFlags;
    state_.stampingFlags |= CHistoryState::kBusy;
    object.CallFinalRelease();
    state_.stampingFlags = saved;
  }

  int typingSteps = 0;

 private:
  CHistoryState state_;
  std::vector<std::unique_ptr<CHistoryEntry>> entries_;
  CHistoryEntry* current_ = nullptr;
};

class TestOwner : public CObjectOwner {
 public:
  explicit TestOwner(CVersionHistory* history) : history_(history) {}
  CObjectManager* GetObjectManager() override { return manager; }
  CVersionHistory* GetVersionHistory() override { return history_; }
  const CObjRef& GetDocumentRef() override { return document; }
  CPiecePool* GetPiecePool() override { return nullptr; }
  CFontTableMarks* GetFontTable() override { return fonts; }
  CObjectStream* GetObjectStream() override { return stream; }

  CObjectManager* manager = nullptr;
  CFontTableMarks* fonts = nullptr;
  CObjectStream* stream = nullptr;
  CObjRef document;

 private:
  CVersionHistory* history_;
};

// A stored class with one field that keeps version copies of itself.
class Sample : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 200;
  static inline int live = 0;
  static inline int destroyed = 0;

  explicit Sample(int v = 0) : value(v) { ++live; }
  // Read from a stream for the handle, with the stored count of its record.
  Sample(CObjectHandle* handle, uint32_t storedCount, CHistoryEntry* entry = nullptr)
      : CPersistentObject(handle, storedCount, entry), value(-1) {
    ++live;
  }
  Sample(VersionCopyTag tag, Sample& original) : CPersistentObject(tag, original), value(original.value) { ++live; }
  ~Sample() override {
    --live;
    ++destroyed;
  }

  uint16_t GetClassId() const override { return kClassId; }
  int SaveVersionCopy() override {
    new Sample(VersionCopyTag{}, *this);
    return 1;
  }
  void SetValue(int v) {
    BeforeModify();
    value = v;
  }

  int value;
};

// A stored object that holds others through pinned references.
class Holder : public Sample {
 public:
  using Sample::Sample;
  void Hold(const CObjRef& ref) { held.emplace_back(ref.Handle()); }
  void CountReferences(CRecountWorkList& work) override {
    for (const CPinnedObjRef& pin : held) {
      CObjRef view(CObjRef(), CObjRef::kBorrow);
      view.SetBorrowed(pin.Get());
      CountReference(view, work);
      view.Clear();
    }
  }
  std::vector<CPinnedObjRef> held;
};

// An object stream that makes a Sample for every id it knows.
class FakeStream : public CObjectStream {
 public:
  uint16_t FormatVersion() const override { return kCurrentFormat; }
  CObjectOwner* GetStreamOwner() override { return owner; }
  void SetStreamOwner(CObjectOwner* o) override { owner = o; }
  void ReadObject(CObjectHandle& handle) override {
    ++reads;
    ownersSeen.push_back(owner);
    auto it = records.find(handle.Id().low);
    if (it == records.end()) return;
    new Sample(&handle, it->second);
    // As every reading creator does: the construction count goes back.
    handle.SetRefCount(handle.RefCount() - 1);
  }
  // Stored count of the record of each id (by low part).
  std::map<uint32_t, uint32_t> records;
  CObjectOwner* owner = nullptr;
  std::vector<CObjectOwner*> ownersSeen;
  int reads = 0;
};

// A document of a division tree: its own foundry, with a manager of its own.
class TestDocument : public CPersistentObject, public CDocumentLink, public CObjectOwner {
 public:
  explicit TestDocument(const CObjRef& parentRef = NullObjRef(), bool takesData = false)
      : parent(parentRef), takesData_(takesData) {}
  ~TestDocument() override { manager.DeleteAllHandles(); }
  uint16_t GetClassId() const override { return kDocumentClassId; }
  CDocumentLink* AsDocumentLink() override { return this; }
  CObjectOwner* AsObjectOwner() override { return this; }

  const CObjRef& GetParentDocumentRef() override { return parent; }
  bool TakesDataFromOwner() override { return takesData_; }
  const CObjRef& GetDataOwnerRef() override {
    if (!takesData_ || parent.IsEmpty()) return SelfRef();
    return parent.Handle()->GetObject()->AsDocumentLink()->GetDataOwnerRef();
  }
  bool IsUnloadedInPlace() override { return false; }
  void OnCheckedAccess() override {}
  bool IsFirstChild() override { return true; }
  void MarkReadComplete() override { readComplete = true; }

  CObjectManager* GetObjectManager() override { return &manager; }
  CVersionHistory* GetVersionHistory() override { return history; }
  const CObjRef& GetDocumentRef() override { return SelfRef(); }
  CPiecePool* GetPiecePool() override { return nullptr; }
  CFontTableMarks* GetFontTable() override { return fonts; }
  CObjectStream* GetObjectStream() override { return stream; }

  CObjectManager manager;
  CObjRef parent;
  CVersionHistory* history = nullptr;
  CFontTableMarks* fonts = nullptr;
  CObjectStream* stream = nullptr;
  bool readComplete = false;

 private:
  bool takesData_;
};

// Makes a document and attaches its manager to it.
inline CObjRef MakeDocument(const CObjRef& parent = NullObjRef(), bool takesData = false) {
  auto* document = new TestDocument(parent, takesData);
  CObjRef ref;
  ref.AttachPointer(static_cast<CPersistentObject*>(document)->Handle());
  document->manager.AttachDocument(ref);
  return ref;
}

inline TestDocument* DocumentOf(const CObjRef& ref) { return dynamic_cast<TestDocument*>(ref.Handle()->GetObject()); }

// Takes the creation count of a new object into a reference to its handle.
inline CObjRef TakeCreation(CPersistentObject* object) {
  CObjRef ref;
  ref.AttachPointer(object->Handle());
  return ref;
}

inline int VersionCount(const CObjectHandle* handle) {
  int n = 0;
  for (CPersistentObject* v = handle->GetNewestVersion(); v; v = v->OlderVersion()) ++n;
  return n;
}

}  // namespace scx::testing

#endif
