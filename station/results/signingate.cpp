#include "signingate.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "background.h"

namespace results {

SignInDialog::SignInDialog(station::SignInStore store, QWidget* parent)
    : QDialog(parent), m_store(std::move(store)) {
    setWindowTitle(QStringLiteral("Вход"));  // the platform adds the application's name
    setObjectName(QStringLiteral("SignInDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Результаты обследований видит только оператор станции.\n"
                                            "Войдите под именем и паролем станции."),
                             this);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("EditUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("EditPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Пользователь:"), m_user);
    form->addRow(QStringLiteral("Пароль:"), m_password);
    layout->addLayout(form);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Message"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #c62828"));
    m_message->hide();
    layout->addWidget(m_message);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("Войти"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SignInDialog::Check);
    connect(buttons, &QDialogButtonBox::rejected, this, &SignInDialog::reject);
    m_user->setFocus();
}

SignInDialog::~SignInDialog() {
    // A dialog closed during a check still leaves the cursor as it found it; the check's answer
    // is not waited for.
    if (m_checking) QApplication::restoreOverrideCursor();
}

QString SignInDialog::Message() const { return m_message->isHidden() ? QString() : m_message->text(); }

void SignInDialog::reject() {
    if (Checking()) return;  // the check finishes first
    QDialog::reject();
}

void SignInDialog::Check() {
    if (Checking()) return;
    m_checking = true;
    m_user->setEnabled(false);
    m_password->setEnabled(false);
    m_ok->setEnabled(false);
    m_message->hide();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const std::string user = m_user->text().toStdString();
    const std::string password = m_password->text().toStdString();
    InBackground(
        this,
        [store = m_store, user, password]() {
            Outcome outcome;
            station::SettingsSignIn signIn(store, [&outcome](const std::string& message) {
                outcome.problem = QString::fromStdString(message);
            });
            outcome.accepted = signIn.Accepts(user, password);
            return outcome;
        },
        [this](const Outcome& outcome) { Checked(outcome); });
}

void SignInDialog::Checked(const Outcome& outcome) {
    QApplication::restoreOverrideCursor();
    m_user->setEnabled(true);
    m_password->setEnabled(true);
    m_ok->setEnabled(true);
    if (outcome.accepted) {
        m_checking = false;
        accept();
        return;
    }
    m_message->setText(outcome.problem.isEmpty() ? QString::fromUtf8(WrongText) : outcome.problem);
    m_message->show();
    m_password->clear();
    m_password->setFocus();
    m_checking = false;
}

bool SignIn(const station::SignInStore& store, QWidget* parent) {
    if (store.Load().state == station::StoredSignIn::State::Default) return true;
    SignInDialog dialog(store, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace results
