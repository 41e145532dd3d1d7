#include "stationroot.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "station/archive/resultsarchive.h"
#include "station/central/delivery.h"
#include "station/signin/settingssignin.h"
#include "station/window/aboutbox.h"
#include "station/window/application.h"
#include "station/regional/clocks.h"
#include "station/regional/regional.h"
#include "station/window/errorbox.h"
#include "station/window/formport.h"
#include "station/window/mainform.h"
#include "station/window/selectorrows.h"
#include "firstscreen.h"
#include "heap.h"
#include "singlestation.h"
#include "station/workstation/workstation.h"

namespace station {

namespace {

template <class Own, class Port>
Port* OrOwn(Port* given, std::unique_ptr<Port>& own) {
    if (given) return given;
    own = std::make_unique<Own>();
    return own.get();
}

}  // namespace

Station::Station(StationParts parts) {
    // The sign-in's messages (damaged settings) are shown once the refused Enter action has run
    // to its end, so the box finds the password field emptied and the cursor in it.
    exam::SignInPolicy* signIn = parts.signIn;
    if (!signIn) {
        m_settingsSignIn = std::make_unique<SettingsSignIn>(
            SignInStore(), [this](const std::string& text) { m_signInCheck->Report(text); });
        signIn = m_settingsSignIn.get();
    }
    m_signInCheck = std::make_unique<SignInCheck>(
        *signIn, [this](const std::string& text) { ShowErrorLater(text); },
        parts.signInRunner ? std::move(*parts.signInRunner) : SignInCheck::ThreadRunner());

    // Every examination is kept as it happens. A failure to keep it is shown once the running
    // handler is done; the examination goes on.
    exam::ExamJournal* journal = parts.journal;
    if (!journal) {
        m_archive = std::make_unique<archive::ResultsArchive>(
            parts.archive ? *parts.archive : archive::LoadArchiveConfig(),
            [this](const std::string& text) { ShowErrorLater(text); });
        m_archive->Start();
        journal = m_archive.get();
        // A station of a testing centre also delivers what its archive records to the centre.
        m_delivery = central::StartDeliveryIfConfigured(
            parts.archive ? parts.archive->databasePath : archive::LoadArchiveConfig().databasePath);
        if (m_delivery) m_archive->NotifyWhenWritten([delivery = m_delivery.get()] { delivery->Notify(); });
    }

    m_form = std::make_unique<TForm1>();
    *m_window = m_form.get();
    m_timer = parts.timer ? std::move(parts.timer) : std::make_unique<PreciseTimer>();
    exam::IntervalClock* clock = OrOwn<SteadyClock>(parts.clock, m_ownClock);
    exam::WallClock* wallClock = OrOwn<SystemWallClock>(parts.wallClock, m_ownWallClock);
    const exam::RegionalSettings* regional = parts.regional;
    if (!regional) regional = (m_ownRegional = std::make_unique<LocaleSettings>()).get();
    m_port = std::make_unique<FormPort>(*m_form, *m_timer, *clock, parts.timeLimit);
    if (parts.workstation) {
        m_workstation = std::move(parts.workstation);
    } else {
        // The start sound plays once the first screen is on the display.
        auto own = std::make_unique<FirstScreenWorkstation>(CreateWorkstation(m_form->Menu()));
        FirstScreenWorkstation* firstScreen = own.get();
        m_form->AfterFirstPaint([firstScreen] { firstScreen->FirstScreenShown(); });
        m_workstation = std::move(own);
    }

    m_exam = std::make_unique<exam::Examination>(
        exam::ExamPorts{*m_port, *m_workstation, *clock, *wallClock, *regional, *m_signInCheck, journal});
    m_port->SetExamination(*m_exam);
    TForm1* form = m_form.get();
    m_selectors = std::make_unique<SelectorRows>(*form, m_exam->Selectors(),
                                                 [form](const std::function<void()>& handler) { form->Run(handler); });
    m_timer->onTimeout = [this] {
        m_port->TimeUp();
        m_form->Run([this] { m_exam->TimerTimer(); });
    };
    m_form->Attach(*m_exam, *m_timer, m_signInCheck.get());
    m_form->Run([this] { m_exam->FormCreate(); });
}

Station::~Station() {
    m_form->AfterFirstPaint(nullptr);
    m_form->Detach();
    m_timer->onTimeout = nullptr;
    // The selector widgets draw the examination's buttons: they go before it.
    m_selectors.reset();
}

TAboutBox& Station::About() { return *m_form->AboutBox(); }

void Station::Show() { m_form->showMaximized(); }

void Station::ShowErrorLater(const std::string& text) {
    QTimer::singleShot(0, qApp, [window = m_window, text] { ShowErrorBox(*window, text); });
}

int RunStation(int argc, char* argv[]) {
    // One station per user session: a second one would cover a running test with a blank screen.
    StationLock lock;
    if (!lock.TryHold()) {
        // A station that is just starting shows its window in a moment.
        bool shown = false;
        for (int k = 0; k < 50 && !shown; ++k) {
            shown = BringStationWindowToFront(lock.HolderPid(), QString::fromUtf8(TForm1::Caption));
            if (!shown) QThread::msleep(100);
        }
        std::fputs(shown ? AlreadyRunningText : AlreadyRunningNoWindowText, stderr);
        return 0;
    }
    UseOneHeap();
    QApplication app(argc, argv);
    PrepareApplication(app);
    Station station;
    station.Show();
    return QApplication::exec();
}

}  // namespace station
