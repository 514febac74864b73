// Tree objects with a name: an atom pair made when the object is named.
// An object without a name is named by the text form of its id.
#ifndef SCX_CORE_OBJECT_NAMEDTREEOBJECT_H
#define SCX_CORE_OBJECT_NAMEDTREEOBJECT_H

#include <cstdint>
#include <memory>
#include <string>

#include "core/object/TreeObject.h"
#include "core/strings/AtomString.h"

namespace scx {

class CNamedTreeObject;

// The foundry's list of named objects, as named objects use it. The
// foundry (the owner of the object's handle) implements it.
class CNamedObjectList {
 public:
  virtual ~CNamedObjectList();
  virtual void AddNamedObject(CNamedTreeObject& object) = 0;
  virtual void RemoveNamedObject(CNamedTreeObject& object) = 0;
  // A listed object's name changed without leaving and entering the list.
  virtual void NamedObjectRenamed(CNamedTreeObject&) {}
};

class CNamedTreeObject : public CTreeObject {
 public:
  enum class Register : uint8_t { kNo, kYes };

  explicit CNamedTreeObject(uint32_t entryNumber = kNoEntryNumber) : CTreeObject(entryNumber) {}
  CNamedTreeObject(CObjectStream& stream, CObjectHandle& handle);
  CNamedTreeObject(VersionCopyTag tag, CNamedTreeObject& original, uint32_t entryNumber = kNoEntryNumber);
  ~CNamedTreeObject() override;

  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  size_t NameStoredSize(CObjectStream& stream) const;

  // Sets or removes the name without touching the foundry's list.
  void SetNameAtomOnly(int32_t atom);
  // An empty or null text removes the name.
  void SetName(const char* text, Register enter = Register::kNo);
  // Atom -1 removes the name.
  void SetNameAtom(int32_t atom, Register enter = Register::kNo);
  // The name's text, or the text form of the object's id.
  std::string GetName() const;
  int32_t NameAtom() const { return name_ ? name_->GetAtom() : kNoAtom; }
  bool HasName() const { return name_ && name_->GetAtom() != kNoAtom; }

  // A text starting with byte 1 names a child by its id; any other text by
  // its name. Answers the child, or none.
  CObjectHandle* FindChildByName(const char* text);

 private:
  CNamedObjectList* Foundry() const;
  void LeaveFoundryList();
  void EnterFoundryList(Register enter);
  void ReplaceNameAtom(int32_t atom);

  std::unique_ptr<CAtomString> name_;
};

}  // namespace scx

#endif
