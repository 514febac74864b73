// An applier carries one formatting value and puts it into text, at one
// position or over a range, or reads it back out. Paragraph-level appliers
// work paragraph by paragraph; character-level appliers record by record,
// splitting the text at the range's ends and joining equal records again.
#ifndef SCX_FORMAT_ATTRIBUTEAPPLIER_H
#define SCX_FORMAT_ATTRIBUTEAPPLIER_H

#include <vector>

namespace scx {

class CContent;
class CTextPosition;
class CTextRange;

class CAttributeApplier {
 public:
  virtual ~CAttributeApplier() = default;

  virtual bool IsParagraphLevel() const { return false; }
  // Whether a range walk also reaches the text of frames anchored in it.
  virtual bool AppliesInsideFrames() const { return false; }
  virtual void ApplyAt(CTextPosition& position) = 0;
  virtual void ApplyToRange(CTextRange& range) = 0;
  // Puts back the text's own value less the fields equal to this value.
  virtual void ApplyChangesAt(CTextPosition&) {}
  virtual void ApplyChangesToRange(CTextRange& range) = 0;
  virtual void ReadAt(const CTextPosition&) {}

  // At an element that anchors a frame, applies this applier to the whole
  // text of the frame's content, unless that content holds the position's
  // story or this apply is already inside it (frames read from a file may
  // anchor each other's stories).
  void ApplyToEmbedded(const CTextPosition& position);

 private:
  // The contents this apply is walking, outermost first.
  std::vector<const CContent*> inside_;
};

class CParaAttributeApplier : public CAttributeApplier {
 public:
  bool IsParagraphLevel() const override { return true; }
  void ApplyToRange(CTextRange& range) override { WalkParagraphs(range, false); }
  void ApplyChangesToRange(CTextRange& range) override { WalkParagraphs(range, true); }

 private:
  void WalkParagraphs(const CTextRange& range, bool changes);
};

class CCharAttributeApplier : public CAttributeApplier {
 public:
  void ApplyToRange(CTextRange& range) override { WalkRecords(range, false); }
  void ApplyChangesToRange(CTextRange& range) override { WalkRecords(range, true); }

 protected:
  // Splits at both ends, applies to every record between them and joins
  // the records at the ends with the ones before them when they agree. A
  // split that fails ends the walk with nothing applied.
  void WalkRecords(CTextRange& range, bool changes);
};

// An applier of one override kind: it puts its working value into the text
// through the position operation Put and reads the text's value in effect
// and its own value through Read; applying changes drops from the text's
// own value the fields equal to this applier's value and puts the rest
// back, so that those fields follow the style again.
template <class Base, class Override, class Plain, auto Put, auto Read>
class CValueApplier : public Base {
 public:
  CValueApplier() = default;
  explicit CValueApplier(const Override& value) : value_(value), working_(value) {}

  void ApplyAt(CTextPosition& position) override { (position.*Put)(working_); }
  void ApplyChangesAt(CTextPosition& position) override {
    // The text's own value, also where a kind reads something else.
    CValueApplier::ReadAt(position);
    working_.DropEqual(value_);
    ApplyAt(position);
  }
  void ReadAt(const CTextPosition& position) override { (position.*Read)(resolved_, working_); }

  const Override& Value() const { return value_; }
  const Override& Working() const { return working_; }
  const Plain& Resolved() const { return resolved_; }

 protected:
  Plain& ResolvedSlot() { return resolved_; }

 private:
  Override value_;
  Override working_;
  Plain resolved_;
};

}  // namespace scx

#endif
