#pragma once

#include <cstdio>

namespace station {

// Switches off the echo of typed characters on the terminal that `input` reads from, for as long
// as it lives; does nothing when the input is no terminal. One at a time.
class EchoOff {
public:
    explicit EchoOff(std::FILE* input);
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    // True when the echo was on a terminal and is now off.
    bool Active() const { return m_active; }

private:
    bool m_active = false;
};

// For as long as it lives, the console the program's standard streams are on exchanges text in
// UTF-8, as the program writes and reads it, and a windowed program started from a command
// prompt writes to and reads from that prompt's console. Nothing to do where terminals already
// speak UTF-8 (Linux).
class ConsoleText {
public:
    ConsoleText();
    ~ConsoleText();
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

private:
    unsigned m_inputCodePage = 0;
    unsigned m_outputCodePage = 0;
};

}  // namespace station
