#pragma once

// The command-line side of the sign-in: `--set-sign-in` asks for the user name and the password
// (twice, without echo on a terminal) and stores them; `--clear-sign-in` returns to the sign-in
// with both fields empty. Both run without a display.

#include <QStringList>

#include <cstdio>

#include "settingssignin.h"

namespace station {

inline constexpr const char* SetSignInOption = "--set-sign-in";
inline constexpr const char* ClearSignInOption = "--clear-sign-in";

// True when the command line names one of the sign-in commands.
bool IsSignInCommand(int argc, char** argv);

// Runs the sign-in command of `arguments` (the program's name first) on the station's settings,
// talking to the terminal. Returns the program's exit code.
int RunSignInCommand(const QStringList& arguments);

// The same on a given store and streams: prompts and errors go to `err`, the outcome to `out`.
int RunSignInCommand(const QStringList& arguments, const SignInStore& store, std::FILE* in,
                     std::FILE* out, std::FILE* err,
                     int iterations = SignInHashing::DefaultIterations);

}  // namespace station
