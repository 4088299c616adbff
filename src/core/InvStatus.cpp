/*
 * Translates between InvStatus values and their stored texts through one fixed table, searched
 * from the start in both directions. None has no entry, so unknown text reads as None and None
 * writes as the empty text. IsFinal marks closed sales and all lay-buys, and IsClosedDocument adds
 * the closed statuses of the other document kinds.
 */
#include "core/InvStatus.h"

#include <array>
#include <utility>

namespace zelko {

namespace {
// The count 14 must equal the number of entries; None has none.
constexpr std::array<std::pair<InvStatus, const char16_t*>, 14> kTexts{{
    {InvStatus::Open, u"Open"},
    {InvStatus::Close, u"Close"},
    {InvStatus::LaybO, u"LaybO"},
    {InvStatus::LaybC, u"LaybC"},
    {InvStatus::RecqO, u"RecqO"},
    {InvStatus::RecqC, u"RecqC"},
    {InvStatus::RecqR, u"RecqR"},
    {InvStatus::OrdrO, u"OrdrO"},
    {InvStatus::OrdrC, u"OrdrC"},
    {InvStatus::PurcO, u"PurcO"},
    {InvStatus::PurcC, u"PurcC"},
    {InvStatus::GRNO, u"GRNO"},
    {InvStatus::GRNC, u"GRNC"},
    {InvStatus::LaybX, u"LaybX"},
}};
} // namespace

InvStatus InvStatusOf(const QString& stored) {
    for (const auto& [status, text] : kTexts)
        if (stored == QStringView(text)) return status;
    return InvStatus::None;
}

QString StoredText(InvStatus status) {
    for (const auto& [s, text] : kTexts)
        if (s == status) return QString::fromUtf16(text);
    return {};
}

bool IsFinal(InvStatus status) {
    return status == InvStatus::Close || status == InvStatus::LaybO || status == InvStatus::LaybC ||
           status == InvStatus::LaybX;
}

// Every final status is also closed. Open and the other open statuses (RecqO, OrdrO, PurcO, GRNO)
// are neither, and LaybO counts as final.
bool IsClosedDocument(InvStatus status) {
    return IsFinal(status) || status == InvStatus::RecqC || status == InvStatus::RecqR ||
           status == InvStatus::OrdrC || status == InvStatus::PurcC || status == InvStatus::GRNC;
}

} // namespace zelko
