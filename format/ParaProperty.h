// The entries of a paragraph's local property list: each holds one value of
// a kind ('ALIN', 'INDN', ...), and the list is written at the end of the
// paragraph's record as tagged entries up to 'SEnd'. Only the entries that
// record a view's show and hide choice stand so far; the value kinds come
// with the paragraph property setters.
#ifndef SCX_FORMAT_PARAPROPERTY_H
#define SCX_FORMAT_PARAPROPERTY_H

#include <cstdint>
#include <memory>

namespace scx {

class CObjectStream;
class CRecountWorkList;

// A kind code spelled from its most significant byte down.
constexpr uint32_t PropertyKind(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

class CParaProperty {
 public:
  virtual ~CParaProperty();
  virtual uint32_t KindCode() const = 0;
  // A new entry of the same kind and value.
  virtual std::unique_ptr<CParaProperty> Clone() const = 0;
  // An entry for a paragraph of another document; none when the entry does
  // not travel.
  virtual std::unique_ptr<CParaProperty> CloneIntoOtherDocument() const = 0;
  // Drops the hold on the value without counting it down.
  virtual void Forget() {}
  virtual void CollectRefs(CRecountWorkList&) const {}
  // The tag written to the file (0: the entry is not written).
  virtual uint32_t FileTag() const { return 0; }
  virtual uint16_t StoredSize(CObjectStream&) const { return 0; }
  virtual void WriteValue(CObjectStream&) const {}
  // The tag, the u16 size, the value.
  void Write(CObjectStream& stream) const;

  CParaProperty* Next() const { return next_.get(); }
  std::unique_ptr<CParaProperty>& NextSlot() { return next_; }

 private:
  std::unique_ptr<CParaProperty> next_;
};

// Shown or hidden in a view: names the view's settings object, uncounted,
// and lives in memory only (written as an empty entry, never read back).
class CParaViewProperty : public CParaProperty {
 public:
  CParaViewProperty(uint32_t kind, const void* view) : kind_(kind), view_(view) {}
  uint32_t KindCode() const override { return kind_; }
  std::unique_ptr<CParaProperty> Clone() const override { return std::make_unique<CParaViewProperty>(kind_, view_); }
  std::unique_ptr<CParaProperty> CloneIntoOtherDocument() const override { return nullptr; }
  uint32_t FileTag() const override;
  const void* View() const { return view_; }

  static constexpr uint32_t kShown = PropertyKind("SHOL");
  static constexpr uint32_t kHidden = PropertyKind("HIDE");

 private:
  uint32_t kind_;
  const void* view_;
};

// Reads the entries up to 'SEnd'; tags without an entry class here are
// skipped by their length. False when the list is cut short (what was read
// stays in out).
bool ReadParaPropertyList(CObjectStream& stream, std::unique_ptr<CParaProperty>& out);

}  // namespace scx

#endif
