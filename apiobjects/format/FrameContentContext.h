// The API objects of the pictures in frames: a graphic's (API type 150) and
// an OLE object's (299), over a base that serves what both share (names,
// sizes, the governing layout, markers). Each reads the object at the
// moment of a request and changes it at once; none keeps a copy.
#ifndef SCX_APIOBJECTS_FORMAT_FRAMECONTENTCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_FRAMECONTENTCONTEXT_H

#include <cstdint>

#include "apiobjects/document/ContentContext.h"
#include "core/object/ObjRef.h"

namespace scx {

class CExternalGraphic;
class CFrameContent;
class COleObject;

class CFrameContentContext : public CContentContext {
 public:
  // The object of the content's kind: a graphic's or an OLE object's; none
  // for another content or when it cannot be allocated.
  static CContentContext* Create(const CObjRef& content);

  explicit CFrameContentContext(const CObjRef& content) : content_(content) {}
  const CObjRef& GetObjectRef() override { return content_; }
  const CObjRef& MakeSelection() override;
  RequestStatus Execute(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;

 protected:
  CFrameContent* Content() const;
  // The type the kind's object answers to besides 428 and 478.
  virtual uint16_t OwnApiType() const = 0;

 private:
  RequestStatus GetMarkerName(CRequest& request);

  CObjRef content_;
  CObjRef selection_;
};

class CPIGraphicContext final : public CFrameContentContext {
 public:
  static constexpr uint16_t kApiType = 150;
  using CFrameContentContext::CFrameContentContext;
  void GetDebugName(char* buffer, size_t size) override;
  bool AbsorbChild(CCommandStack&, CCommandStackElement*, uint16_t) override { return true; }
  Decision CanSelectChild(uint16_t, CRequest&) override { return Decision::kYes; }
  Decision IsPrimitiveEnabled(uint16_t, CRequest&) override { return Decision::kYes; }
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  RequestStatus Execute(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 protected:
  uint16_t OwnApiType() const override { return kApiType; }

 private:
  CExternalGraphic* Graphic() const;
};

class COleObjectContext final : public CFrameContentContext {
 public:
  static constexpr uint16_t kApiType = 299;
  using CFrameContentContext::CFrameContentContext;
  void GetDebugName(char* buffer, size_t size) override;
  Decision CanSelectChild(uint16_t apiType, CRequest& request) override;
  Decision IsPrimitiveEnabled(uint16_t id, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  RequestStatus Execute(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 protected:
  uint16_t OwnApiType() const override { return kApiType; }

 private:
  COleObject* Object() const;
};

}  // namespace scx

#endif
