#pragma once
// The last passage marker: a short text that code on any thread leaves when
// it enters a step that may block (a catalogue query, a disk check), kept with
// its time so that the freeze watchdog and the crash report can tell where a
// slow step stands. Any thread.

#include <QDateTime>
#include <QString>

namespace vantorel::diag {

// Records `texte` with the current UTC time as the last passage marker.
void noterPassage(const QString& texte);

struct Passage {
    QString texte;       // empty before the first marker
    QDateTime instant;   // UTC; invalid before the first marker
    qint64 numero = 0;   // 1 for the first marker of the process, then one more per marker
};

// The last marker recorded, from whichever thread.
Passage dernierPassage();

} // namespace vantorel::diag
