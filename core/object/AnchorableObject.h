// Persistent objects that can be anchored in a story's text, with the
// helpers that insert, track and remove their anchor.
#ifndef SCX_CORE_OBJECT_ANCHORABLEOBJECT_H
#define SCX_CORE_OBJECT_ANCHORABLEOBJECT_H

#include <cstdint>
#include <memory>

#include "core/object/PersistentObject.h"

namespace scx {

struct CTextChange;
class CAnchorPosition;
class CObjectStream;

// Called by a tracked text position when its text changes.
using AnchorChangeCallback = int (*)(const CObjRef& user, const CTextChange& change);

// The text position operations the anchor helpers call. Text positions of
// the text store implement them; the object layer knows nothing more of text.
class CAnchorPosition {
 public:
  virtual ~CAnchorPosition();
  // True when the position points into no paragraph.
  virtual bool IsEmpty() const = 0;
  // Makes the position point nowhere.
  virtual void Clear() = 0;
  virtual std::unique_ptr<CAnchorPosition> InitCopy() const = 0;
  // The story whose text holds the position; the null reference for none.
  virtual const CObjRef& GetStory() const = 0;
  virtual void TrackWithCallback(const CObjRef& user, AnchorChangeCallback callback, uint16_t flags) = 0;
  virtual int UntrackCallback(const CObjRef& user, AnchorChangeCallback callback) = 0;
  virtual int ForwardChange(const CTextChange& change, const CObjRef& user, AnchorChangeCallback callback) = 0;
  virtual int DeleteElementAt(const CObjRef& view, uint16_t flags) = 0;
  virtual void ToFirstRecord() = 0;
  virtual int NextRecordInParagraph() = 0;
  virtual const CObjRef& ObjectRef() const = 0;
  // True when this position lies strictly after the other.
  virtual bool IsAfter(const CAnchorPosition& other) const;
  // The paragraph reference of the position.
  virtual void WriteAnchor(CObjectStream& stream) const;
  // Reads a paragraph reference and moves to the record there that refers
  // to the object (side 0, 1 or 2 of it).
  virtual bool ReadAnchor(CObjectStream& stream, const CObjRef& object, uint16_t side);
  // Reads past a stored anchor without a position to take it.
  static bool SkipAnchor(CObjectStream& stream);
};

// A story's change bracket around edits of its text.
class CAnchorStory {
 public:
  virtual ~CAnchorStory();
  virtual void BeginChange(const CObjRef& story, CAnchorPosition* position, uint16_t flag) = 0;
  virtual void EndChange(const CObjRef& story, CAnchorPosition* position, uint16_t flag) = 0;
};

class CAnchorableObject : public CPersistentObject {
 public:
  explicit CAnchorableObject(uint32_t entryNumber = kNoEntryNumber) : CPersistentObject(entryNumber) {}
  CAnchorableObject(CObjectHandle* handle, uint32_t storedCount, CHistoryEntry* entry)
      : CPersistentObject(handle, storedCount, entry) {}
  CAnchorableObject(VersionCopyTag tag, CAnchorableObject& original, uint32_t entryNumber = kNoEntryNumber)
      : CPersistentObject(tag, original, entryNumber) {}
  ~CAnchorableObject() override;

  int CheckIntegrity(std::string* report, IntegrityRepair repair) override;

  // The anchor operations, after the persistent ones.
  virtual int LayoutHook(const CObjRef& ref);
  virtual const CObjRef& GetAnchorStory();
  virtual CAnchorPosition* GetAnchor();
  virtual int SetAnchor(CAnchorPosition* position);
  virtual void InsertAnchorToken(uint32_t token, CAnchorPosition* position);
  virtual void BeforeAnchorChange();
  virtual void AfterAnchorChange();

  void InsertAnchor(uint32_t token, CAnchorPosition* position);
  void RemoveAnchor();
  void SetTrackedAnchor(CAnchorPosition* position);
  void UntrackAnchor();
  static int OnAnchorTextChanged(const CObjRef& user, const CTextChange& change);
  void CallBeforeAnchorChange();
  void CallAfterAnchorChange();
};

}  // namespace scx

#endif
