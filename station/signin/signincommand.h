#pragma once

// The command-line side of the sign-in: `--set-sign-in` asks for the user name and the password
// (twice, without echo on a terminal) and stores them; `--clear-sign-in` returns to the sign-in
// with both fields empty. Both run without a display.

#include <cstdio>

#include "settingssignin.h"

namespace station {

inline constexpr const char* SetSignInOption = "--set-sign-in";
inline constexpr const char* ClearSignInOption = "--clear-sign-in";

enum class SignInCommand {
    Set,    // --set-sign-in
    Clear,  // --clear-sign-in
};

// Runs the sign-in command on the station's settings, talking to the terminal. Returns the
// program's exit code.
int RunSignInCommand(SignInCommand command);

// The same on a given store and streams: prompts and errors go to `err`, the outcome to `out`.
int RunSignInCommand(SignInCommand command, const SignInStore& store, std::FILE* in,
                     std::FILE* out, std::FILE* err,
                     int iterations = SignInHashing::DefaultIterations);

}  // namespace station
