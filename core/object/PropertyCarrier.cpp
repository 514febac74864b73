/*
 * Gives a tree object an optional list of named properties and handles its storing, copying and
 * recounting. The list stays null until a property is set or stored data brings one, and lookups
 * treat a null list as having no properties. Reading and writing branch on the same format test,
 * so a change to one stored form must be made on both sides.
 */
#include "core/object/PropertyCarrier.h"

#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"

namespace scx {
namespace {

constexpr uint8_t kNoList = 0;
constexpr uint8_t kHasList = 1;

}  // namespace

CPropertyCarrier::CPropertyCarrier(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) {
  ReadProperties(stream);
}

CPropertyCarrier::CPropertyCarrier(VersionCopyTag tag, CPropertyCarrier& original, uint32_t entryNumber)
    : CNamedTreeObject(tag, original, entryNumber) {
  if (original.properties_) properties_ = std::make_unique<CNamedPropertyList>(this, *original.properties_);
}

CPropertyCarrier::~CPropertyCarrier() = default;

void CPropertyCarrier::ReadProperties(CObjectStream& stream) {
  bool hasList = false;
  CObjectHandle* first = nullptr;
  if (stream.FormatVersion() >= kFirstCompactFormat) {
    uint8_t marker = kNoList;
    stream.ReadU8(marker);
    // Any marker other than 1 means no list, and then no reference follows to be read.
    hasList = marker == kHasList;
    if (hasList) stream.ReadRef(first);
  } else {
    stream.ReadRef(first);
    // An older carrier always stores the reference: only a set one makes a list.
    hasList = first != nullptr;
  }
  if (hasList) {
    properties_ = std::make_unique<CNamedPropertyList>(this);
    properties_->SetStoredFirst(first);
  }
  stream.SkipExtensionBlocks();
}

uint16_t CPropertyCarrier::Write(CObjectStream& stream, WriteForm) {
  // The base part is written with kFields whatever form the caller asked for.
  CNamedTreeObject::Write(stream, WriteForm::kFields);
  if (stream.FormatVersion() >= kFirstCompactFormat) {
    stream.WriteU8(properties_ ? kHasList : kNoList);
    if (properties_) properties_->WriteFirst(stream);
  } else if (properties_) {
    properties_->WriteFirst(stream);
  } else {
    // This format has no marker byte, so a null reference must hold the place; ReadProperties
    // takes it as no list.
    stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  }
  stream.WriteEndOfBlocks();
  return kStreamOk;
}

void CPropertyCarrier::CountReferences(CRecountWorkList& work) {
  CNamedTreeObject::CountReferences(work);
  if (properties_) properties_->CountReferences(work);
}

void CPropertyCarrier::InitCopy(const CPropertyCarrier& other) {
  properties_.reset();
  if (other.properties_) properties_ = std::make_unique<CNamedPropertyList>(this, *other.properties_);
}

void CPropertyCarrier::Destroy() { properties_.reset(); }

bool CPropertyCarrier::SetProperty(const char* name, const char* value) {
  // The list is made before Set runs, so it exists afterwards even if Set answers false.
  if (!properties_) properties_ = std::make_unique<CNamedPropertyList>(this);
  return properties_->Set(name, value);
}

const char* CPropertyCarrier::GetProperty(const char* name) const {
  return properties_ ? properties_->GetValue(name) : nullptr;
}

// Removing the last property leaves the list object in place, so a compact stream still gets
// marker 1.
bool CPropertyCarrier::RemoveProperty(const char* name) { return properties_ && properties_->Remove(name); }

const char* CPropertyCarrier::NextPropertyName(const char* name) const {
  return properties_ ? properties_->NextName(name) : nullptr;
}

bool CPropertyCarrier::HasProperty(const char* name) const { return properties_ && properties_->Contains(name); }

void CPropertyCarrier::CopyPropertiesTo(const CObjRef& other) const {
  CObjectHandle* handle = other.Handle();
  // An empty reference, or an object that carries no properties, makes the copy do nothing.
  auto* target = handle ? dynamic_cast<CPropertyCarrier*>(handle->GetObject()) : nullptr;
  if (!target || target == this || !properties_) return;
  // Names and values are copied first: setting them may intern texts and
  // move the atom table's storage under the pointers.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const char* name = NextPropertyName(nullptr); name; name = NextPropertyName(name)) {
    const char* value = GetProperty(name);
    pairs.emplace_back(name, value ? value : "");
    // Bounds the walk should the names loop: the test follows the insertion, so at most 65536
    // pairs are collected.
    if (pairs.size() > 0xFFFF) break;
  }
  // Oldest first, so the copy lists them in the same order.
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) target->SetProperty(it->first.c_str(), it->second.c_str());
}

}  // namespace scx
