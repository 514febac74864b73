/*
 * Looks up fixed texts by numeric id in a table built at compile time. The lookup is a binary
 * search, so it depends on the ascending order of the entries, which a compile-time check
 * enforces. Nothing is allocated or copied: the answer is a view of a string literal and stays
 * valid for the whole run of the program.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <iterator>

namespace scx {
namespace {

// The view is made from a literal, so its length ends at the first zero byte; a text with an
// embedded zero would be cut there.
struct StringEntry {
  uint32_t id;
  std::string_view text;
};

// Sorted by id.
constexpr StringEntry kStrings[] = {
    {6012, "qvsuser1.udc"},
    {6023, "Orvel Scrivex 97"},
    {6024, "Orvel Scrivex 96"},
    {6034, "qvrcsn10.dll"},
    {6038, "UNIVERSAL_ALL_OTHERS_EDITOR"},
    {6039, "All Others"},
    {6040, "All Others"},
    {6041, "UNIVERSAL_TEMPLARCH_EDITOR"},
    {6042, "Templarch"},
    {6043, "Templarch"},
    // Date picture tokens.
    {6059, "D"},
    {6060, "DD"},
    {6061, "Weekday"},
    {6062, "Wday"},
    {6063, "YYYY"},
    {6064, "YY"},
    {6065, "H"},
    {6066, "HH"},
    {6067, "m"},
    {6068, "mm"},
    {6069, "S"},
    {6070, "SS"},
    {6071, "ampm"},
    {6072, "SystemLongDate"},
    {6073, "SystemShortDate"},
    {6074, "SystemTime"},
    {6075, "M"},
    {6076, "MM"},
    {6077, "Month"},
    {6078, "Mn"},
    {6085, "GG"},
    {6086, "GGn"},
    {6087, "G"},
    {6088, "Gn"},
    {6089, "AWeekday"},
    {6090, "AWday"},
    {6092, "Original Version"},
    {6101, "MS Sans Serif"},
    {6549, "ISODate1"},
    {6550, "ISODate2"},
    {6551, "YYYY/MM/DD"},
    {6552, "YYYY/MM/DD HH:mm:SS"},
    {6553, "ISOTime1"},
    {6554, "HH:mm:SS"},
    {10079, "Orvel Scrivex Templarch"},
    {10188, "1-9999"},
    {10284, "Footnote"},
    {10400, "Default Page"},
    {10401, "Default Text"},
    {10403, "Default Table"},
    {10405, "Legal Numbering"},
    {10407, "Times New Roman"},
    {10409, "Note Initials"},
    {10410, "Note Date"},
    {10419, "Primary"},
    {10420, "Secondary"},
    {10421, "Separator"},
    {10439, "ClickHere"},
    {10553, "Default Frame"},
    {10554, "Default Cell"},
    {10579, "Endnote"},
    {10840, "Wingdings,Dingbats"},
    {10862, "Default Outline"},
    {10863, "OTR"},
    {13646, "(None),Body,Memo,Letter"},
    {13694, "E-mail login"},
    {13695, "OS login"},
    {13696, "Scrivex user name"},
    {14157, "This page intentionally left blank."},
    {14177, "Default Column"},
    {14178, "Default Left Column"},
    {14179, "Default Right Column"},
    {14388, "Default Ruby Text"},
    {14390, "Default Columns"},
    {14921, "Default Headings"},
    {14930, "Default Text Style"},
    {14931, "Default Page Style"},
    {14932, "Default Frame Style"},
    {14933, "Default Table Style"},
    {14934, "Default Table Cell Style"},
    // Japanese weekday names (Sunday first), long then short.
    {19676, "NichiYoubi"},
    {19677, "GetsuYoubi"},
    {19678, "KaYoubi"},
    {19679, "SuiYoubi"},
    {19680, "MokuYoubi"},
    {19681, "KinYoubi"},
    {19682, "DoYoubi"},
    {19683, "Nichi"},
    {19684, "Getsu"},
    {19685, "Ka"},
    {19686, "Sui"},
    {19687, "Moku"},
    {19688, "Kin"},
    {19689, "Do"},
    // Japanese era names and initials.
    {19690, "Meiji"},
    {19691, "Taisho"},
    {19692, "Shouwa"},
    {19693, "Heisei"},
    {19694, "M"},
    {19695, "T"},
    {19696, "S"},
    {19697, "H"},
    // Locale texts.
    {30000, ":"},
    {30001, "/"},
    {30002, "AM"},
    {30003, "PM"},
    {30004, "M/D/YY"},
    {30005, "Weekday, Month DD, YYYY"},
};

// An entry added out of order stops the build here, where the binary search would otherwise miss
// ids without notice. Equal ids pass this check and the lookup would answer the first of them, so
// enter each id once.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; }));

}  // namespace

std::optional<std::string_view> StringResourceText(uint32_t id) {
  // Finds the first entry whose id is not below the key. For 6025, which has no entry, that is the
  // one for 6034.
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const StringEntry& e, uint32_t key) { return e.id < key; });
  // The search lands on a neighbour or past the end when the id is absent, so both must be ruled
  // out: 6025 meets 6034 and fails the comparison, while 30006 reaches the end, which must not be
  // dereferenced.
  if (it == std::end(kStrings) || it->id != id) return std::nullopt;
  return it->text;
}

}  // namespace scx
