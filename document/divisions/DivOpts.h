// The division options ('DOpt'): a text language and four small numbers of
// one division, made through its foundry.
#ifndef SCX_DOCUMENT_DIVOPTS_H
#define SCX_DOCUMENT_DIVOPTS_H

#include <array>
#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"
#include "format/overrides/TextLanguageOverride.h"

namespace scx {

class CDivOpts;
struct CReadContext;

// Copied and assigned as a group; stored as four u16 and a closing 0.
struct CDivOptsValues {
  static constexpr size_t kStoredSize = 10;
  void Assign(const CDivOptsValues& other) { values = other.values; }

  CDivOpts* owner = nullptr;
  std::array<uint16_t, 4> values{0, 5, 3, 2};
};

class CDivOpts : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 176;
  static constexpr uint32_t kTag = RecordTag("DOpt");

  CDivOpts() { values_.owner = this; }
  CDivOpts(CObjectStream& stream, CObjectHandle& handle);
  CDivOpts(VersionCopyTag tag, CDivOpts& original);
  // A counted reference to new options; the creation count is the caller's.
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  // New options with this one's value, language and four values, bound to
  // the foundry.
  CObjRef CopyTo(CObjectOwner* foundry) const;

  uint16_t GetValue() const { return value_; }
  void SetValue(uint16_t value);
  const CTextLanguage& GetLanguage() const { return language_; }
  void SetLanguage(uint16_t language);
  const CDivOptsValues& GetValues() const { return values_; }
  void SetValues(const CDivOptsValues& values);

 private:
  uint16_t value_ = 0;
  CTextLanguage language_;
  CDivOptsValues values_;
};

}  // namespace scx

#endif
