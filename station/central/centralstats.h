#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "exam/norms.h"

namespace central {

// Which of the centre's examinations form a norm group: the first completed examination of each
// code over all stations (later ones are retests), narrowed by the dates of identification and by
// a text found in the code, the name or the station's name (ignoring case). An invalid date leaves
// that end open; an empty text narrows nothing.
struct CentralGroupFilter {
    QDate from, to;
    QString text;
};

// What the server counts for a group: the counts of the statistics, and about the group.
struct CentralGroup {
    exam::GroupCounts counts;
    // Completed examinations within the filter that are retests and so left out.
    int retests = 0;
    // The dates of the first and the last examination of the group.
    std::optional<QDate> first, last;
};

// Counts the group on the server through `connection` (a reader's login): a few aggregate
// queries in one snapshot, so that only counts cross the network, never a row per examination.
// Returns what went wrong, empty on success.
QString ReadCentralGroup(const QString& connection, const CentralGroupFilter& filter, CentralGroup& group);

}  // namespace central
