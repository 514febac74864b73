// The process-wide atom table: interned, use-counted 8-bit strings in 31
// hash buckets. A handle is bucket << 16 | slot; -1 is none. The empty text
// is interned first and keeps handle 0.
#ifndef SCX_CORE_STRINGS_ATOMTABLE_H
#define SCX_CORE_STRINGS_ATOMTABLE_H

#include <cstddef>
#include <cstdint>

namespace scx {

class CDynString;

inline constexpr int32_t kNoAtom = -1;
inline constexpr uint16_t kAtomBucketCount = 31;

// Called once, before any other use; true when the table is ready.
bool InitAtomTable();
void FreeAtomTable();

uint16_t HashAtomText(const char* text);

// The handle of the text (stored with its terminator), one use more; a new
// entry has one use. -1 for a null text or when storing fails.
int32_t InternAtom(const char* text);
// The same for bytes that may hold zero bytes; the bucket is still chosen by
// the bytes before the first zero byte.
int32_t InternAtomWithLength(const void* bytes, size_t length);
// The handle without adding a use; -1 when absent.
int32_t FindAtom(const char* text);
// Whether a name's atom is the text's. A text that is no atom yet may become
// one when an object that names it loads on first use, so an absent atom is
// looked up again at each name met; known keeps what was found. No atom is
// added and no use taken.
bool NameAtomIs(int32_t name, const char* text, int32_t& known);
// The same test for one text against many names, searching the table again
// only after an entry was added since the last search (a name loaded on
// first use), so a text that names nothing costs one search, not one a name.
class CAtomMatch {
 public:
  explicit CAtomMatch(const char* text);
  bool Is(int32_t name);

 private:
  const char* text_;
  int32_t atom_;
  uint32_t added_;
};
int32_t AddRefAtom(int32_t atom);
// True when a use was removed.
bool ReleaseAtom(int32_t atom);

// The stored text, valid until the next intern in the same bucket; the shared
// empty text for none or a free slot.
const char* GetAtomText(int32_t atom);
// The stored length, terminator included; 0 for none or a free slot.
uint16_t GetAtomLength(int32_t atom);
// Copies at most size stored bytes into buffer. A free slot gives an empty
// text; false for none, an absent bucket or a free slot.
bool CopyAtomText(int32_t atom, char* buffer, size_t size);
// Appends the text without its terminator; false for none or a free slot.
bool GetAtomTextInto(int32_t atom, CDynString& out);

}  // namespace scx

#endif
