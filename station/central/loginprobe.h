#pragma once

#include <QString>

#include "connection.h"

namespace central {

// What a login to the centre's server came to.
enum class LoginOutcome {
    Accepted,     // the server let the station in
    Unreachable,  // no server answered: it or the network is away for now
    Refused,      // the server answered and asked for a password it did not accept (or got none)
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::Unreachable;
    QString error;         // what the client library said, empty when accepted
    bool probed = false;   // the client library was at hand and tried the login
};

// Logs in once through PostgreSQL's client library, as the Qt driver would with the same
// parameters, and ends the connection. The client library tells whether the server demanded a
// password, which the Qt driver's error does not: a refused password is then known as such in
// every language the server and the client may speak. Without the client library at hand the
// outcome is guessed from the words of the error.
LoginResult TryLogin(const ConnectionString& connection);

// The same guess for an error the Qt driver gave.
LoginOutcome GuessOutcome(const QString& error);

}  // namespace central
