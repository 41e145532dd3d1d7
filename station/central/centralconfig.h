#pragma once

#include <QString>
#include <QUuid>

class QSettings;

namespace central {

// The station's part in a testing centre's common results store, from the group [central] of
// its settings:
//   connection      the PostgreSQL connection the station delivers to (no password in it)
//   readConnection  the connection the centre's results are read through, when it differs
//   stationId       made at the first start with a connection and kept
//   stationName     the host name unless set
// Without a connection nothing is delivered and the station works with its own archive alone.
// Each value is read as the user wrote it (commas included); one that cannot be read stops the
// delivery with `error` saying which, rather than a default taking its place.
struct CentralConfig {
    QString connection;
    QString readConnection;
    QUuid stationId;
    QString stationName;
    QString error;         // why the station cannot deliver although a connection is set
    bool present = false;  // the settings name a connection, readable or not

    bool Enabled() const { return present || !connection.isEmpty(); }
    const QString& ReadConnection() const { return readConnection.isEmpty() ? connection : readConnection; }
};

inline constexpr const char* ConnectionKey = "central/connection";
inline constexpr const char* ReadConnectionKey = "central/readConnection";
inline constexpr const char* StationIdKey = "central/stationId";
inline constexpr const char* StationNameKey = "central/stationName";

// Reads the group; with a connection and no station id yet, makes the id and stores it. An id
// that cannot be stored would change with every start and deliver the same examinations again
// under another station, so then `error` says why and nothing may be delivered.
CentralConfig LoadCentralConfig(QSettings& settings);
// The same from the station's own settings file, the one its archive and sign-in use.
CentralConfig LoadCentralConfig();

// Only the connection the centre's results are read through (empty when the station has no
// centre), for a program that reads and must not make the station's id.
QString CentralReadConnection(const QSettings& settings);
QString CentralReadConnection();

}  // namespace central
