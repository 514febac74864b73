// A document's options: a flag word, four texts and three values, shown to
// hosts as properties of the options API object.
#ifndef SCX_DOCUMENT_DOCOPTIONS_H
#define SCX_DOCUMENT_DOCOPTIONS_H

#include <array>
#include <cstdint>

#include "core/strings/AtomString.h"

namespace scx {

class CAppDefaults;
class CObjectStream;

class CDocOptions {
 public:
  static constexpr uint16_t kNewFlags = 0x1;
  static constexpr uint16_t kFlag4 = 0x4;
  // Mirrors the division options' field bit.
  static constexpr uint16_t kFieldOption = 0x8;
  static constexpr uint16_t kStoredFlags = 0x7F;
  // Formats before this one carry two character lists after the values.
  static constexpr uint16_t kFirstFormatWithoutCharLists = 13;

  CDocOptions() = default;
  // The values from preferences 47, 48 and 46.
  void InitNew(CAppDefaults& defaults);

  void Write(CObjectStream& stream) const;
  // A damaged section fails the read and leaves the options as they were.
  bool Read(CObjectStream& stream);

  uint16_t GetFlags() const { return flags_; }
  void SetFlags(uint16_t flags) { flags_ = flags; }
  bool HasFlag(uint16_t flag) const { return (flags_ & flag) != 0; }
  void SetFlag(uint16_t flag, bool on) { flags_ = static_cast<uint16_t>(on ? flags_ | flag : flags_ & ~flag); }
  void SetFlag4(bool on) { SetFlag(kFlag4, on); }
  bool IsFlag4Set() const { return HasFlag(kFlag4); }

  // Properties 236, 401, 39 and 238, in stored order.
  const char* GetText(size_t index) const { return texts_.at(index).GetText(); }
  void SetText(size_t index, const char* text) { texts_.at(index).SetText(text); }
  void SetFirstText(const char* text) { SetText(0, text); }
  void SetSecondText(const char* text) { SetText(1, text); }
  void SetThirdText(const char* text) { SetText(2, text); }
  void SetFourthText(const char* text) { SetText(3, text); }

  // Properties 94, 103 and 517.
  uint16_t GetValue(size_t index) const { return values_.at(index); }
  void SetValue(size_t index, uint16_t value) { values_.at(index) = value; }

 private:
  uint16_t flags_ = kNewFlags;
  std::array<CAtomString, 4> texts_;
  std::array<uint16_t, 3> values_{};
};

}  // namespace scx

#endif
