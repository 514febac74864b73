/*
 * Reads, writes, copies and changes the options of one division. Both directions follow one
 * sequence: the four values, a block end, the single value, the language and another block end.
 * Setters call BeforeModify before they touch a field. A version copy has its own constructor,
 * while CopyTo fills a newly created object that can be given to a foundry.
 */
#include "document/divisions/DivOpts.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

namespace scx {

namespace {
// The base section is empty, so the record holds only its own fields.
constexpr uint32_t kSizeHint = 18;
}  // namespace

CDivOpts::CDivOpts(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  values_.owner = this;
  for (uint16_t& value : values_.values) {
    // A number that cannot be read becomes 0, not the default it has in new options (0, 5, 3 and
    // 2).
    if (!stream.ReadU16(value)) value = 0;
  }
  stream.SkipExtensionBlocks();
  if (!stream.ReadU16(value_)) value_ = 0;
  language_.Read(stream);
  stream.SkipExtensionBlocks();
}

CDivOpts::CDivOpts(VersionCopyTag tag, CDivOpts& original)
    : CPersistentObject(tag, original), value_(original.value_), language_(original.language_) {
  // Assign copies only the four numbers, so each constructor has to point the group at its own
  // object.
  values_.owner = this;
  values_.Assign(original.values_);
}

CObjRef CDivOpts::Create() {
  CObjRef made;
  made.AttachPointer((new CDivOpts)->Handle());
  return made;
}

CPersistentObject* CDivOpts::Read(CReadContext& context) { return CreateFromStreamOf<CDivOpts>(context); }

uint16_t CDivOpts::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(
      stream, form, kTag, *this,
      [&] {
        CPersistentObject::Write(stream, WriteForm::kFields);
        for (uint16_t value : values_.values) stream.WriteU16(value);
        stream.WriteEndOfBlocks();
        stream.WriteU16(value_);
        language_.Write(stream);
        stream.WriteEndOfBlocks();
      },
      kSizeHint);
}

int CDivOpts::SaveVersionCopy() {
  new CDivOpts(VersionCopyTag{}, *this);
  return 1;
}

void CDivOpts::SetValue(uint16_t value) {
  if (value == value_) return;
  BeforeModify();
  value_ = value;
}

void CDivOpts::SetLanguage(uint16_t language) {
  if (language == language_.language) return;
  BeforeModify();
  language_.language = language;
}

void CDivOpts::SetValues(const CDivOptsValues& values) {
  // The values are not compared first, so setting equal ones still goes through BeforeModify.
  BeforeModify();
  values_.Assign(values);
}

CObjRef CDivOpts::CopyTo(CObjectOwner* foundry) const {
  CObjRef made = Create();
  auto* copy = made.Handle() ? dynamic_cast<CDivOpts*>(made.Handle()->GetObject()) : nullptr;
  if (!copy) return CObjRef();
  copy->value_ = value_;
  copy->language_ = language_;
  copy->values_.Assign(values_);
  if (foundry) made.Handle()->SetOwner(foundry);
  return made;
}

}  // namespace scx
