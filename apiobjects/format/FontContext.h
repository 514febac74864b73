// The API objects of a font (API types 555, 28, 215 and 543): a resolved
// font description, the override a parent found and the edits made here.
// Every set goes at once into the found override and the resolved font, so
// that reads show it; the parent takes the edits back on deselect. Beside
// them, the metrics object (40) and the font table object (311).
#ifndef SCX_APIOBJECTS_FORMAT_FONTCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_FONTCONTEXT_H

#include "apiobjects/format/CachedBlocks.h"
#include "format/fonts/FontInfo.h"
#include "format/overrides/FontOverride.h"
#include "routing/Context.h"

namespace scx {

class CFontTable;

// A resolved font with the defaults a font object starts from: both bytes
// 1, the first colour kind 1 and the second 100.
CFontInfo DefaultFontInfo();

class CFontBaseContext : public CTransientContext, public CCachedBlocks<CFontBaseContext> {
 public:
  using CCachedBlocks<CFontBaseContext>::operator new;
  using CCachedBlocks<CFontBaseContext>::operator delete;

  static constexpr uint16_t kApiType = 555;

  // The resolved font, the override as the parent found it (none: an empty
  // one) and the edits, which start empty unless given.
  CFontBaseContext(const CFontInfo& resolved, const CFontOverride* found, const CFontOverride* edited = nullptr);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  const CFontInfo& ResolvedFont() const { return resolved_; }
  // The override as found with every edit merged in: what a parent that
  // keeps the whole value takes back.
  const CFontOverride& FoundOverride() const { return found_; }
  // Only the edits: what a parent that merges takes back.
  const CFontOverride& EditedOverride() const { return edited_; }
  const CFontOverride* GetEditedValue() const { return &edited_; }
  bool HasFoundOverride() const { return hasFound_; }
  // The table face names are looked up in, where the parent knows it
  // better than the foundry the object works in.
  void SetFontTable(CFontTable* table) { fontTable_ = table; }

 protected:
  // A get of one property; the override object reads its override instead.
  virtual RequestStatus ReadFontProperty(uint16_t id, CRequest& request);
  // The override a colour child starts from and the word it answers.
  virtual const CFontOverride& ColorSource(bool& fromOverride) const;

  RequestStatus SetFontProperty(uint16_t id, CRequest& request);
  RequestStatus IsOverridden(CRequest& request) const;
  RequestStatus ClearOverride(CRequest& request);
  void ResetValue();
  CContext* MakeColorChild(uint16_t childType);
  // The document's font table, through the foundry the object works in.
  CFontTable* FontTable();

  CFontInfo resolved_;
  CFontOverride found_;
  bool hasFound_;
  CFontOverride edited_;
  CFontTable* fontTable_ = nullptr;
};

// Made by a parent asked for API type 28.
class CFontContext : public CFontBaseContext, public CCachedBlocks<CFontContext> {
 public:
  using CCachedBlocks<CFontContext>::operator new;
  using CCachedBlocks<CFontContext>::operator delete;
  using CCachedBlocks<CFontContext>::Misses;

  static constexpr uint16_t kApiType = 28;

  using CFontBaseContext::CFontBaseContext;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
};

// The same for a second font (API type 215, an editor's deletion markup).
class CFontContext2 : public CFontBaseContext, public CCachedBlocks<CFontContext2> {
 public:
  using CCachedBlocks<CFontContext2>::operator new;
  using CCachedBlocks<CFontContext2>::operator delete;
  using CCachedBlocks<CFontContext2>::Misses;

  static constexpr uint16_t kApiType = 215;

  using CFontBaseContext::CFontBaseContext;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
};

// The override itself (API type 543): unset fields answer "inherited"
// (2, 7, -100 ...) in place of the resolved values.
class CFontOverrideContext : public CFontBaseContext, public CCachedBlocks<CFontOverrideContext> {
 public:
  using CCachedBlocks<CFontOverrideContext>::operator new;
  using CCachedBlocks<CFontOverrideContext>::operator delete;
  using CCachedBlocks<CFontOverrideContext>::Misses;

  static constexpr uint16_t kApiType = 543;

  using CFontBaseContext::CFontBaseContext;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;

 protected:
  RequestStatus ReadFontProperty(uint16_t id, CRequest& request) override;
  const CFontOverride& ColorSource(bool& fromOverride) const override;

 private:
  const CFontOverride& Read() const { return hasFound_ ? found_ : edited_; }
};

// A copy of a resolved font (API type 40), answering the pitch and family
// of its face.
class CFontMetricsContext : public CTransientContext, public CCachedBlocks<CFontMetricsContext> {
 public:
  using CCachedBlocks<CFontMetricsContext>::operator new;
  using CCachedBlocks<CFontMetricsContext>::operator delete;

  static constexpr uint16_t kApiType = 40;

  // With the table of the font object it came from, when that knew one.
  CFontMetricsContext(const CFontInfo& font, CFontTable* table) : font_(font), table_(table) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CFontInfo font_;
  CFontTable* table_;
};

}  // namespace scx

#endif
