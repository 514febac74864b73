// The document data ('DocD') of a document that keeps its own: options,
// information, the control record, the editor list and the current editor.
// Written first in a document file, so that a reader learns the document's
// protection before anything else.
#ifndef SCX_DOCUMENT_DOCUMENTDATA_H
#define SCX_DOCUMENT_DOCUMENTDATA_H

#include <cstdint>
#include <memory>

#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"
#include "document/info/DocControl.h"
#include "document/info/DocInfo.h"
#include "document/info/DocOptions.h"
#include "document/info/EditorManager.h"

namespace scx {

class CAppDefaults;
class CApplication;
class CDivOpts;
struct CReadContext;

class CDocumentData : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 137;
  static constexpr uint32_t kTag = RecordTag("DocD");

  // A new record: new options, information, control record and editor list,
  // and the current editor chosen without adding it to the list. The record
  // and its field list are the foundry's (none: of no foundry's).
  static CObjRef Create(CApplication& application, CFoundry* foundry);
  // Read from the record with the add flag set.
  CDocumentData(CObjectStream& stream, CObjectHandle& handle);
  // The open-time read: the record is made without a handle of the file's
  // and the field-list reference is read past. None when the record is
  // damaged.
  static CObjRef ReadStandalone(CObjectStream& stream, CApplication* application);
  ~CDocumentData() override;
  static CPersistentObject* Read(CReadContext& context);
  // The application whose settings and defaults a read record uses to
  // choose its current editor; none leaves a read record without one.
  static void SetReadingApplication(CApplication* application);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  // The record is not versioned.
  int SaveVersionCopy() override { return 0; }
  void CountReferences(CRecountWorkList& work) override;

  // A new record in the foundry with copies of every part.
  CObjRef Copy(CFoundry* into) const;
  // The editor named by the settings' third text becomes current as a copy;
  // else the user-name editor, added to the list with the add flag, or made
  // apart without it.
  void ChooseCurrentEditor(CApplication& application, bool add);

  // False when the record read was damaged (its parts are then new ones).
  bool ReadOk() const { return readOk_; }
  bool IsStandalone() const { return standalone_ != 0; }

  CDocOptions& Options() { return options_; }
  CDocInfo& Info() { return info_; }
  CDocControl& Control() { return control_; }
  CEditorManager& Editors() { return editors_; }
  CEditor* GetCurrentEditor() const { return current_.get(); }
  void SetCurrentEditor(std::unique_ptr<CEditor> editor);

  // The first time for a document: the current editor gets a free id when
  // the listed editor of its id has another name, and a copy of it goes to
  // the front of the list when no listed editor has its id. Answers the
  // current editor's id (0 without one).
  uint16_t RegisterCurrentEditor();
  // The editor of the id, else the catch-all editor.
  CEditor* GetEditorById(uint16_t id) const;
  // 0 for a missing name, the catch-all editor or an editor in use.
  int RemoveEditor(const char* name, bool inUse);

 private:
  CDocumentData();
  bool ReadFields(CObjectStream& stream);
  // The division options of the document that owns this record, or none.
  CDivOpts* OwnerDivOpts() const;

  CDocOptions options_;
  CDocInfo info_;
  CDocControl control_;
  CEditorManager editors_;
  std::unique_ptr<CEditor> current_;
  uint16_t standalone_ = 0;
  bool readOk_ = true;
};

}  // namespace scx

#endif
