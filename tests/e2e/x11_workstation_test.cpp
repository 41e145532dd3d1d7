// The X11 backend against a real X server (started by with_xserver.sh, with or without a window
// manager): docks withdrawn and brought back, also when the station dies; keyboard groups;
// pointer placement; the About command.

#include <gtest/gtest.h>

// Qt before Xlib, whose macros (Bool, Status, KeyPress...) break Qt's headers.
#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "station/workstation/x11_workstation.h"

namespace station {
namespace {

// Returns a window handle of 0 and keeps the menu commands in the order they arrive, so a test can
// check id and text without a real window.
struct RecordingHost : WorkstationHost {
    std::uintptr_t NativeWindowHandle() override { return 0; }
    void AddWindowMenuCommand(std::uint32_t id, const std::string& text) override {
        commands.emplace_back(id, text);
    }
    std::vector<std::pair<std::uint32_t, std::string>> commands;
};

// The fixture holds its own X connection, apart from the one X11Workstation opens. What it reads
// is therefore the server's state, not the backend's idea of it.
class X11Backend : public testing::Test {
protected:
    void SetUp() override {
        m_display = XOpenDisplay(nullptr);
        if (m_display == nullptr) GTEST_SKIP() << "no X display";
        m_root = DefaultRootWindow(m_display);
    }
    // Runs after a skipped SetUp too, when m_display is still null, and XCloseDisplay must not get
    // a null pointer. Closing the connection also destroys the windows a test left behind.
    void TearDown() override {
        if (m_display != nullptr) XCloseDisplay(m_display);
    }

    // The type property is set before the window is mapped, because a window manager reads it when
    // it handles the map request. Returns after the window has become viewable, or after recording
    // a failure.
    Window MakeWindow(bool dock) {
        const Window w = XCreateSimpleWindow(m_display, m_root, 0, 0, 300, 24, 0, 0, 0xffffff);
        if (dock) {
            const Atom type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
            const Atom dockType = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DOCK", False);
            // Xlib takes format 32 data as an array of longs, even where a long has 64 bits. An
            // Atom is an unsigned long, so its address can be passed directly.
            XChangeProperty(m_display, w, type, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&dockType), 1);
        }
        XMapWindow(m_display, w);
        XSync(m_display, False);
        EXPECT_TRUE(WaitFor([&] { return Viewable(w); })) << "window never showed";
        return w;
    }

    // IsViewable also needs the ancestors to be mapped, so a window inside an unmapped window
    // manager frame counts as hidden. The window must still exist: asking about a destroyed one
    // raises an X error.
    bool Viewable(Window w) {
        XWindowAttributes a{};
        XSync(m_display, False);
        return XGetWindowAttributes(m_display, w, &a) != 0 && a.map_state == IsViewable;
    }

    // The window manager maps a window some time after it was asked to.
    static bool WaitFor(const std::function<bool()>& condition) {
        // 250 waits of 20 ms give a condition about 5 seconds. The check after the loop covers a
        // change that came during the last sleep.
        for (int i = 0; i < 250; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }

    // Reads the locked group from the server, counted from 0: with "us,ru" locked on ru the result
    // is 1.
    int LockedGroup() {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        return state.locked_group;
    }

    Display* m_display = nullptr;
    Window m_root = 0;
    RecordingHost m_host;
};

TEST_F(X11Backend, DocksAreWithdrawnAndBroughtBackOtherWindowsStay) {
    const Window dock = MakeWindow(true);
    const Window other = MakeWindow(false);
    X11Workstation ws(m_host, "", {}, {});
    ASSERT_TRUE(ws.Connected());

    ws.HideTaskbar();
    // The hiding is requested on another connection and a window manager may take part, so the
    // result is polled rather than read once.
    EXPECT_TRUE(WaitFor([&] { return !Viewable(dock); }));
    EXPECT_TRUE(Viewable(other));
    EXPECT_EQ(ws.HiddenDocks(), (std::vector<unsigned long>{dock}));

    // Hiding again while hidden keeps the one dock to bring back.
    ws.HideTaskbar();
    // The dock is no longer viewable here. A list rebuilt from the visible docks would be empty,
    // and one that was simply appended to would name the dock twice.
    EXPECT_EQ(ws.HiddenDocks(), (std::vector<unsigned long>{dock}));

    ws.ShowTaskbar();
    EXPECT_TRUE(WaitFor([&] { return Viewable(dock); }));
    EXPECT_TRUE(ws.HiddenDocks().empty());
    EXPECT_TRUE(Viewable(other));

    // Showing with nothing hidden changes nothing.
    ws.ShowTaskbar();
    EXPECT_TRUE(Viewable(dock));
}

TEST_F(X11Backend, ADockThatWentAwayIsNoError) {
    const Window dock = MakeWindow(true);
    X11Workstation ws(m_host, "", {}, {});
    ws.HideTaskbar();
    ASSERT_EQ(ws.HiddenDocks().size(), 1u);
    XDestroyWindow(m_display, dock);
    // Makes the server finish the destruction before the backend, on its own connection, tries to
    // map the dock by the id it still holds.
    XSync(m_display, False);
    ws.ShowTaskbar();  // would end the process on the default X error handler
    EXPECT_TRUE(ws.HiddenDocks().empty());
}

TEST_F(X11Backend, TheDocksComeBackWhenTheBackendGoesWithoutShowing) {
    const Window dock = MakeWindow(true);
    {
        // The inner scope ends the backend's life without ShowTaskbar, so its destructor has to
        // bring the dock back.
        X11Workstation ws(m_host, "", {}, {});
        ws.HideTaskbar();
        EXPECT_TRUE(WaitFor([&] { return !Viewable(dock); }));
    }
    EXPECT_TRUE(WaitFor([&] { return Viewable(dock); }));
}

// The station process dies while the dock is hidden; the X server maps the dock again.
TEST_F(X11Backend, TheDocksComeBackWhenTheStationDies) {
    // SIGKILL runs no code in the process, an uncaught exception ends in std::terminate, and _exit
    // skips destructors and exit handlers. What they share is that the system closes the X
    // connection.
    enum class Death { Killed, UnhandledException, ExitWithoutCleanUp };
    for (const Death death : {Death::Killed, Death::UnhandledException, Death::ExitWithoutCleanUp}) {
        SCOPED_TRACE(static_cast<int>(death));
        const Window dock = MakeWindow(true);
        // Two pipes keep the processes in step: on ready the child reports that it has hidden the
        // dock, on go the parent lets it die. The dock can thus be seen hidden before the death.
        int ready[2];
        int go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        // The child inherits the socket behind m_display but must not use it, since two processes
        // writing to one X connection would mix their requests. Its backend opens a connection of
        // its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            close(go[1]);
            RecordingHost host;
            // Allocated and not deleted, so no scope exit can run the destructor and restore the
            // dock in the ordinary way.
            auto* ws = new X11Workstation(host, "", {}, {});
            ws->HideTaskbar();
            const char byte = ws->HiddenDocks().empty() ? 'n' : 'y';
            (void)!write(ready[1], &byte, 1);
            char wait = 0;
            (void)!read(go[0], &wait, 1);
            if (death == Death::UnhandledException) {
                // Outside the test framework's reach, so nothing catches it.
                std::thread([] { throw std::runtime_error("fault in the station"); }).join();
            }
            _exit(3);  // no destructors: the backend is never told
        }
        // With the parent's copy of the write end closed, the read below returns 0 if the child
        // dies early, instead of blocking for good.
        close(ready[1]);
        close(go[0]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'y');
        EXPECT_TRUE(WaitFor([&] { return !Viewable(dock); }));
        if (death == Death::Killed) {
            kill(child, SIGKILL);
        } else {
            ASSERT_EQ(write(go[1], "g", 1), 1);
        }
        // Reaps the child. How it ended is not compared, because the test is about the dock alone.
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        close(go[1]);
        EXPECT_TRUE(WaitFor([&] { return Viewable(dock); }));
        // The next kind of death starts with a fresh dock, so this one must not remain for the
        // next child to hide.
        XDestroyWindow(m_display, dock);
    }
}

// Groups count from 0 in the order of the layouts string: in "de,fr,ru" the code 00000419 selects
// ru, group 2.
struct LayoutCase {
    const char* layouts;
    int startGroup;
    const char* code;
    int expectedGroup;
};

TEST_F(X11Backend, KeyboardLayoutLocksTheGroupOfItsLayout) {
    const LayoutCase cases[] = {
        {"us,ru", 0, "00000419", 1},
        {"us,ru", 1, "00000409", 0},
        {"ru,us", 0, "00000409", 1},
        {"ru,us", 1, "00000419", 0},
        {"de,fr,ru", 0, "00000419", 2},
        // Layouts that are not configured, and identifiers the station does not use, change
        // nothing.
        {"us", 0, "00000419", 0},
        {"de,fr", 1, "00000409", 1},
        {"us,ru", 1, "00000407", 1},
        {"us,ru", 0, "", 0},
    };
    // One backend serves all rows while setxkbmap changes the layouts behind it. A list kept from
    // the first rows would give group 0 for 00000409 under "ru,us", where 1 is expected.
    X11Workstation ws(m_host, "", {}, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layouts << " from group " << c.startGroup << " " << c.code);
        ASSERT_EQ(std::system((std::string("setxkbmap -layout ") + c.layouts).c_str()), 0);
        // Where a change is expected, the starting group differs from the expected one, so a call
        // that does nothing fails the row.
        XkbLockGroup(m_display, XkbUseCoreKbd, static_cast<unsigned>(c.startGroup));
        XSync(m_display, False);
        ASSERT_EQ(LockedGroup(), c.startGroup);
        ws.SetKeyboardLayout(c.code);
        XSync(m_display, False);
        EXPECT_EQ(LockedGroup(), c.expectedGroup);
    }
    // The layout belongs to the server and outlives this test, so a known one is left for whatever
    // runs next.
    ASSERT_EQ(std::system("setxkbmap -layout us,ru"), 0);
}

// x and y count from the corner of the primary screen: with the corner at 100,50 the point
// 1000,120 becomes 1100,170 on the X screen.
struct PointerCase {
    std::optional<ScreenRect> primary;
    std::uint16_t x, y;
    int expectedX, expectedY;  // -1: the last pixel of the X screen
};

TEST_F(X11Backend, PointerGoesToThePixelOnThePrimaryScreen) {
    const int width = DisplayWidth(m_display, DefaultScreen(m_display));
    const int height = DisplayHeight(m_display, DefaultScreen(m_display));
    const PointerCase cases[] = {
        {std::nullopt, 1000, 120, 1000, 120},
        {ScreenRect{0, 0, 1024, 768}, 1000, 120, 1000, 120},
        {ScreenRect{100, 50, 1024, 768}, 1000, 120, 1100, 170},
        {ScreenRect{0, 0, 0, 0}, 7, 5, 7, 5},  // no primary screen known: the X screen
        {std::nullopt, 60000, 60000, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        X11Workstation::ScreenSource source;
        if (c.primary) source = [r = *c.primary] { return r; };
        X11Workstation ws(m_host, "", source, {});
        ws.MovePointer(c.x, c.y);
        Window rootReturn = 0, child = 0;
        // The root position cannot be -100, so a value the query did not fill in would show up in
        // the comparison.
        int rx = -100, ry = -100, wx = 0, wy = 0;
        unsigned mask = 0;
        XSync(m_display, False);
        ASSERT_TRUE(XQueryPointer(m_display, m_root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask));
        // The server keeps the pointer on the screen, so a target of 60000 ends at width - 1.
        EXPECT_EQ(rx, c.expectedX < 0 ? width - 1 : c.expectedX);
        EXPECT_EQ(ry, c.expectedY < 0 ? height - 1 : c.expectedY);
    }
}

TEST_F(X11Backend, AboutCommandGoesIntoTheWindowsOwnMenu) {
    X11Workstation ws(m_host, "", {}, {});
    ws.AddAboutCommand();
    ASSERT_EQ(m_host.commands.size(), 1u);
    EXPECT_EQ(m_host.commands[0].first, 1025u);
    EXPECT_EQ(m_host.commands[0].second, "О программе");
}

TEST_F(X11Backend, CuesGoToThePlayerByName) {
    std::vector<std::string> played;
    X11Workstation ws(m_host, "", {}, [&](const std::string& name) { played.push_back(name); });
    ws.PlayCue("ID_start");
    ws.PlayCue("ID_Finish");
    EXPECT_EQ(played, (std::vector<std::string>{"ID_start", "ID_Finish"}));
}

// The program's own way in: on the xcb platform the factory gives the X11 backend, and a cue is
// looked up by name in the embedded sounds and decoded (nothing plays without a device).
TEST(X11BackendFromTheFactory, XcbGetsTheX11BackendWithTheSounds) {
    // Qt keeps references to argc and argv, so both must outlive the application object.
    int argc = 1;
    char name[] = "x11_workstation_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    RecordingHost host;
    std::vector<std::string> asked;
    // The lookup records each name it is asked for. The expected list shows that one cue causes
    // exactly one lookup, with the name's case unchanged.
    auto ws = CreateWorkstation(host, [&](const std::string& cue) {
        asked.push_back(cue);
        return std::vector<std::uint8_t>(64, 0x55);  // no sound: nothing to play
    });
    auto* x11 = dynamic_cast<X11Workstation*>(ws.get());
    ASSERT_NE(x11, nullptr);
    EXPECT_TRUE(x11->Connected());
    ws->PlayCue("ID_start");
    ws->PlayCue("ID_Finish");
    EXPECT_EQ(asked, (std::vector<std::string>{"ID_start", "ID_Finish"}));
    ws->AddAboutCommand();
    EXPECT_EQ(host.commands.size(), 1u);
}

// Without a connection the calls must return quietly and the dock list stays empty. The About
// command still arrives, since it goes through the host and not through X.
TEST(X11BackendWithoutDisplay, EveryMeasureDoesNothing) {
    RecordingHost host;
    X11Workstation ws(host, "unix:4999", {}, {});
    EXPECT_FALSE(ws.Connected());
    ws.HideTaskbar();
    ws.SetKeyboardLayout("00000419");
    ws.MovePointer(1000, 120);
    ws.PlayCue("ID_start");
    ws.ShowTaskbar();
    EXPECT_TRUE(ws.HiddenDocks().empty());
    ws.AddAboutCommand();
    EXPECT_EQ(host.commands.size(), 1u);
}

}  // namespace
}  // namespace station
