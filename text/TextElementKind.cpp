#include "text/TextElementKind.h"

#include <array>

namespace scx {

uint32_t CTextElementKind::Flags(const CTextPosition*) const { return flags_; }

const CTextElementKind* CTextElementKind::Get(uint8_t code) {
  static const std::array<CTextElementKind, kKindCount> kinds{{
      {kNone, nullptr, 4, 0},
      {kParagraphEnd, "EOP", 4, 0x89},
      {kText, "Text", 4, 0x44295},
      {kTable, "Table", 8, 0x40D8C},
      {kTab, "Tab", 4, 0x44089},
      {kPageBreak, "PageBreak", 8, 0x90C},
      {kAnchoredFrame, "AnchoredFrame", 8, 0xD8C},
      {kFootnoteMark, "FootnoteMark", 8, 0x6098D},
      {kColumnBreak, "ColumnBreak", 4, 0x8},
      {kLineBreak, "LineBreak", 4, 0x8},
      {kHardSpace, "HardSpace", 4, 0x64089},
      {kSoftHyphen, "SoftHyphen", 4, 0x4408A},
      {kParaNumber, "ParaNumber", 12, 0x4008D},
      {kUnicode, "Unicode", 4, 0x45295},
      {kKanji, "Kanji", 4, 0x45295},
      {kHalfKatakana, "HKatakana", 4, 0x44295},
      {kSeparator, "Separator", 4, 0x88},
      {kSection, "Section", 8, 0x90C},
      {kTombstone, "Tombstone", 9, 0x4018C},
      {kSpecialTab, "SpecialTab", 13, 0x4408D},
      {kPageNumber, "PageNumber", 28, 0x4018D},
      {kNoteElement, "Note", 8, 0x94E},
      {kDocVariable, "DocVariable", 14, 0x4018D},
      {kBookMark, "BookMark", 9, 0x890E},
      {kDde, "DDE", 9, 0x890E},
      {kPowerField, "PowerField", 9, 0x890E},
      {kClickHereBlock, "ClickHereBlock", 9, 0x1890C},
      {kFlowBreak, "FlowBreak", 5, 0xC},
      {kRubyMarker, "RubyMarker", 9, 0x890C},
      {kRubyFrame, "RubyFrame", 8, 0x90E},
  }};
  return &kinds[code < kKindCount ? code : 0];
}

}  // namespace scx
