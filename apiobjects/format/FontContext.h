// The API objects of a font (API types 555, 28 and 215): a resolved font
// description and copies of the font override a parent found and of the
// edits made here, which the parent takes back when the host deselects the
// object. Its properties come with the font objects' own tables; until
// then the object carries the value there and back unchanged.
#ifndef SCX_APIOBJECTS_FORMAT_FONTCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_FONTCONTEXT_H

#include "format/fonts/FontInfo.h"
#include "format/overrides/FontOverride.h"
#include "routing/Context.h"

namespace scx {

class CFontBaseContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 555;

  // The resolved font, the override as the parent found it (none: an empty
  // one) and the edits, which start empty.
  CFontBaseContext(const CFontInfo& resolved, const CFontOverride* found);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  const CFontInfo& ResolvedFont() const { return resolved_; }
  // The override as found with every edit merged in: what a parent that
  // keeps the whole value takes back.
  const CFontOverride& FoundOverride() const { return found_; }
  // Only the edits: what a parent that merges takes back.
  const CFontOverride& EditedOverride() const { return edited_; }
  bool HasFoundOverride() const { return hasFound_; }

 private:
  CFontInfo resolved_;
  CFontOverride found_;
  bool hasFound_;
  CFontOverride edited_;
};

// Made by a parent asked for API type 28.
class CFontContext : public CFontBaseContext {
 public:
  static constexpr uint16_t kApiType = 28;

  using CFontBaseContext::CFontBaseContext;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
};

// The same for a second font (API type 215, an editor's deletion markup).
class CFontContext2 : public CFontBaseContext {
 public:
  static constexpr uint16_t kApiType = 215;

  using CFontBaseContext::CFontBaseContext;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
};

}  // namespace scx

#endif
