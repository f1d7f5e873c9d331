// The memory-pressure poll and the level its figures give.

#include "ui/develop/pression_memoire.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vantorel {

namespace {

// Set by instance() and cleared by the destructor, without a lock: both belong on the UI thread.
SourcePressionMemoire* gSource = nullptr;

// Whole small /proc file; empty when it cannot be read.
QByteArray lireFichier(const QString& chemin) {
    const QByteArray nom = QFile::encodeName(chemin);
    // O_NONBLOCK keeps the open from hanging should the path name a FIFO; O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    const int fd = ::open(nom.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    char tampon[4096];
    QByteArray texte;
    for (;;) {
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n <= 0) break;
        texte.append(tampon, qsizetype(n));
        // Checked after the append, so the text can reach 65,536 + 4,096 bytes at most.
        if (texte.size() > (1 << 16)) break;
    }
    ::close(fd);
    return texte;
}

// The number after `cle` at the start of a line ("MemTotal:"), -1 when absent.
double champLigne(const QByteArray& texte, const char* cle) {
    const qsizetype n = qsizetype(std::strlen(cle));
    qsizetype i = 0;
    while (i < texte.size()) {
        qsizetype fin = texte.indexOf('\n', i);
        if (fin < 0) fin = texte.size();
        if (fin - i > n && std::memcmp(texte.constData() + i, cle, size_t(n)) == 0) {
            const QByteArray valeur = texte.mid(i + n, fin - i - n).trimmed();
            // "MemTotal:   16384000 kB" gives "16384000 kB" once trimmed, then 16384000; the unit
            // is dropped.
            const qsizetype espace = valeur.indexOf(' ');
            bool ok = false;
            const double v = (espace < 0 ? valeur : valeur.left(espace)).toDouble(&ok);
            return ok && v >= 0 ? v : -1;
        }
        i = fin + 1;
    }
    return -1;
}

// avg10 of the line that starts with `genre` ("some", "full"), -1 when absent.
double avg10(const QByteArray& texte, const char* genre) {
    qsizetype i = 0;
    const qsizetype n = qsizetype(std::strlen(genre));
    while (i < texte.size()) {
        qsizetype fin = texte.indexOf('\n', i);
        if (fin < 0) fin = texte.size();
        const QByteArray ligne = texte.mid(i, fin - i);
        // The space after the word keeps a longer word with the same beginning from matching.
        if (ligne.size() > n && ligne.startsWith(genre) && ligne[n] == ' ') {
            const qsizetype a = ligne.indexOf("avg10=");
            if (a < 0) return -1;
            qsizetype b = ligne.indexOf(' ', a);
            if (b < 0) b = ligne.size();
            bool ok = false;
            // The 6 skips "avg10=": from "some avg10=1.25 avg60=0.40" this reads 1.25.
            const double v = ligne.mid(a + 6, b - a - 6).toDouble(&ok);
            return ok && v >= 0 ? v : -1;
        }
        i = fin + 1;
    }
    return -1;
}

}  // namespace

SourcePressionMemoire* SourcePressionMemoire::instance() {
    if (gSource == nullptr) {
        // Only this instance is started here; one built directly polls when sonder() is called or
        // its timer started.
        gSource = new SourcePressionMemoire(QCoreApplication::instance());
        gSource->minuteur_->start();
    }
    return gSource;
}

SourcePressionMemoire::SourcePressionMemoire(QObject* parent, QString meminfo, QString pression)
    : QObject(parent), meminfo_(std::move(meminfo)), pression_(std::move(pression)) {
    minuteur_ = new QTimer(this);
    minuteur_->setInterval(2000);
    minuteur_->setTimerType(Qt::CoarseTimer);
    connect(minuteur_, &QTimer::timeout, this, &SourcePressionMemoire::sonder);
}

SourcePressionMemoire::~SourcePressionMemoire() {
    // Other instances may exist, so only the shared one clears the pointer; instance() would
    // otherwise return a deleted object.
    if (gSource == this) gSource = nullptr;
}

int SourcePressionMemoire::niveauDepuis(const QByteArray& meminfo, const QByteArray& pression) {
    const double total = champLigne(meminfo, "MemTotal:");
    const double disponible = champLigne(meminfo, "MemAvailable:");
    // Both figures carry the same unit, which cancels out: 1,200,000 of 16,000,000 gives 0.075, a
    // warning.
    const double part = total > 0 && disponible >= 0 ? disponible / total : -1;
    const double certains = avg10(pression, "some");
    const double tous = avg10(pression, "full");
    // An unknown share is -1 and would pass for below 5 %, hence the test for 0 or more; an
    // unknown average of -1 fails its threshold by itself. Critical comes first because a share
    // under 5 % also meets the warning test.
    if ((part >= 0 && part < 0.05) || tous >= 10) return Critique;
    if ((part >= 0 && part < 0.10) || certains >= 20) return Avertissement;
    return Normal;
}

void SourcePressionMemoire::sonder() { poserNiveau(niveauDepuis(lireFichier(meminfo_), lireFichier(pression_))); }

void SourcePressionMemoire::poserNiveau(int niveau) {
    if (niveau == niveau_) return;
    // Stored before the signal, so a slot that calls niveau() reads the new level.
    niveau_ = niveau;
    emit niveauChange(niveau);
}

}  // namespace vantorel

#include "moc_pression_memoire.cpp"
