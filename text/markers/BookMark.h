// Bookmarks: a named entry of a document's bookmark table that refers to
// a story marker of the document's bookmark marker list ('BkMk'), and the
// lookups and name rules of the table.
#ifndef SCX_TEXT_BOOKMARK_H
#define SCX_TEXT_BOOKMARK_H

#include <cstdint>
#include <string>

#include "core/object/NamedTreeObject.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"

namespace scx {

struct CReadContext;
class CFoundry;

class CBookMark : public CNamedTreeObject {
 public:
  static constexpr uint16_t kClassId = 64;
  static constexpr uint32_t kTag = RecordTag("BkMk");
  // Options.
  static constexpr uint16_t kOption1 = 0x1;
  static constexpr uint16_t kOption2 = 0x2;
  // Older files keep one word that stands for the first option.
  static constexpr uint16_t kFirstFormatWithFlags = 8;

  CBookMark() = default;
  CBookMark(CObjectStream& stream, CObjectHandle& handle);
  CBookMark(VersionCopyTag tag, CBookMark& original);
  ~CBookMark() override;
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;

  // The story marker; a reference read from a file that names anything
  // else is none.
  CObjectHandle* Marker() const;
  void SetMarker(CObjectHandle* marker);
  // The marker's name; empty without a marker.
  std::string GetMarkerName() const;
  bool IsMarkerEditable() const;
  bool IsMarkerInStyle() const;
  // Hosts see a bookmark whose marker is editable and in no style.
  bool IsListed() const { return IsMarkerEditable() && !IsMarkerInStyle(); }
  // The bookmark's own name; empty without one.
  std::string OwnName() const { return HasName() ? GetName() : std::string(); }

  uint16_t Value() const { return value_; }
  uint16_t Transient() const { return transient_; }
  uint16_t Options() const { return flags_; }
  // Each runs the before-modify hook first.
  void SetValue(uint16_t value);
  void SetTransient(uint16_t value);
  void SetOptions(uint16_t flags);

  static CBookMark* Of(CObjectHandle* handle);

 private:
  CPinnedObjRef marker_;
  bool markerChecked_ = true;
  uint16_t value_ = 0;
  uint16_t transient_ = 0;
  uint16_t flags_ = 0;
};

// The bookmark table is the foundry's bookmark holder, most recent first.
// Names compare as exact bytes.
CObjRef FindBookmarkByMarkerName(const CFoundry& foundry, const char* name, std::string* foundName = nullptr);
CObjRef FindBookmarkByName(const CFoundry& foundry, const char* name);
bool HasBookmarks(const CFoundry& foundry);
// A name is free when the foundry that gets the bookmark knows no object
// of that name.
bool IsBookmarkNameFree(const CFoundry& foundry, const char* name);
// The text's trailing digits start the count; the first free name wins.
std::string MakeUniqueBookmarkName(const CFoundry& foundry, const char* text);
// "DDE_BookMark" followed by the first free number from 1.
std::string ProposeBookmarkName(const CFoundry& foundry);
// The table's bookmarks in order; a walk stops at anything that is no
// bookmark.
CBookMark* FirstBookmark(const CFoundry& foundry);
CBookMark* NextBookmark(const CBookMark& bookmark);

// Binds the reading creator of the bookmark record.
void BindBookMarkReadingCreator();

}  // namespace scx

#endif
