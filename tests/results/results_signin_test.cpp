// The sign-in in front of the results: nothing set lets the psychologist in; a set sign-in is
// checked off the UI thread under a busy cursor; wrong details and damaged settings refuse.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "station/results/signingate.h"

namespace {

QPushButton* OkButton(results::SignInDialog& dialog) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Войти")) return b;
    return nullptr;
}

void Type(results::SignInDialog& dialog, const QString& user, const QString& password) {
    dialog.findChild<QLineEdit*>(QStringLiteral("EditUser"))->setText(user);
    dialog.findChild<QLineEdit*>(QStringLiteral("EditPassword"))->setText(password);
}

}  // namespace

class ResultsSignInTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void nothingSetNeedsNoSignIn() {
        const station::SignInStore store(m_dir.filePath(QStringLiteral("none.conf")));
        QVERIFY(results::SignIn(store));  // no dialog: it would block here
    }

    void checksTheSetSignIn_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << "психолог" << "пароль-1" << true;
        QTest::newRow("wrong password") << "психолог" << "пароль-2" << false;
        QTest::newRow("wrong user") << "Психолог" << "пароль-1" << false;
        QTest::newRow("both empty") << "" << "" << false;
    }
    void checksTheSetSignIn() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        const station::SignInStore store(m_dir.filePath(QStringLiteral("set.conf")));
        QCOMPARE(store.Set(QStringLiteral("психолог"), QByteArray("пароль-1"), 20000), QString());
        results::SignInDialog dialog(store);
        dialog.show();
        Type(dialog, user, password);
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
        // The check runs on a worker: the dialog is still answering, under a busy cursor.
        QVERIFY(dialog.Checking());
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QVERIFY(!dialog.findChild<QLineEdit*>(QStringLiteral("EditPassword"))->isEnabled());
        QTRY_VERIFY(!dialog.Checking());
        QTRY_VERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        if (!accepted) {
            QCOMPARE(dialog.Message(), QString::fromUtf8(results::SignInDialog::WrongText));
            QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("EditPassword"))->text().isEmpty());
            QVERIFY(dialog.isVisible());  // another try
        }
    }

    // The worker can end while its outcome still waits for the user-interface thread. Until the
    // outcome is on the screen the dialog is still checking: Cancel waits for it, and a dialog
    // closed in that gap still gives the cursor back.
    void checkingLastsUntilTheOutcomeIsApplied() {
        const station::SignInStore store(m_dir.filePath(QStringLiteral("gap.conf")));
        QCOMPARE(store.Set(QStringLiteral("психолог"), QByteArray("пароль-1"), 20000), QString());
        {
            results::SignInDialog dialog(store);
            dialog.show();
            Type(dialog, QStringLiteral("психолог"), QStringLiteral("пароль-2"));
            OkButton(dialog)->click();
            // The worker is done; nothing has run on this thread since.
            QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
            QVERIFY(dialog.Checking());
            QVERIFY(dialog.Message().isEmpty());
            static_cast<QDialog&>(dialog).reject();  // Cancel
            QVERIFY(dialog.isVisible());
            QTRY_VERIFY(!dialog.Checking());
            QCOMPARE(dialog.Message(), QString::fromUtf8(results::SignInDialog::WrongText));
            QVERIFY(dialog.isVisible());
            QVERIFY(QApplication::overrideCursor() == nullptr);
        }
        {
            results::SignInDialog dialog(store);
            dialog.show();
            Type(dialog, QStringLiteral("психолог"), QStringLiteral("пароль-1"));
            OkButton(dialog)->click();
            QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
            QVERIFY(QApplication::overrideCursor() != nullptr);
        }
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void damagedSettingsRefuseAndSaySo() {
        const QString file = m_dir.filePath(QStringLiteral("damaged.conf"));
        const station::SignInStore store(file);
        QCOMPARE(store.Set(QStringLiteral("психолог"), QByteArray("пароль-1"), 20000), QString());
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("SignIn/Hash"), QStringLiteral("не base64"));
        }
        results::SignInDialog dialog(store);
        dialog.show();
        Type(dialog, QStringLiteral("психолог"), QStringLiteral("пароль-1"));
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
        QTRY_VERIFY(!dialog.Checking());
        QVERIFY(dialog.result() != QDialog::Accepted);
        const QString expected = QString::fromStdString(station::DamagedSignInMessage(store.Load(), store.Location()));
        QCOMPARE(dialog.Message(), expected);
        QVERIFY(!expected.isEmpty());
    }
};

QTEST_MAIN(ResultsSignInTest)
#include "results_signin_test.moc"
