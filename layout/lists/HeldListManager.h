// The managers of a foundry's notes and sections: container managers that
// keep each element in the list of its container, in text order. The
// endnote manager also numbers the notes and places their text in the
// footnote tables of the division where each note's kind says it belongs.
#ifndef SCX_LAYOUT_HELDLISTMANAGER_H
#define SCX_LAYOUT_HELDLISTMANAGER_H

#include <cstdint>
#include <map>
#include <utility>

#include "core/object/ContainerList.h"
#include "core/object/ObjRef.h"

namespace scx {

class CDocument;
class CFootnote;
class CFootnoteTable;
class CLinkedObject;
class CObjectHandle;
class CObjectOwner;

// The foundry's section list, and the base of the endnote manager.
class CHeldListManager : public CContainerManager {
 public:
  CHeldListManager() = default;
  // The first element of the first list, or none.
  CObjectHandle* First() const;
  // The element after the given one across all lists, the first for none.
  CObjRef Next(const CObjRef& current) const;
  // Lets go of every list and the elements they hold.
  void ReleaseItems();
};

class CEndnoteManager : public CHeldListManager {
 public:
  // Update the document is told of while a note waits for its place.
  static constexpr uint16_t kNoteUpdate = 128;

  // A note of the kind (0x80 an endnote) with the story, owned by the
  // foundry and filed; none when it cannot be made.
  CObjRef NewNote(CObjectOwner* foundry, uint16_t kind, CObjectHandle* story);

  // Files the note, renumbers from it and places it where its container
  // already stands; a placeable note that finds none tells the root
  // document of update 128.
  void Insert(CElementBase* element) override;
  // Out of its list; the notes after it renumber and its row goes.
  void Remove(CElementBase* element) override;
  CContainerList* CreateList(CElementBase* element) override;
  // The list of the note's container and, for a container, of its kind.
  CContainerList* FindList(CElementBase* element) override;

  void RenumberFrom(CFootnote* note);
  bool IsPlaceable(CFootnote* note);
  CFootnoteTable* GetContainerTable(CFootnote* note, bool create);
  CDocument* FindTargetDivision(CFootnote* note, bool create);
  // The super table layout of the note's kind in the target division.
  CObjectHandle* FindContainer(CFootnote* note);
  CObjRef CreateContainer(CFootnote* note);
  bool PlaceNote(CFootnote* note, bool create);
  void TakeNoteText(CFootnote* note, bool force);
  void TakeListText(CContainerList* list);
  // The story the note's cell shows; none without that row.
  CObjectHandle* GetNoteCellStory(CFootnote* note, CFootnoteTable* table);

  CObjectHandle* FirstNoteOfKind(uint16_t kind);
  CObjectHandle* LastNoteOfKind(uint16_t kind);
  uint16_t CountNotesOfKind(uint16_t kind);

  void RenumberAndPlaceAll();
  // Takes the text of notes back from their tables: every list with flag
  // 0, else the endnote lists. True when a list was handled.
  bool TakeBackAll(uint16_t flag);

 private:
  // The next note to renumber after this one: its list neighbour, else
  // the first note of the kind in a following division.
  CObjectHandle* NextToRenumber(CFootnote* note);
  CDocument* FindEndnoteDivision(uint16_t code, CDocument* division, CDocument* start, const char* kindName,
                                 bool create);

  // While all notes are placed: the container found for each target
  // division and kind name, so that the contents are searched once.
  std::map<std::pair<CDocument*, int32_t>, CObjRef>* found_ = nullptr;
};

}  // namespace scx

#endif
