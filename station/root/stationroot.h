#pragma once

// The station as the program builds it: the main window and the About window, the examination
// acting on them, the results archive keeping it, the sign-in from the station's settings
// (checked off the user-interface thread) and the workstation backend of the platform.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "exam/examination.h"
#include "station/archive/archiveconfig.h"
#include "station/regional/clocks.h"
#include "station/window/signincheck.h"

namespace archive {
class ResultsArchive;
}
namespace central {
class Delivery;
}

namespace station {

class FormPort;
class SelectorRows;
class SettingsSignIn;
class TAboutBox;
class TForm1;

// What a test puts in place of the program's own parts; whatever is left empty is the
// program's own.
struct StationParts {
    // The test's own time, 7 minutes, when empty.
    std::optional<std::chrono::milliseconds> timeLimit;
    // The platform's backend.
    std::unique_ptr<exam::Workstation> workstation;
    // A precise Qt timer.
    std::unique_ptr<OneShotTimer> timer;
    // The system's monotonic clock, its local time and its regional formats.
    exam::IntervalClock* clock = nullptr;
    exam::WallClock* wallClock = nullptr;
    const exam::RegionalSettings* regional = nullptr;
    // The results archive at the places of the station's settings; `archive` chooses others.
    exam::ExamJournal* journal = nullptr;
    std::optional<archive::ArchiveConfig> archive;
    // The sign-in of the station's settings, checked on a thread of its own.
    exam::SignInPolicy* signIn = nullptr;
    std::optional<SignInCheck::Runner> signInRunner;
};

class Station {
public:
    // Builds the main window and runs its FormCreate, all before anything is shown; the About
    // window is made when it is first shown, the start sound plays once the first screen is drawn.
    explicit Station(StationParts parts = {});
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Shows the main window maximized.
    void Show();

    TForm1& Form() { return *m_form; }
    // Made when first asked for.
    TAboutBox& About();
    exam::Examination& Exam() { return *m_exam; }
    FormPort& Port() { return *m_port; }
    OneShotTimer& Timer() { return *m_timer; }
    SelectorRows& Selectors() { return *m_selectors; }
    exam::Workstation& Workstation() { return *m_workstation; }
    // The results archive; none when a test gave a journal of its own.
    archive::ResultsArchive* Archive() { return m_archive.get(); }
    // The delivery to the centre; none when the settings name no centre.
    central::Delivery* Delivery() { return m_delivery.get(); }

private:
    void ShowErrorLater(const std::string& text);

    // The main window once it exists: the parent of the error boxes shown later.
    std::shared_ptr<QPointer<QWidget>> m_window = std::make_shared<QPointer<QWidget>>();
    std::unique_ptr<exam::IntervalClock> m_ownClock;
    std::unique_ptr<exam::WallClock> m_ownWallClock;
    std::unique_ptr<exam::RegionalSettings> m_ownRegional;
    std::unique_ptr<SettingsSignIn> m_settingsSignIn;
    std::unique_ptr<SignInCheck> m_signInCheck;
    // The delivery outlives the archive: the archive's last writes at the close still wake it.
    std::unique_ptr<central::Delivery> m_delivery;
    std::unique_ptr<archive::ResultsArchive> m_archive;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<OneShotTimer> m_timer;
    std::unique_ptr<FormPort> m_port;
    std::unique_ptr<exam::Workstation> m_workstation;
    std::unique_ptr<exam::Examination> m_exam;
    std::unique_ptr<SelectorRows> m_selectors;
};

// The program with its windows: the application, the station and the message loop until the
// main window closes.
int RunStation(int argc, char* argv[]);

}  // namespace station
