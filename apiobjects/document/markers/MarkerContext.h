// The API objects of markers: every marker (317), a table marker (624), a
// story marker (623); fields and click-here blocks have their own files.
// Each holds its marker and keeps no state of its own, so nothing is
// written back on deselection.
#ifndef SCX_APIOBJECTS_DOCUMENT_MARKERCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_MARKERCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CMarker;

class CMarkerContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 317;

  explicit CMarkerContext(const CObjRef& marker) : marker_(marker) {}
  // The API object a marker makes for itself, by its class; none for
  // anything that is no marker.
  static CContext* Create(const CObjRef& marker);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CMarker* Marker() const;
  const CObjRef& MarkerRef() const { return marker_; }

 protected:
  // The base's requests, for the subclasses to fall back on.
  RequestStatus HandleMarker(uint16_t operation, CRequest& request);
  CContext* CreateMarkerChild(uint16_t childType);
  void SetMarker(const CObjRef& marker) { marker_ = marker; }

 private:
  RequestStatus GetProperty(CMarker& marker, uint16_t id, CRequest& request);
  RequestStatus SetProperty(CMarker& marker, uint16_t id, CRequest& request);

  CObjRef marker_;
};

// A marker of table cells: the base's requests over its own tables.
class CTableMarkerContext : public CMarkerContext {
 public:
  static constexpr uint16_t kApiType = 624;
  using CMarkerContext::CMarkerContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
};

// A story marker: its ends move and stick.
class CStoryMarkerContext : public CMarkerContext {
 public:
  static constexpr uint16_t kApiType = 623;
  using CMarkerContext::CMarkerContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // The story child is deleted here, without its deselect.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  RequestStatus MoveEnd(CRequest& request);
};

// The story API object of the marker's story; none without one.
CContext* NewMarkerStoryContext(const CMarker& marker);

}  // namespace scx

#endif
