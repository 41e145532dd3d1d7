#pragma once

#include <QDialog>

#include "station/signin/settingssignin.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace results {

// Asks for the station's operator sign-in before the results are shown. The check (a PBKDF2
// derivation, a noticeable fraction of a second) runs off the UI thread under a busy cursor;
// damaged sign-in settings refuse every attempt and say why.
class SignInDialog final : public QDialog {
    Q_OBJECT
public:
    explicit SignInDialog(station::SignInStore store, QWidget* parent = nullptr);
    ~SignInDialog() override;

    // True from the OK until the check's outcome has been applied: the worker may have ended
    // while its outcome still waits for the user-interface thread.
    bool Checking() const { return m_checking; }
    QString Message() const;

    static constexpr const char* WrongText = "Неверное имя пользователя или пароль.";

protected:
    void reject() override;

private:
    struct Outcome {
        bool accepted = false;
        QString problem;  // damaged settings
    };
    void Check();
    void Checked(const Outcome& outcome);

    station::SignInStore m_store;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_checking = false;
};

// True when nothing is set (the station's sign-in with both fields empty) or the operator signs
// in through the dialog.
bool SignIn(const station::SignInStore& store, QWidget* parent = nullptr);

}  // namespace results
