// The application command layer: the first handler of every routed request.
// It runs the commands itself (answering a command that the current
// document's lock blocks with done, without running it) and offers every
// other request to a command stack of its own, whose bottom is the
// user-interface root; what that stack leaves goes on to the command engine.
#ifndef SCX_API_APPLICATION_COMMANDLAYER_H
#define SCX_API_APPLICATION_COMMANDLAYER_H

#include <cstdint>
#include <string>
#include <vector>

#include "routing/Request.h"
#include "routing/RequestLayer.h"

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

  // Resolves a file name in place: an empty name, a name whose directory
  // exists and whose file is there, a name without a directory part found in
  // the current directory, else the first of the directories that the
  // object on the path lists (list kind) that holds the file.
  static bool FindFile(std::string& name, uint16_t path, uint16_t listKind);
  // Takes over the document an open just read or, when the application holds
  // none, places what the open left in the foundry's transfer lists: page
  // layouts become the style of the division's page layout, other layouts go
  // under the division's root, revisions are accepted.
  static bool AdoptReadDocument();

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

  // The file commands.
  RequestStatus RunOpen(CRequest& request);
  RequestStatus RunInsert(CRequest& request);
  RequestStatus RunClose(CRequest& request);
  RequestStatus RunSaveAs(CRequest& request);
  RequestStatus RunOpenInto(CRequest& request, uint16_t openFlags);
  RequestStatus RunSave(CRequest& request);
  RequestStatus RunCallbackOpen(CRequest& request);

  // The steps of the open path; each writes the first error it meets.
  static bool OpenDocument(const std::string& name, const std::string& type, const std::string* optional,
                           uint16_t flags, uint16_t* error);
  static uint16_t OpenFromSource(const std::string& name, const std::string& type, const std::string* optional,
                                 uint16_t flags, uint16_t* error);
  static bool CheckFileProtection(const std::string& name, const std::string* optional);
  static bool AfterOpen();
  // 2 when the open adds a stored version first, else 1.
  static uint16_t VersionOnOpenMode();
  static bool AddAutomaticVersion();
  static void FollowNestedOpen(bool opened);
  // The status of the file source's save (0 = saved).
  static uint16_t SaveToSource(const std::string& name, const std::string& type, uint16_t modeFlag, bool isTemplate);
  static bool SendPrimitiveToChildWithShort(uint16_t apiType, uint16_t primitive, int16_t value);

  struct EngineMark {
    const CCommandStack* stack;
    const CSelectRecord* newest;
  };

  CCommandStack* stack_;
  std::vector<EngineMark> engineMarks_;
};

}  // namespace scx

#endif
