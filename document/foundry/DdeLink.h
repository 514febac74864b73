// A DDE link ('DdeL'): a named record tied to a marker, keeping four texts,
// a state and flags for the host.
#ifndef SCX_DOCUMENT_DDELINK_H
#define SCX_DOCUMENT_DDELINK_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/object/NamedTreeObject.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/strings/DynString.h"

namespace scx {

struct CReadContext;
class CFoundry;
class CPinnedObjRef;

class CDdeLink : public CNamedTreeObject {
 public:
  static constexpr uint16_t kClassId = 81;
  static constexpr uint32_t kTag = RecordTag("DdeL");
  static constexpr uint16_t kFlag1 = 0x1;
  static constexpr uint16_t kFlag2 = 0x2;
  static constexpr uint16_t kFlag4 = 0x4;

  CDdeLink();
  // Named tree section, target, fourth, first, second and third texts,
  // flags, extension blocks.
  CDdeLink(CObjectStream& stream, CObjectHandle& handle);
  CDdeLink(VersionCopyTag tag, CDdeLink& original);
  ~CDdeLink() override;
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;
  bool ReadOk() const { return readOk_; }

  // Takes the target (pinned).
  void SetTarget(CObjectHandle* target);
  // The link's marker; a stored target that is no marker reads as none.
  CObjectHandle* GetTarget() const;
  // The target's name; empty without a target.
  std::string GetTargetName() const;

  // Texts in their order in memory: first, second, third, fourth.
  const char* GetText(size_t index) const { return texts_.at(index).GetText(); }
  void SetFirstText(const char* text);
  void SetFourthText(const char* text);
  // Nothing when equal; else before-modify hook, the text and the state
  // cleared.
  void SetSecondText(const char* text);
  void SetThirdText(const char* text);
  uint32_t GetState() const { return state_; }
  void SetState(uint32_t state) { state_ = state; }
  uint16_t GetFlags() const { return flags_; }
  void SetFlag2(bool on);
  // Flags 0x1 and 0x4, under the before-modify hook.
  void SetFlag(uint16_t flag, bool on);

  // The link passes when its own document holds an editable marker of
  // the target's name.
  bool IsTargetMarkerFlagged() const;
  // No object of the foundry has the name.
  static bool IsNameFree(const CFoundry& foundry, const char* name);
  static std::string MakeUniqueName(const CFoundry& foundry, const char* name);
  // The first link of the table whose target has the name (exact bytes),
  // its own name into the out text; none, and an empty text, without one.
  static CObjRef FindByTargetName(const CPinnedObjRef& table, const char* name, std::string* ownName = nullptr);
  static CDdeLink* Of(CObjectHandle* handle);

  // Strips the name's trailing digits (read as an unsigned 32-bit number,
  // saturating; 1 when there are none) and tries the stem with that number,
  // counting up, until the name is free. Answers the last name tried.
  static std::string MakeUniqueName(const char* name, const std::function<bool(const char*)>& isNameFree);

 private:
  void SetChangingText(size_t index, const char* text);

  CPinnedObjRef target_;
  uint32_t state_ = 0;
  std::array<CDynString, 4> texts_;
  uint16_t flags_ = 0;
  bool borrowedTarget_ = false;
  bool readOk_ = true;
};

}  // namespace scx

#endif
