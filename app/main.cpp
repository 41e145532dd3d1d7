// ORVID-Figure: the test station of the spatial-thinking test "Фигуры".
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <optional>

#include "station/archive/resultsarchive.h"
#include "station/commandline/commandline.h"
#include "station/signin/settingssignin.h"
#include "station/window/aboutbox.h"
#include "station/window/application.h"
#include "station/window/errorbox.h"
#include "station/window/mainform.h"

int main(int argc, char* argv[]) {
    // The modes that run in a terminal, --help, --version and wrong options; the window only
    // where there is a display for it.
    if (const std::optional<int> code = station::RunCommandLine(argc, argv)) return *code;

    QApplication app(argc, argv);
    station::PrepareApplication(app);

    // Damaged sign-in settings are reported after the refused Enter action has run to its end,
    // so the box finds the password field emptied and the cursor in it.
    QPointer<QWidget> mainWindow;
    station::SettingsSignIn signIn(station::SignInStore(), [&mainWindow](const std::string& text) {
        QTimer::singleShot(0, qApp,
                           [&mainWindow, text] { station::ShowErrorBox(mainWindow, text); });
    });

    // Every examination is kept as it happens. A failure to keep it is shown once the running
    // handler is done; the examination goes on.
    archive::ResultsArchive results(archive::LoadArchiveConfig(), [&mainWindow](const std::string& text) {
        QTimer::singleShot(0, qApp, [&mainWindow, text] { station::ShowErrorBox(mainWindow, text); });
    });
    results.Start();

    station::FormOptions options;
    options.signIn = &signIn;
    options.journal = &results;
    station::TForm1 form1(std::move(options));
    mainWindow = &form1;
    station::TAboutBox aboutBox(form1);

    form1.showMaximized();
    return QApplication::exec();
}
