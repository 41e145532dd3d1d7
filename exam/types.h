#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "constants.h"

namespace exam {

enum Stage : std::int32_t {
    StageSignIn = 0,
    StageIdentification = 1,
    StageInstruction = 2,
    StageTesting = 3,
    StageFinished = 4,
};

inline constexpr std::int32_t NoAnswer = -1;

struct TaskResult {
    double Seconds = 0.0;
    std::int32_t Answer = NoAnswer;
    bool operator==(const TaskResult&) const = default;
};

// Indexed by task number 1..20; index 0 is unused.
using TaskTable = std::array<TaskResult, TaskCount + 1>;

// One step of the examinee's path through the test.
struct PathStep {
    enum class Kind { Answer, Move };
    Kind kind = Kind::Move;
    // Since the test started (the F1 mark), on the same monotonic clock as the accounting.
    std::int64_t ms = 0;
    std::int32_t task = 1;    // Answer: the task answered; Move: the task now on screen
    std::int32_t answer = 0;  // Answer: 1..5 (given, changed or given again); Move: 0
    bool operator==(const PathStep&) const = default;
};

struct TestScore {
    std::int32_t Correct = 0;
    std::int32_t Answered = 0;
    double MeanSeconds = 0.0;
    double SdSeconds = 0.0;
    double VariationPercent = 0.0;
};

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};
inline constexpr Colour Black{0, 0, 0};
inline constexpr Colour Blue{0, 0, 255};
inline constexpr Colour Red{255, 0, 0};
inline constexpr Colour Maroon{128, 0, 0};

// A local calendar date and time of day, as the wall clock gives it.
struct LocalDateTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The window elements the examination addresses by name.
enum class Element {
    PaPassword,
    paInstr,
    paTest,
    paExample,
    GroupBoxUser,
    EditUser,
    GroupBoxPasswrd,
    EditPassword,
    BtnEnter,
    BtnExit,
    bbTest,
    gbInstr,
    mInstruction,
    gbTask,
    gbAnswerNum,
    gbActions,
    AboutBox,
};

// The element's name, which is also the object name of its widget.
const char* ElementName(Element e);

}  // namespace exam
