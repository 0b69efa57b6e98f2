#include "core/seams/not_yet_built.h"

namespace {

// Grouped by the feature that fills them; the menu path where the operator meets the gap.
constexpr TNotYetBuilt kList[] = {
    // Award administration
    {"StatsSeam.OpenAwardAdministration", "the award administration (New Functions › Award Administration)"},
    {"StatsSeam.AwardAdministrationGrid", "exporting the award administration's QSOs"},
};

} // namespace

std::span<const TNotYetBuilt> NotYetBuilt()
{
    return kList;
}
