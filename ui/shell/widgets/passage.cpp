/*
 * Holds one process-wide record that writers overwrite and readers copy under the same mutex, so a
 * text never comes back with another marker's time.
 */
#include "ui/shell/widgets/passage.h"

#include <mutex>

namespace vantorel::diag {

namespace {

std::mutex& verrouPassage() {
    static std::mutex verrou;
    return verrou;
}

Passage& passageCourant() {
    static Passage passage;
    return passage;
}

} // namespace

void noterPassage(const QString& texte) {
    // Taken before the lock, so waiting for it does not delay the time.
    const QDateTime maintenant = QDateTime::currentDateTimeUtc();
    std::lock_guard verrou(verrouPassage());
    Passage& p = passageCourant();
    p.texte = texte;
    p.instant = maintenant;
    ++p.numero;
}

Passage dernierPassage() {
    std::lock_guard verrou(verrouPassage());
    return passageCourant();
}

} // namespace vantorel::diag
