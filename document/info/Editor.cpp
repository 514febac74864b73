/*
 * Sets up, copies, stores and reads one editor. Two special names, the catch-all and the template,
 * have several forms in the string table: Write turns the shown form into the stored one, and Read
 * turns a stored form back into the shown one. Other names pass through unchanged. A new stored
 * field has to be added to the copy constructor, InitNew, Write and Read alike, or it is lost on
 * one of these paths.
 */
#include "document/info/Editor.h"

#include "core/object/ObjectStream.h"
#include "core/strings/StringFunctions.h"
#include "document/app/AppDefaults.h"
#include "resources/StringTable.h"

namespace scx {
namespace {

// Read accepts both the stored and the other form, while Write turns the shown form into the
// stored one: a name read as text 6039 is shown as 6040 and written back as 6038.
constexpr uint32_t kCatchAllStored = 6038;
constexpr uint32_t kCatchAllOther = 6039;
constexpr uint32_t kCatchAllShown = 6040;
constexpr uint32_t kTemplateStored = 6041;
constexpr uint32_t kTemplateOther = 6042;
constexpr uint32_t kTemplateShown = 6043;

// Case is ignored, so a name that spells a special text in any mix of case counts as that special
// name.
bool IsResourceText(const char* text, uint32_t id) { return CompareTextNoCase(text, CEditor::ResourceText(id)) == 0; }

}  // namespace

// The string table's texts are compiled in, each ending in a zero byte.
const char* CEditor::ResourceText(uint32_t id) {
  auto text = StringResourceText(id);
  return text ? text->data() : "";
}

// The base is built new instead of copied, since the other editor's list links must not come
// along.
CEditor::CEditor(const CEditor& other)
    : CListNode(),
      name_(other.name_),
      initials_(other.initials_),
      color_(other.color_),
      id_(other.id_),
      insertion_(other.insertion_),
      deletion_(other.deletion_),
      textAttributes_(other.textAttributes_) {
  showValue = other.showValue;
  value520 = other.value520;
  value521 = other.value521;
}

void CEditor::InitNew(CAppDefaults& defaults, const char* name, const char* initials, uint16_t id) {
  name_.SetText(name);
  initials_.SetText(initials);
  color_ = defaults.EditorColor().Get();
  id_ = id;
  showValue = kNewShowValue;
  value520 = value521 = 0;
  if (defaults.GetMarkupGroup().followPreferences.Get() != 0) {
    CEditorMarkup& markup = defaults.GetMarkupRecord();
    insertion_ = markup.insertion;
    deletion_ = markup.deletion;
    textAttributes_ = markup.textAttributes;
    // Without this return the built-in colours below would replace the markup just taken from the
    // defaults.
    return;
  }
  insertion_.Init();
  insertion_.SetAttribute(CFontOverride::kAttributeInsertion, AttributeState::kOn);
  insertion_.SetFirstColor(CColor(0, 0, 0, CColor::kBlue));
  deletion_.Init();
  deletion_.SetAttribute(CFontOverride::kAttributeDeletion, AttributeState::kOn);
  deletion_.SetFirstColor(CColor(0, 0, 0, CColor::kRed));
  textAttributes_.Init();
}

const char* CEditor::StoredName(const char* name) {
  if (IsResourceText(name, kCatchAllShown)) return ResourceText(kCatchAllStored);
  if (IsResourceText(name, kTemplateShown)) return ResourceText(kTemplateStored);
  return name;
}

const char* CEditor::DisplayName(const char* stored) {
  if (IsResourceText(stored, kCatchAllStored) || IsResourceText(stored, kCatchAllOther))
    return ResourceText(kCatchAllShown);
  if (IsResourceText(stored, kTemplateStored) || IsResourceText(stored, kTemplateOther))
    return ResourceText(kTemplateShown);
  return stored;
}

void CEditor::Write(CObjectStream& stream) const {
  const char* stored = StoredName(GetName());
  // Comparing pointers is enough: StoredName returns its argument itself when there is nothing to
  // translate.
  if (stored == GetName()) {
    name_.Write(stream);
  } else {
    CAtomString storedName;
    storedName.SetText(stored);
    storedName.Write(stream);
  }
  initials_.Write(stream);
  color_.Write(stream);
  stream.WriteU16(id_);
  insertion_.Write(stream);
  deletion_.Write(stream);
  stream.WriteU16(showValue);
  stream.WriteU16(value520);
  stream.WriteU16(value521);
  textAttributes_.Write(stream);
  stream.WriteEndOfBlocks();
}

bool CEditor::Read(CObjectStream& stream) {
  CEditor read;
  if (!read.name_.Read(stream) || !read.initials_.Read(stream) || !read.color_.Read(stream) ||
      !stream.ReadU16(read.id_) || !read.insertion_.Read(stream) || !read.deletion_.Read(stream) ||
      !stream.ReadU16(read.showValue) || !stream.ReadU16(read.value520) || !stream.ReadU16(read.value521) ||
      !read.textAttributes_.Read(stream) || !stream.SkipExtensionBlocks())
    return false;
  const char* shown = DisplayName(read.GetName());
  if (shown != read.GetName()) read.name_.SetText(shown);
  // Assigned one by one, since operator= is deleted and the editor must keep its place in its
  // list.
  name_ = read.name_;
  initials_ = read.initials_;
  color_ = read.color_;
  id_ = read.id_;
  insertion_ = read.insertion_;
  deletion_ = read.deletion_;
  showValue = read.showValue;
  value520 = read.value520;
  value521 = read.value521;
  textAttributes_ = read.textAttributes_;
  return true;
}

}  // namespace scx
