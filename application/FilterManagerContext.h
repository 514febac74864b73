// The filter manager (API type 181): how a host's import or export filter
// reaches the parts of a document file that are not document objects, the
// preview picture of a file and the streams of the current document. It
// handles three primitives itself and leaves the rest it describes to the
// host.
#ifndef SCX_API_APPLICATION_FILTERMANAGERCONTEXT_H
#define SCX_API_APPLICATION_FILTERMANAGERCONTEXT_H

#include <cstddef>

#include "routing/Context.h"

namespace scx {

class CFilterManagerContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeFilterManager;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // Preview buffers handed out and not yet freed.
  static size_t OutstandingPreviews();

 private:
  RequestStatus ReadPreview(CRequest& request);
  RequestStatus CopyStreamToTempFile(CRequest& request);
  RequestStatus FreePreview(CRequest& request);
};

}  // namespace scx

#endif
