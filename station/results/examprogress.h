#pragma once

#include "station/archive/record.h"

namespace results {

// While an examination is in progress, nothing shows what became of its answers (the key, the
// right-answer count, "+" and "-", right and wrong colours): the results window may stand open on
// the station's own desktop, within the examinee's reach. Its progress (what was answered, the
// times) is shown; the outcomes once it has ended.
inline bool OutcomesShown(archive::ExamStatus status) { return status != archive::ExamStatus::InProgress; }
inline bool OutcomesShown(const archive::ExamRecord& record) { return OutcomesShown(record.status); }

}  // namespace results
