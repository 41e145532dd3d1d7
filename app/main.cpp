// ORVID-Figure: the test station of the spatial-thinking test "Фигуры".
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "station/archive/archivecli.h"
#include "station/archive/resultsarchive.h"
#include "station/central/centralcli.h"
#include "station/central/notifyingjournal.h"
#include "station/signin/settingssignin.h"
#include "station/signin/signincommand.h"
#include "station/window/aboutbox.h"
#include "station/window/application.h"
#include "station/window/errorbox.h"
#include "station/window/mainform.h"

int main(int argc, char* argv[]) {
    // Setting or clearing the operator's sign-in happens in a terminal, without a display.
    if (station::IsSignInCommand(argc, argv)) {
        QCoreApplication app(argc, argv);
        return station::RunSignInCommand(QCoreApplication::arguments());
    }

    // The centre's common store: its state, its tables and its examinations, without a display.
    if (central::IsCentralCommand(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QString::fromLatin1(station::ApplicationTitle));
        return central::RunCentralCommand(QCoreApplication::arguments());
    }

    // The archive's listing, report and export, also without a display.
    if (archive::IsArchiveCommand(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QString::fromLatin1(station::ApplicationTitle));
        return archive::RunArchiveCommand(QCoreApplication::arguments());
    }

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
    // A station of a testing centre also delivers what its archive records to the centre.
    const auto delivery = central::StartDeliveryIfConfigured(archive::LoadArchiveConfig().databasePath);
    central::NotifyingJournal journal(results, delivery.get());

    station::FormOptions options;
    options.signIn = &signIn;
    options.journal = &journal;
    station::TForm1 form1(std::move(options));
    mainWindow = &form1;
    station::TAboutBox aboutBox(form1);

    form1.showMaximized();
    return QApplication::exec();
}
