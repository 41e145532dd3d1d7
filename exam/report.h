#pragma once

#include <string>
#include <vector>

#include "ports.h"
#include "types.h"

namespace exam {

// The report of the examinations of one run: text lines, only ever appended to.
using ReportLines = std::vector<std::string>;

// The date and time as the report writes them: the short date, then a blank and the long time
// unless the time is 00:00:00 to the second.
std::string DateTimeText(const RegionalSettings& regional, const LocalDateTime& t);

void WriteReportHeader(ReportLines& lines, const RegionalSettings& regional,
                       const std::string& code, const std::string& name, const LocalDateTime& now);
void WriteInstructionTime(ReportLines& lines, const RegionalSettings& regional, double seconds);
void WriteEndTime(ReportLines& lines, const RegionalSettings& regional, const LocalDateTime& now);
void WriteResultBlock(ReportLines& lines, const RegionalSettings& regional, const TestScore& score,
                      const TaskTable& results);

}  // namespace exam
