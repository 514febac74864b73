// The API objects of a section (API type 126) and an index section (13):
// the section's name, text, colour, layout and flag, the index section's
// texts and settings; removing the section from its story.
#ifndef SCX_APIOBJECTS_DOCUMENT_SECTIONCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_SECTIONCONTEXT_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CSection;
class CIndexSection;

class CSectionContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 126;

  // Counts on the section, which outlives its removal while this holds it.
  explicit CSectionContext(const CObjRef& section) : section_(section) {}
  // The index section's API object for an index section; null when the
  // object is no section or memory runs out.
  static CContext* Create(const CObjRef& section);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 protected:
  CSection* Section() const;
  void PutDebugName(const char* className, char* buffer, size_t size);

 private:
  RequestStatus GetProperty(CSection& section, uint16_t id, CRequest& request);
  RequestStatus SetProperty(CSection& section, uint16_t id, CRequest& request);

  CObjRef section_;
};

class CIndexSectionContext : public CSectionContext {
 public:
  static constexpr uint16_t kApiType = 13;

  using CSectionContext::CSectionContext;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CIndexSection* IndexSection() const;
};

}  // namespace scx

#endif
