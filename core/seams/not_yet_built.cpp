#include "core/seams/not_yet_built.h"

#include <array>

namespace {

// Grouped by the feature that fills them; the menu path where the operator meets the gap. Every
// feature reached through the seams is built now; a member added later and not yet filled goes here
// as {"Seam.Member", "what the operator misses"}.
constexpr std::array<TNotYetBuilt, 0> kList{};

} // namespace

std::span<const TNotYetBuilt> NotYetBuilt()
{
    return kList;
}
