#pragma once

#include <array>
#include <cstdint>

#include "keys.h"

namespace exam {

// The test "Фигуры": 20 tasks, 5 answer figures each, 7 minutes.
inline constexpr std::int32_t TaskCount = 20;
inline constexpr std::int32_t AnswerCount = 5;
inline constexpr std::uint32_t TestDurationMs = 420000;
inline constexpr double TestDurationMinutes = 7.0;

// Correct answer (1..5) of tasks 1..20; index 0 is unused so that the task number indexes it.
inline constexpr std::array<std::uint8_t, TaskCount + 1> AnswerKey = {
    0, 2, 4, 3, 3, 5, 4, 5, 1, 1, 2, 5, 2, 5, 2, 3, 1, 4, 4, 5, 3};

// Picture numbers of the answer figures 1..5: set A for tasks 1..12, set B for 13..20.
inline constexpr std::array<std::int32_t, AnswerCount> AnswerSetA = {21, 22, 23, 24, 25};
inline constexpr std::array<std::int32_t, AnswerCount> AnswerSetB = {26, 27, 28, 29, 30};
inline constexpr std::int32_t LastTaskOfSetA = 12;

inline constexpr const std::array<std::int32_t, AnswerCount>& AnswerSetOf(std::int32_t task) {
    return task > LastTaskOfSetA ? AnswerSetB : AnswerSetA;
}

// Number of the system-menu command that opens the About window.
inline constexpr std::uint32_t AboutCommandId = 1025;

// Keyboard layouts and sound names as the examination asks for them.
inline constexpr const char* LayoutEnglish = "00000409";
inline constexpr const char* LayoutRussian = "00000419";
inline constexpr const char* StartCue = "ID_start";
inline constexpr const char* FinishCue = "ID_Finish";
inline constexpr std::uint16_t PointerTargetX = 1000;
inline constexpr std::uint16_t PointerTargetY = 120;

}  // namespace exam
