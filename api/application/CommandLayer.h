// The application command layer: the first handler of every routed request.
// It runs the commands itself (answering a command that the current
// document's lock blocks with done, without running it) and offers every
// other request to a command stack of its own, whose bottom is the
// user-interface root; what that stack leaves goes on to the command engine.
#ifndef SCX_API_APPLICATION_COMMANDLAYER_H
#define SCX_API_APPLICATION_COMMANDLAYER_H

#include <cstdint>
#include <vector>

#include "api/requests/Request.h"
#include "api/routing/RequestLayer.h"

namespace scx {

class CCommandStack;
struct CSelectRecord;

class CCommandLayer : public CRequestLayer {
 public:
  CCommandLayer();
  ~CCommandLayer() override;
  CCommandLayer(const CCommandLayer&) = delete;
  CCommandLayer& operator=(const CCommandLayer&) = delete;

  // 2 passes the request on to the command engine.
  RequestStatus HandleRequest(CRequest& request) override;
  // The lock flag of the command: 1 when the lock blocks it.
  static uint16_t CommandFlag(const CRequest& request);
  // Runs one of the file commands; any other id answers 0.
  RequestStatus RunCommand(CRequest& request);

  // None when it could not be allocated.
  CCommandStack* Stack() const { return stack_; }

 private:
  RequestStatus HandleCommand(CRequest& request);
  RequestStatus HandleOther(CRequest& request);
  RequestStatus DispatchDescribe(CRequest& request);
  // Whether a deselect belongs to the engine: its stack holds a selection
  // made after the layer's newest.
  bool EngineHoldsNewerSelection() const;
  // Keeps, for each selection on the layer's stack, what was newest on the
  // engine's stack when it was made.
  void TrackSelections();

  // The file commands; they answer 0 until they are built.
  RequestStatus RunOpen(CRequest& request);
  RequestStatus RunInsert(CRequest& request);
  RequestStatus RunClose(CRequest& request);
  RequestStatus RunSaveAs(CRequest& request);
  RequestStatus RunOpenInto(CRequest& request, uint16_t openFlags);
  RequestStatus RunSave(CRequest& request);
  RequestStatus RunCallbackOpen(CRequest& request);

  struct EngineMark {
    const CCommandStack* stack;
    const CSelectRecord* newest;
  };

  CCommandStack* stack_;
  std::vector<EngineMark> engineMarks_;
};

}  // namespace scx

#endif
