#pragma once

// The operator's sign-in, kept in the station's settings as the user name and a salted
// PBKDF2-HMAC-SHA256 hash of the password. The password itself is never stored.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "exam/ports.h"

class QSettings;

namespace station {

// The settings names used when the application has not set its own.
inline constexpr const char* DefaultOrganizationName = "ORVID";
inline constexpr const char* DefaultApplicationName = "ORVID-Figure";
// The command a psychologist types to repair the sign-in.
inline constexpr const char* ProgramCommandName = "orvid-figure";

struct SignInHashing {
    static constexpr const char* Method = "PBKDF2-HMAC-SHA256";
    static constexpr int SaltBytes = 16;
    static constexpr int HashBytes = 32;
    // New settings get this count; the count is stored with each hash, so it can be raised later
    // without invalidating the sign-ins already set.
    static constexpr int DefaultIterations = 200000;
    // Outside this range a stored count is taken for damage: a tiny one gives no protection, a
    // huge one would freeze the sign-in.
    static constexpr int MinIterations = 1000;
    static constexpr int MaxIterations = 10000000;
};

QByteArray DerivePasswordHash(const QByteArray& password, const QByteArray& salt, int iterations);

// True when both hold the same bytes. The time taken depends only on the longer length.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);

// What the settings say about the sign-in.
struct StoredSignIn {
    enum class State {
        Default,     // nothing set: the sign-in with both fields empty
        Configured,  // a user name and the hash of a password
        Damaged,     // unreadable or incomplete: nobody can sign in
    };
    State state = State::Default;
    QString userName;
    QByteArray salt;
    int iterations = 0;
    QByteArray hash;
    QString problem;  // what is wrong, when damaged
};

// Reads and writes the sign-in settings: the station's own at the platform's standard place, or
// a settings file of its own.
class SignInStore {
public:
    // The station's settings, under the application's organization and application names (or
    // the defaults above when none are set).
    SignInStore();
    explicit SignInStore(const QString& iniFile);

    StoredSignIn Load() const;
    // Replaces the sign-in with this user name and password. Returns an empty text on success,
    // otherwise what went wrong (and then the sign-in may be left as it was or damaged, never
    // half-written as a valid one).
    QString Set(const QString& userName, const QByteArray& passwordUtf8,
                int iterations = SignInHashing::DefaultIterations) const;
    // Returns to the default sign-in with both fields empty. Empty text on success.
    QString Clear() const;
    // Where the settings live.
    QString Location() const;

private:
    std::unique_ptr<QSettings> Open() const;

    QString m_iniFile;  // empty: the standard place
};

// The text the station shows when the sign-in settings are damaged.
std::string DamagedSignInMessage(const StoredSignIn& stored, const QString& location);

// The sign-in as the station's settings define it. With nothing set it accepts exactly the
// empty user name with the empty password; damaged settings refuse every sign-in and are
// reported through `report` at each refused attempt.
class SettingsSignIn final : public exam::SignInPolicy {
public:
    using ErrorReport = std::function<void(const std::string& message)>;

    explicit SettingsSignIn(SignInStore store = SignInStore(), ErrorReport report = {});
    bool Accepts(const std::string& userName, const std::string& password) override;

private:
    SignInStore m_store;
    ErrorReport m_report;
};

}  // namespace station
