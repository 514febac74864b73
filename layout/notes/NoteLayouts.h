// Note layouts: a note frame ('NtLy') that records who wrote the note and
// when, holding a header frame ('NtHl') whose story shows the author and
// date, and a viewport with the note's text frame ('NtTl').
#ifndef SCX_LAYOUT_NOTELAYOUTS_H
#define SCX_LAYOUT_NOTELAYOUTS_H

#include <cstdint>

#include "core/strings/AtomString.h"
#include "layout/frames/FrameLayout.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CDynString;

class CNoteLayout : public CFrameLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 159;
  static CObjRef Create() { return CreateHeapObject<CNoteLayout>(); }
  // A new note layout takes the current time.
  CNoteLayout();
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "NoteFrame"; }
  CObjRef NewOfSameClass() const override { return Create(); }

  // A given author or initials text is stored; a missing one comes from the
  // editor whose id the layout carries; a non-zero stamp is stored.
  void SetAuthor(const char* author, const char* initials, int32_t stamp);
  const char* GetAuthor() const;
  const char* GetInitials() const;
  int32_t GetTime() const { return time_; }
  // The short date of the note's time, four blanks, the time of day.
  void FormatDateTime(CDynString& out) const;

 private:
  int32_t time_ = 0;
  CAtomString author_;
  CAtomString initials_;
};

class CNoteTextLayout : public CFrameLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 166;
  static CObjRef Create() { return CreateHeapObject<CNoteTextLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "NoteText"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CNoteHeaderLayout : public CFrameLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 178;
  static CObjRef Create() { return CreateHeapObject<CNoteHeaderLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "NoteHeader"; }
  CObjRef NewOfSameClass() const override { return Create(); }

  // Puts the note's header into the story: the author with the initials in
  // brackets, a paragraph break, the note's date and time.
  static void BuildHeaderText(CObjectHandle* story, const CNoteLayout& note);
};

}  // namespace scx

#endif
