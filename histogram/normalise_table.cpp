#include "histogram/normalise_table.h"

ChromaTable NormaliseTable(ChromaTable table) {
    std::vector<double>& cells = table.Cells();
    double sum = 0.0;
    for (const double cell : cells) sum += cell;
    // Nothing counted: all zeros rather than 0 * infinity, which is not a number.
    if (sum == 0.0) return ChromaTable();
    const double reciprocal = 1.0 / sum;
    for (double& cell : cells) cell *= reciprocal;
    return table;
}
