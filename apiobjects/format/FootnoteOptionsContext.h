// The API object of a document's footnote options (API type 451): the
// three switches, the continued notices and their alignments. Its children
// are the numbering objects of the four note kinds (445, 447, 444, 446) and
// the two separator objects (449, 450). All act on the live options: a set
// changes them at once, unless the document's user-interface record is
// frozen.
#ifndef SCX_APIOBJECTS_FORMAT_FOOTNOTEOPTIONSCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_FOOTNOTEOPTIONSCONTEXT_H

#include <cstddef>
#include <cstdint>

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CFootnoteOptions;
struct CNoteNumbering;
struct CNoteSeparator;

// What the options object and its children share: the options they act
// on and the document whose user-interface record may freeze them.
class CFootnoteOptionsPart : public CTransientContext {
 public:
  CFootnoteOptionsPart(const CObjRef& options, const CObjRef& document) : options_(options), document_(document) {}

 protected:
  CFootnoteOptions* Options() const;
  bool IsFrozen() const;
  const CObjRef& OptionsRef() const { return options_; }
  const CObjRef& DocumentRef() const { return document_; }

 private:
  CObjRef options_;
  CObjRef document_;
};

class CFootnoteOptionsContext : public CFootnoteOptionsPart {
 public:
  static constexpr uint16_t kApiType = 451;

  using CFootnoteOptionsPart::CFootnoteOptionsPart;
  // The options of the document's data owner; null without them.
  static CContext* Create(const CObjRef& document);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
};

// One numbering record of the options: 445 footnotes, 447 division
// endnotes, 444 division-group endnotes, 446 document endnotes.
class CNoteNumberingContext : public CFootnoteOptionsPart {
 public:
  CNoteNumberingContext(const CObjRef& options, const CObjRef& document, uint16_t apiType, uint16_t kind)
      : CFootnoteOptionsPart(options, document), apiType_(apiType), kind_(kind) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CNoteNumbering* Numbering() const;
  uint16_t apiType_;
  uint16_t kind_;
};

// One separator record: 449 the footnote separator, 450 the separator of
// continued footnotes.
class CNoteSeparatorContext : public CFootnoteOptionsPart {
 public:
  CNoteSeparatorContext(const CObjRef& options, const CObjRef& document, uint16_t apiType)
      : CFootnoteOptionsPart(options, document), apiType_(apiType) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CNoteSeparator* Separator() const;
  uint16_t apiType_;
};

}  // namespace scx

#endif
