// What the benchmarks that time the station from outside share: the screen as XDamage reports it
// with XTest keys and clicks into it, the programs started and stopped, their memory, the machine's
// load and the table of figures beside the floor program's.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace outside {

// A change smaller than this is a text cursor or the pointer, not a screen.
constexpr long ScreenChange = 1024;

double Clock(clockid_t id);
double NowMs();
void SleepMs(double ms);

// The screen as XDamage reports it: every drawn rectangle with the moment it arrived.
class Watch {
public:
    // `script` is named in the error when there is no X display.
    explicit Watch(const char* script);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    int Width() const;
    int Height() const;

    // Forgets what was drawn so far.
    void Drain();

    // The moment of the first drawn rectangle of at least `minArea` pixels, waiting until
    // `deadline`. From `watchFrom` on it watches without sleeping, so that the moment read is the
    // moment the server's report arrived, not the later one this process woke up at.
    std::optional<double> FirstChange(long minArea, double deadline, double watchFrom = INFINITY);

    // Waits until nothing of at least `minArea` pixels has been drawn for `quietMs` (or
    // `limitMs` have passed) and gives the moment of the last drawing, if any.
    std::optional<double> Settle(double quietMs, long minArea, double limitMs);

    void Key(KeySym key, bool shift = false);
    void Type(const std::string& text);
    void Click(int x, int y, unsigned button);

private:
    template <class Each>
    void Receive(double deadline, Each each, double watchFrom = INFINITY);

    Display* m_display = nullptr;
    Damage m_damage = 0;
    int m_damageEvent = 0;
};

// Starts `command` (its program first) with its output going nowhere: only the screen is read.
pid_t Start(const std::vector<std::string>& command);
// SIGTERM, and SIGKILL after 5 s.
void Stop(pid_t pid);
bool Running(pid_t pid);
// The proportional set size of a process, or -1.
double PssMb(pid_t pid);

struct CpuTimes {
    unsigned long long busy = 0, total = 0;
};
CpuTimes ReadCpu();
// The CPU busy between two readings, in per cent (NAN when no time passed).
double BusyPercent(const CpuTimes& before, const CpuTimes& after);
std::string LoadAverage();

// The machine's load from construction to Print: its line of CPUs, load averages, CPU busy
// (these programs included), time and niceness.
class Load {
public:
    Load();
    void Print() const;

private:
    CpuTimes m_cpu;
    std::string m_average;
    double m_began;
};

struct Figures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    bool Empty() const { return values.empty(); }
    double Median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double Best() const { return *std::min_element(values.begin(), values.end()); }
    double Worst() const { return *std::max_element(values.begin(), values.end()); }
};

// Medians of a program beside the floor's with their ratio, best and worst; the first column is
// `width` wide and the program's column is headed `program`.
class Table {
public:
    Table(int width, const char* program) : m_width(width), m_program(program) {}
    void Header() const;
    void Row(const char* what, const Figures& program, const Figures& floor, const char* unit) const;

private:
    int m_width;
    const char* m_program;
};

}  // namespace outside
