// The API object of the debug trace (API type 122, a child of the
// application): switches logging and time stamps, names the file and writes
// the host's messages.
#ifndef SCX_API_APPLICATION_DEBUGCONTEXT_H
#define SCX_API_APPLICATION_DEBUGCONTEXT_H

#include "routing/Context.h"

namespace scx {

class CDebugLog;

class CDebugContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeDebugTrace;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  RequestStatus SetProperty(CDebugLog& log, CRequest& request);
  RequestStatus GetProperty(CDebugLog& log, CRequest& request);
};

}  // namespace scx

#endif
