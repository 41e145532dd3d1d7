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

}  // namespace station
