#pragma once

#include "types.h"

namespace exam {

// Scores the answers against AnswerKey and sums up the times of the answered tasks. Intermediate
// values are held in extended precision; each stored quantity is rounded to double once.
TestScore ScoreAnswers(const TaskTable& results);

}  // namespace exam
