// Opens arbitrary bytes as a document file into a real document, loads every
// object of every division, looks at each, saves the document to a second
// file and opens that again; then the same once more with a save in the
// previous release's format, as a host's "save as" offers. Each file is
// opened both ways: with its reader kept attached, and with the reader let
// go at once (every object loaded and the reading finished), as a host's
// open does. Nothing may crash or leak, a save that succeeds must open
// again, and no temporary file may be left behind. Seeds:
// fuzz/corpus/document_objects/ (formats 15, 10, 11, packed 15, markers of
// every list kind at 15 and 10, documents with bullet schemes in both save
// formats, documents with an outline sequence, a numbering hint and a
// paragraph's own bullet and numbering in both save formats, bookmarks with
// their story markers and a ruby marker in both save formats, a field and a
// click-here block in both save formats, a DDE marker with its link and a
// link naming no marker in both save formats, a document with a section, an
// index section and a footnote anchored in its story, and inputs of
// damaged-file faults mended since). Names are looked up and marker lists
// walked before everything is loaded, and again after; field codes and
// prompts are turned on and off once all is loaded; then every story
// marker is checked, and repaired, the bookmarks are listed and the DDE
// links asked for their markers; sections and notes are walked with their
// layouts, stories and anchors.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/Foundry.h"
#include "format/BulletSchemeList.h"
#include "layout/notes/Footnote.h"
#include "layout/Section.h"
#include "storage/ContainerSession.h"
#include "storage/NativeDocHandler.h"
#include "storage/ProtectionCheck.h"
#include "text/markers/Marker.h"
#include "text/markers/BookMark.h"
#include "text/markers/MarkerList.h"
#include "text/markers/StoryMarker.h"
#include "text/TextPosition.h"
#include "support/MemoryEngine.h"

namespace {

using namespace scx;

constexpr char kReadPath[] = "/fuzz/doc.scx";
constexpr char kSavePath[] = "/fuzz/saved.scx";
// Empty: the current format.
constexpr const char* kSaveFormats[] = {"", CNativeDocHandler::kOldFormatName};
// The open flags of each way of opening.
constexpr uint32_t kOpenWays[] = {CNativeDocHandler::kOpenRuns | CNativeDocHandler::kKeepReader,
                                  CNativeDocHandler::kOpenRuns};
// A tree read from a file may be deep or loop: the walk is bounded.
constexpr size_t kMaxDocuments = 512;

// Every document of the tree, the top one first.
std::vector<CDocument*> TreeOf(CDocument& top) {
  std::vector<CDocument*> found{&top};
  std::set<CDocument*> seen{&top};
  for (size_t at = 0; at < found.size() && found.size() < kMaxDocuments; ++at) {
    for (CDocument* child = found[at]->FirstChild(); child && found.size() < kMaxDocuments;
         child = child->NextSibling()) {
      if (!seen.insert(child).second) break;
      found.push_back(child);
    }
  }
  return found;
}

// Walks every marker list of the foundry and every marker in it, asking
// what a host's listing asks; the walks are bounded.
void WalkMarkerLists(CFoundry& foundry) {
  CObjRef list = foundry.FirstMarkerList();
  for (size_t lists = 0; !list.IsEmpty() && lists < 64; ++lists) {
    CMarkerList* markers = CMarkerList::Of(list.Handle());
    if (!markers) break;
    markers->KindCode();
    markers->FindByName("\x01zz");
    CObjRef at = markers->FirstMarker();
    for (size_t steps = 0; !at.IsEmpty() && steps < 100000; ++steps) {
      CMarker* marker = CMarker::Of(at.Handle());
      if (!marker) break;
      marker->Story();
      marker->Layout();
      marker->List();
      marker->IsEditable();
      marker->ColumnCount();
      marker->GetName();
      at = CObjRef(marker->NextHandle());
    }
    list = foundry.NextMarkerList(list);
  }
  foundry.FindMarkerByName("Here");
}

// Checks every story marker's elements, then repairs them, and lists the
// bookmarks as a host's listing does; the walks are bounded.
void CheckStoryMarkers(CFoundry& foundry) {
  CObjRef list = foundry.FirstMarkerList();
  for (size_t lists = 0; !list.IsEmpty() && lists < 64; ++lists) {
    CMarkerList* markers = CMarkerList::Of(list.Handle());
    if (!markers) break;
    CObjRef at = markers->FirstMarker();
    for (size_t steps = 0; !at.IsEmpty() && steps < 100000; ++steps) {
      CMarker* marker = CMarker::Of(at.Handle());
      if (!marker) break;
      if (auto* ranged = dynamic_cast<CStoryMarker*>(marker)) {
        std::string report;
        ranged->CheckIntegrity(&report, IntegrityRepair::kReportOnly);
        ranged->CheckIntegrity(&report, IntegrityRepair::kRepair);
        ranged->IsEditable();
        ranged->CreateSelection();
        if (auto* ruby = dynamic_cast<CRubyMarker*>(ranged)) ruby->Frame();
      }
      if (dynamic_cast<CDDEMarkerList*>(markers)) {
        CDDEMarkerList::FindDdeLink(*marker);
        CDDEMarkerList::FindLinkedOleObject(*marker);
      }
      at = CObjRef(marker->NextHandle());
    }
    list = foundry.NextMarkerList(list);
  }
  size_t steps = 0;
  for (CBookMark* at = FirstBookmark(foundry); at && steps < 100000; at = NextBookmark(*at), ++steps) {
    at->OwnName();
    at->GetMarkerName();
    at->IsListed();
  }
  FindBookmarkByName(foundry, "Intro");
  IsBookmarkNameFree(foundry, "Intro");
  // The DDE links, as a DDE element's data asks them.
  CObjectHandle* holder = foundry.UniqueNameTable().Get();
  if (auto* table = holder ? dynamic_cast<CRefHolder*>(holder->GetObject()) : nullptr) {
    std::set<CObjectHandle*> seen;
    for (CObjectHandle* at = table->Held(); at && seen.insert(at).second;) {
      CDdeLink* link = CDdeLink::Of(at);
      if (!link) break;
      link->GetTargetName();
      link->IsTargetMarkerFlagged();
      at = link->NextHandle();
    }
  }
  CDdeLink::FindByTargetName(foundry.UniqueNameTable(), "M");
}

// Walks the sections and notes, asking what their API objects ask; the
// walks are bounded.
void WalkSectionsAndNotes(CFoundry& foundry) {
  CObjRef at = foundry.NextSection(CObjRef());
  for (size_t steps = 0; !at.IsEmpty() && steps < 100000; ++steps) {
    if (CSection* section = CSection::Of(at.Handle())) {
      section->GetLayout();
      section->GetText().GetText();
      section->GetAnchorStory();
      CTextPosition end;
      section->GetEndPosition(end);
    }
    at = foundry.NextSection(at);
  }
  at = foundry.NextNote(CObjRef());
  for (size_t steps = 0; !at.IsEmpty() && steps < 100000; ++steps) {
    if (CFootnote* note = CFootnote::Of(at.Handle())) {
      note->Story();
      note->GetAnchorStory();
    }
    at = foundry.NextNote(at);
  }
}

// Looks names up as a host does before it has walked anything, so that an
// object named may not be loaded yet.
void LookUpNames(CFoundry& foundry) {
  foundry.FindParagraphStyle("Normal");
  foundry.FindCharacterStyle("Emphasis");
  foundry.FindPageStyle("Page");
  foundry.FindOutlineSeq("Default Headings");
  foundry.FindDirtBag("Dirt");
  foundry.FindHeldObjectByName("Held");
  foundry.BulletSchemes().FindSilverBulletByName("Default Outline");
  foundry.FindMarkerByName("Here");
}

void LookAtEveryObject(CDocument& top) {
  // First as a host reading on demand meets the objects, then all loaded.
  for (CDocument* document : TreeOf(top)) {
    if (CFoundry* foundry = document->GetFoundry()) {
      LookUpNames(*foundry);
      WalkMarkerLists(*foundry);
    }
  }
  top.LoadAllObjects(true);
  // Fields show their codes and results, blocks hide and show prompts.
  top.SetFieldOption(true);
  top.SetFieldOption(false);
  top.SetPromptsHidden(true);
  top.SetPromptsHidden(false);
  for (CDocument* document : TreeOf(top)) {
    if (CDivisionInfo* info = document->GetDivisionInfo()) {
      info->GetName().GetText();
      info->GetKind().GetText();
    }
    document->GetDocumentName();
    document->CountChildren();
    CFoundry* foundry = document->GetFoundry();
    if (foundry) {
      WalkMarkerLists(*foundry);
      CheckStoryMarkers(*foundry);
      WalkSectionsAndNotes(*foundry);
    }
    CObjectManager* manager = foundry ? foundry->GetObjectManager() : nullptr;
    if (!manager) continue;
    size_t steps = 0;
    for (CObjectHandle* h = manager->FirstLoaded(); h && steps < 100000; h = manager->NextLoaded(h), ++steps) {
      if (CPersistentObject* object = h->GetObject()) object->GetClassId();
    }
  }
}

FileStatus Open(const char* path, uint32_t flags, CObjRef& read) {
  const FileStatus status = testing::MemoryEngine::Get().Open(path, flags, read);
  if (IsDone(status) && !CDocument::FromRef(read)) return FileStatus::kFailed;
  return status;
}

// The older format's open always asks the file's editor list, which a
// damaged file may leave without an editor for everyone else: its save is
// then refused to a user the list does not name (no rights are made up).
bool RefusedByEditorList(const char* format, FileStatus status) {
  return format == CNativeDocHandler::kOldFormatName && status == FileStatus::kDataRefused &&
         testing::MemoryEngine::Get().app.GetProtectionSettings().result == kProtectionNoAccess;
}

// Opens the file, looks at it, saves it in the format and opens the save
// again, each opened the same way. False when the file does not open.
bool OpenSaveAndOpenAgain(uint32_t flags, const char* format) {
  testing::MemoryEngine& engine = testing::MemoryEngine::Get();
  CObjRef read;
  const bool opened = IsDone(Open(kReadPath, flags, read));
  bool saved = false;
  if (opened) {
    LookAtEveryObject(*CDocument::FromRef(read));
    saved = IsDone(engine.Save(read, kSavePath, format));
  }
  read.Release();
  EndContainerSession();
  // What was saved opens again.
  if (saved) {
    CObjRef again;
    const FileStatus status = Open(kSavePath, flags, again);
    if (IsDone(status)) {
      LookAtEveryObject(*CDocument::FromRef(again));
    } else if (!RefusedByEditorList(format, status)) {
      std::fprintf(stderr, "a document saved in format \"%s\" does not open again (status %u)\n", format,
                   static_cast<unsigned>(status));
      std::abort();
    }
    again.Release();
    EndContainerSession();
  }
  engine.fs.Remove(kSavePath);
  for (const std::string& path : engine.fs.Paths()) {
    if (path.find("scxsav") != std::string::npos || path.find("sx7") != std::string::npos) {
      std::fprintf(stderr, "left behind: %s\n", path.c_str());
      std::abort();
    }
  }
  return opened;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing::MemoryEngine& engine = testing::MemoryEngine::Get();
  engine.fs.PutDurable(kReadPath, std::vector<uint8_t>(data, data + size));
  for (uint32_t flags : kOpenWays) {
    for (const char* format : kSaveFormats) {
      if (!OpenSaveAndOpenAgain(flags, format)) break;
    }
  }
  engine.fs.Remove(kReadPath);
  return 0;
}
