// A place in a story's text. Until paragraphs and their records exist, a
// position only carries its fields and its tracking registration: it holds
// no records, finds no story and deletes nothing.
#ifndef SCX_TEXT_TEXTPOSITION_H
#define SCX_TEXT_TEXTPOSITION_H

#include <cstdint>
#include <memory>

#include "core/object/AnchorableObject.h"
#include "core/object/ObjRef.h"

namespace scx {

class CTextPosition : public CAnchorPosition {
 public:
  static constexpr uint16_t kSticky = 0x10;

  CTextPosition() = default;
  // Copies are untracked.
  CTextPosition(const CTextPosition& other);
  CTextPosition& operator=(const CTextPosition& other);
  ~CTextPosition() override;

  bool IsEmpty() const override { return paragraph.IsEmpty(); }
  void Clear() override;
  std::unique_ptr<CAnchorPosition> InitCopy() const override;
  const CObjRef& GetStory() const override;
  void TrackWithCallback(const CObjRef& user, AnchorChangeCallback callback, uint16_t flags) override;
  int UntrackCallback(const CObjRef& user, AnchorChangeCallback callback) override;
  int ForwardChange(const CTextChange& change, const CObjRef& user, AnchorChangeCallback callback) override;
  int DeleteElementAt(const CObjRef& view, uint16_t flags) override;
  void ToFirstRecord() override;
  int NextRecordInParagraph() override;
  const CObjRef& ObjectRef() const override;

  bool IsTracked() const { return callback_ != nullptr; }

  CObjRef paragraph;
  uint16_t recordOffset = 0;
  uint16_t byteOffset = 0;
  uint16_t flags = 0;

 private:
  const CRefCounted* user_ = nullptr;
  AnchorChangeCallback callback_ = nullptr;
};

}  // namespace scx

#endif
