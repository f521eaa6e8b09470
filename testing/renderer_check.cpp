// The renderer's check of what it keeps of its weighing, for the tests only: it recomputes every
// kept part from the cells shown, which the program itself never needs to.
#include "console/row_bits.h"
#include "console/terminal_renderer.h"

namespace kestrun {

bool TerminalRenderer::WeighingKeptHolds() const {
  for (int row = 1; row <= kScreenRows; ++row) {
    const auto index = static_cast<std::size_t>(row - 1);
    const RowWeights& kept = weights_[(keptSide_ >> row) & 1][index];
    const Cell* cells = &shown_.cells[index * kScreenColumns];
    const auto found = [&](WeightKind kind) { return ((keptFound_[kind] >> row) & 1) != 0; };
    if (found(kCountFound) && kept.blankCount != BlankCountByCells(cells)) return false;
    if (found(kFactsFound)) {
      RowFacts facts;
      FactsOf(cells, facts);
      if (facts.wideBytes != kept.facts.wideBytes || facts.wide.low != kept.facts.wide.low || facts.wide.high != kept.facts.wide.high ||
          facts.recolour.low != kept.facts.recolour.low || facts.recolour.high != kept.facts.recolour.high)
        return false;
    }
    if (found(kBlanksFound)) {
      const BackgroundBlanks blanks = BackgroundBlanksByCells(cells);
      if (blanks.on != kept.blanks.on || blanks.count != kept.blanks.count) return false;
    }
  }
  return true;
}

}  // namespace kestrun
