// The API object of a note (API type 228): its type, name, number and the
// names of the table and division that show its text; child 106 is the
// note's story.
#ifndef SCX_APIOBJECTS_FORMAT_FOOTNOTECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_FOOTNOTECONTEXT_H

#include <cstddef>
#include <cstdint>

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CFootnote;

class CFootnoteContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 228;

  // Counts on the note.
  explicit CFootnoteContext(const CObjRef& note) : note_(note) {}
  // Null when the object is no note or memory runs out.
  static CContext* Create(const CObjRef& note);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // The story's object, which stays when deselected, goes with it.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CFootnote* Note() const;
  RequestStatus GetProperty(CFootnote& note, uint16_t id, CRequest& request);
  RequestStatus SetProperty(CFootnote& note, uint16_t id, CRequest& request);

  CObjRef note_;
};

}  // namespace scx

#endif
