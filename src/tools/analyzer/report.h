// The analyzer's reports as a designer reads them (text), as a table of
// levels (markdown) and for tools (JSON).
#pragma once
#include <string>
#include <vector>
#include "platform/core/trace.h"
#include "tools/analyzer/analysis.h"

namespace pinfall::analyzer {

std::string ReportText(const Report& r, bool everySequence);
pf::Json ReportJson(const Report& r);
// A markdown table with one row per level, and a legend.
std::string ReportTable(const std::vector<Report>& reports);

}  // namespace pinfall::analyzer
