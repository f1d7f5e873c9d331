/*
 * Carries out one upload: hash the whole original, open an upload on the server or ask for the
 * state of an interrupted one, send the chunks it lacks, then ask it to finalise. Each request
 * goes through envoyerRequete over one libcurl connection kept in the session, and both a cancel
 * and the client's destruction can stop it. Results carry code 1 for a failure, worded by
 * interpreterEchec, and 2 for a cancel, which rapportAnnulation then details by asking the server.
 * Avancement records how far the run got, for that report.
 */
#include "retour/envoi_etapes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <chrono>
#include <thread>

#include <curl/curl.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <algorithm>
#include <memory>

#include "engine/model/file_access.h"
#include "retour/options_retour.h"
#include "ui/tasks/fil_nomme.h"

#ifndef ARL_VERSION_PROGRAMME
#define ARL_VERSION_PROGRAMME "1.0.16"
#endif

namespace vantorel {

// Whole minutes rounded up: 90 gives (90 + 59) / 60 = 2, 120 gives 2 and 121 gives 3. Zero and
// negative durations show as 1 s.
QString formaterDuree(qint64 s) {
    const QString nbsp(QChar(0x00A0));
    if (s >= 90) return QStringLiteral("%1%2min").arg((s + 59) / 60).arg(nbsp);
    return QStringLiteral("%1%2s").arg(std::max<qint64>(s, 1)).arg(nbsp);
}

// Ko are rounded to the nearest: 1536 bytes are 1.5 and show as 2, fewer than 512 bytes show as 0.
// 1,572,864 bytes show as "1,5" Mo.
QString formaterTaille(qint64 n) {
    const QLocale fr(QLocale::French, QLocale::France);
    const QString nbsp(QChar(0x00A0));
    if (n > 1048575) return QStringLiteral("%1%2Mo").arg(fr.toString(double(n) / 1048576.0, 'f', 1), nbsp);
    return QStringLiteral("%1%2Ko").arg(fr.toString(qRound64(double(n) / 1024.0)), nbsp);
}

namespace retour {

namespace {

const QString kNbsp(QChar(0x00A0));

// A flag that was not given counts as not raised.
bool leve(const Drapeau& d) { return d && d->load(); }

QByteArray hex(const unsigned char* octets, unsigned int n) {
    return QByteArray(reinterpret_cast<const char*>(octets), int(n)).toHex();
}

// Digest of one chunk held in memory, in lower-case hexadecimal like that of the whole file.
QByteArray sha256(const QByteArray& donnees) {
    unsigned char sortie[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(donnees.constData(), size_t(donnees.size()), sortie, &n, EVP_sha256(), nullptr);
    return hex(sortie, n);
}

// A server's number as a whole count; 0 when it is not one that fits.
qint64 entierDe(const QJsonValue& v) {
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    // The bounds lie inside the qint64 range (about 9.22e18), outside of which the conversion is
    // undefined. A fraction is cut off.
    return d >= -9.0e18 && d <= 9.0e18 ? qint64(d) : 0;
}

qint64 entier(const QJsonObject& o, const char* cle) { return entierDe(o.value(QLatin1String(cle))); }

QString texte(const QJsonObject& o, const char* cle) { return o.value(QLatin1String(cle)).toString(); }

// Entries that are not numbers are dropped, since the 0 entierDe gives for them would read as
// chunk 0.
QList<qint64> entiers(const QJsonObject& o, const char* cle) {
    QList<qint64> out;
    for (const QJsonValue& v : o.value(QLatin1String(cle)).toArray())
        if (v.isDouble()) out.append(entierDe(v));
    return out;
}

// `reprenable` offers a resume under the same token, `numero` says that the upload's number is
// worth showing.
ResultatEnvoi echec(const QString& message, bool reprenable, bool numero) {
    return ResultatEnvoi{1, message, reprenable, numero, false};
}
ResultatEnvoi fait() { return ResultatEnvoi{}; }
// The message stays empty here; rapportAnnulation writes the one the user sees.
ResultatEnvoi annule() { return ResultatEnvoi{2, {}, false, false, false}; }

// Steps of at most 50 ms, ending early on cancel.
void attendre(const Session& session, int ms) {
    // 120 ms are slept as 50, 50 and 20.
    for (int reste = ms; reste > 0 && !leve(session.drapeauAnnulation); reste -= 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(reste, 50)));
}

// The wait before another try (ARL_RETOUR_ATTENTE_MS, 1 s by default).
void attenteCourte(const Session& session) { attendre(session, optionsRetour().attenteMs); }

// The last chunk may be shorter: for 10 bytes in chunks of 4, index 2 gives min(10 - 8, 4) = 2.
// The index must lie between 0 and the number of chunks less one; callers filter the server's
// lists for that.
qint64 longueurMorceau(qint64 taille, qint64 index, qint64 tailleMorceau) {
    return std::min(taille - index * tailleMorceau, tailleMorceau);
}

const QRegularExpression& motifJeton() {
    static const QRegularExpression re(QStringLiteral("^[a-f0-9]{32}$"));
    return re;
}

// Asks what the server holds for a token. The stop flag and the delay are the caller's choice,
// because the cancellation report has to ask after the run's own flag is raised.
Reponse etat(Session& session, const QString& jeton, const std::atomic<bool>& interruption, int delai) {
    return envoyerRequete(session, {{"etape", "etat"}, {"jeton", jeton.toLatin1()}}, nullptr, {}, interruption,
                          delai);
}

// Retry-After in seconds: a count, or an HTTP date from now; -1 when absent
// or unreadable.
int lireRetryAfter(const QByteArray& entete) {
    const QByteArray apres = entete.trimmed();
    if (apres.isEmpty()) return -1;
    bool ok = false;
    const qint64 v = apres.toLongLong(&ok);
    // Capped at 2^30 to fit an int; a negative count is treated as absent. A count too long for 64
    // bits fails here and then as a date, which gives -1 as well.
    if (ok) return v < 0 ? -1 : int(std::min<qint64>(v, 1 << 30));
    // HTTP dates name their zone "GMT"; Qt's reader wants an offset.
    QString texteDate = QString::fromLatin1(apres);
    if (texteDate.endsWith(QLatin1String(" GMT")) || texteDate.endsWith(QLatin1String(" UTC")))
        texteDate = texteDate.left(texteDate.size() - 4) + QStringLiteral(" +0000");
    const QDateTime date = QDateTime::fromString(texteDate, Qt::RFC2822Date);
    if (!date.isValid()) return -1;
    // A date already past gives 0, which still means that the server named a time.
    return int(std::clamp<qint64>(QDateTime::currentDateTimeUtc().secsTo(date), 0, 1 << 30));
}

}  // namespace

// The address must come without a final slash, as the path appended here begins with one.
QUrl adresseRequete(const QString& adresse) {
    return QUrl(adresse + QStringLiteral("/retour.php"), QUrl::TolerantMode);
}

namespace {

// The blocks read ahead of the hash: one being hashed, two being filled.
constexpr int kBlocsEnAvance = 3;
// The largest original sent.
constexpr std::uint64_t kOriginalMax = std::uint64_t(16) << 30;

// Anonymous pages given back to the system at the end, whatever malloc's
// thresholds have become.
struct Pages {
    // mmap signals failure by MAP_FAILED, not by null, so that value also stands for "nothing to
    // unmap".
    void* debut = MAP_FAILED;
    size_t taille = 0;
    // MAP_POPULATE has the pages made present here, instead of one fault at a time while the first
    // blocks are read.
    explicit Pages(size_t n) : debut(mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)),
                               taille(n) {}
    ~Pages() {
        if (debut != MAP_FAILED) munmap(debut, taille);
    }
    // `i` is a slot from 0 to kBlocsEnAvance - 1, not a block number of the file.
    unsigned char* bloc(int i) const { return static_cast<unsigned char*>(debut) + size_t(i) * kBlocEmpreinte; }
};

// The blocks a reader thread fills (pread on the descriptor, so the QFile's
// position is left alone) while the calling thread hashes the one before.
struct LectureEnAvance {
    // Guards the fields below, not the bytes of the blocks. Those need no lock, because the two
    // counters keep the threads apart: the reader fills a slot once its old block is hashed, and
    // the hashing thread touches a block once it is counted in `lus`. So hache <= lus <= hache +
    // kBlocsEnAvance holds throughout.
    std::mutex verrou;
    std::condition_variable change;
    qint64 lus = 0;      // blocks filled
    qint64 hache = 0;    // blocks hashed
    // Bytes read into each slot; less than expected means a read error or a file that became
    // shorter.
    qint64 longueurs[kBlocsEnAvance] = {};
    // Raised by the hashing thread to send the reader home early.
    bool arret = false;
    bool erreur = false;
};

}  // namespace

// SHA-256 of the whole file in hexadecimal. An empty result means failure or cancel, and
// `estAnnule` tells which. The file's position is not restored, so callers seek before they read
// again.
QByteArray empreinteFichier(QFile& fichier, const std::atomic<bool>& annulation, bool* estAnnule) {
    if (estAnnule != nullptr) *estAnnule = false;
    if (!fichier.seek(0)) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
    const qint64 taille = fichier.size();
    const int fd = fichier.handle();
    // Rounded up, so one byte beyond a full block makes a second one. An empty file has 0 blocks,
    // takes the in-place branch and gets the digest of no data.
    const qint64 blocs = (taille + kBlocEmpreinte - 1) / kBlocEmpreinte;
    Pages pages(size_t(kBlocEmpreinte) * kBlocsEnAvance);
    if (pages.debut == MAP_FAILED) return {};
    const auto annuler = [&] {
        if (estAnnule != nullptr) *estAnnule = true;
        return QByteArray();
    };

    if (fd < 0 || blocs < 2) {
        // One block, or a file without a descriptor: read in place.
        for (qint64 lus = 0; lus < taille;) {
            if (annulation.load()) return annuler();
            const qint64 n = fichier.read(reinterpret_cast<char*>(pages.bloc(0)),
                                          std::min<qint64>(kBlocEmpreinte, taille - lus));
            // The file ended before its measured size or could not be read; a digest of the part
            // read would be misleading.
            if (n <= 0) return {};
            EVP_DigestUpdate(ctx.get(), pages.bloc(0), size_t(n));
            lus += n;
        }
    } else {
        // A hint to the system to read further ahead, over the whole file as the length is 0; its
        // failure changes nothing in the result.
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        LectureEnAvance etat;
        const auto lire = [&] {
            for (qint64 i = 0; i < blocs; ++i) {
                {
                    std::unique_lock<std::mutex> l(etat.verrou);
                    // With three slots, block 3 goes where block 0 was. 3 - 0 < 3 is false, so the
                    // reader waits until block 0 is hashed, when 3 - 1 = 2 lets it go on.
                    etat.change.wait(l, [&] { return etat.arret || i - etat.hache < kBlocsEnAvance; });
                    if (etat.arret) return;
                }
                const qint64 voulu = std::min<qint64>(kBlocEmpreinte, taille - i * kBlocEmpreinte);
                unsigned char* bloc = pages.bloc(int(i % kBlocsEnAvance));
                qint64 n = 0;
                // pread may return fewer bytes than asked, or be interrupted by a signal, without
                // anything being wrong, so it is repeated until the block is full. Zero is the end
                // of the file.
                while (n < voulu) {
                    const ssize_t r = pread(fd, bloc + n, size_t(voulu - n), off_t(i * kBlocEmpreinte + n));
                    if (r < 0 && errno == EINTR) continue;
                    if (r <= 0) break;
                    n += r;
                }
                {
                    std::lock_guard<std::mutex> l(etat.verrou);
                    // The length and the counter change under one lock, so that whoever sees block
                    // i counted also sees its length.
                    etat.longueurs[i % kBlocsEnAvance] = n;
                    etat.erreur = n != voulu;
                    etat.lus = i + 1;
                }
                etat.change.notify_all();
                // The short block has been counted, so the hashing thread wakes, notices its
                // length and gives up without waiting for later blocks.
                if (n != voulu) return;
            }
        };
        // Needed before leaving early: a reader that waits for a free slot would never get one,
        // and the end of its thread is awaited when `lecteur` goes out of scope.
        const auto arreter = [&] {
            {
                std::lock_guard<std::mutex> l(etat.verrou);
                etat.arret = true;
            }
            etat.change.notify_all();
        };
        // Declared after the pages, the shared state and `lire`, so it is destroyed before them
        // and the thread cannot outlive what it uses.
        taches::FilNomme lecteur(QStringLiteral("empreinte-envoi"), lire);
        for (qint64 i = 0; i < blocs; ++i) {
            qint64 n = 0;
            {
                std::unique_lock<std::mutex> l(etat.verrou);
                // Ends for a failed block too, since the reader counts it before it stops.
                etat.change.wait(l, [&] { return etat.lus > i; });
                n = etat.longueurs[i % kBlocsEnAvance];
            }
            if (annulation.load()) {
                arreter();
                return annuler();
            }
            if (n != std::min<qint64>(kBlocEmpreinte, taille - i * kBlocEmpreinte)) {
                arreter();
                return {};
            }
            // Hashed outside the lock, which lets the reader fill the other slots meanwhile; this
            // overlap is the purpose of the second thread.
            EVP_DigestUpdate(ctx.get(), pages.bloc(int(i % kBlocsEnAvance)), size_t(n));
            {
                std::lock_guard<std::mutex> l(etat.verrou);
                // Frees the slot for block i + kBlocsEnAvance, so it must come after the hashing.
                etat.hache = i + 1;
            }
            etat.change.notify_all();
        }
        arreter();
    }
    // A cancel that arrives with the last block still wins over a finished digest.
    if (annulation.load()) return annuler();
    unsigned char sortie[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx.get(), sortie, &n);
    return hex(sortie, n);
}

// One connection and one reusable request, shared by all requests of a session. Each request takes
// the easy handle out of the multi handle at its end, so both can be freed here one after the
// other.
struct CanalMorceaux {
    CURLM* multi = curl_multi_init();  // keeps the connection between requests
    CURL* facile = curl_easy_init();
    ~CanalMorceaux() {
        if (facile != nullptr) curl_easy_cleanup(facile);
        if (multi != nullptr) curl_multi_cleanup(multi);
    }
};

namespace {

// Limit on a reply's body, whose size the server decides; the answers are small JSON objects.
constexpr size_t kReponseMax = 1 << 20;

void initialiserCurl() {
    static std::once_flag fois;
    std::call_once(fois, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// What one chunk request hears back, filled by libcurl's callbacks.
struct EchangeMorceau {
    QByteArray corps;
    QByteArray retryAfter;
    bool tropLong = false;
    // These two point at functions of the caller, which have to live until the request is over;
    // they are read from the callbacks below.
    const std::function<bool()>* arret = nullptr;
    const std::function<void(qint64)>* surEnvoi = nullptr;
    // Size of the chunk alone, smaller than the total libcurl counts, which includes the fields
    // and the multipart framing.
    qint64 longueur = 0;
};

size_t recevoirCorps(char* donnees, size_t taille, size_t n, void* u) {
    auto* e = static_cast<EchangeMorceau*>(u);
    const size_t octets = taille * n;
    // Returning less than was offered makes libcurl end the transfer with a write error, and the
    // body kept so far stays under the limit.
    if (size_t(e->corps.size()) + octets > kReponseMax) {
        e->tropLong = true;
        return 0;
    }
    e->corps.append(donnees, qsizetype(octets));
    return octets;
}

size_t recevoirEntete(char* donnees, size_t taille, size_t n, void* u) {
    auto* e = static_cast<EchangeMorceau*>(u);
    const size_t octets = taille * n;
    const QByteArray ligne(donnees, qsizetype(octets));
    if (ligne.startsWith("HTTP/")) e->retryAfter.clear();  // a new reply (after a 100 Continue)
    const qsizetype deuxPoints = ligne.indexOf(':');
    // Header names are compared in lower case because HTTP gives their case no meaning.
    if (deuxPoints > 0 && ligne.left(deuxPoints).trimmed().toLower() == "retry-after")
        e->retryAfter = ligne.mid(deuxPoints + 1).trimmed();
    return octets;
}

// Turns the bytes of the request into bytes of the chunk by counting all framing as sent first.
// For a chunk of 1000 in a request of 1600, 1100 bytes sent give 1000 + 1100 - 1600 = 500, and 300
// sent give a negative number, held at 0. Returning 1 stops the transfer.
int surveillerMorceau(void* u, curl_off_t, curl_off_t, curl_off_t total, curl_off_t envoyes) {
    auto* e = static_cast<EchangeMorceau*>(u);
    if ((*e->arret)()) return 1;
    if (*e->surEnvoi && total > 0)
        (*e->surEnvoi)(std::clamp<qint64>(e->longueur + qint64(envoyes) - qint64(total), 0, e->longueur));
    return 0;
}

// One request through libcurl: the fields in order, then the chunk as the
// part "donnees" when given; TLS verified; no proxy and no redirect;
// `delaiMs` without a byte moving ends it.
Reponse envoyerCurl(Session& session, const Champs& champs, const QByteArray* morceau,
                       const std::function<void(qint64)>& surEnvoi, const std::function<bool()>& arret,
                       int delaiMs) {
    Reponse r;
    initialiserCurl();
    // Made on the first request and kept in the session, so later chunks reuse the open connection
    // instead of a new TLS handshake each time.
    if (!session.canal) session.canal = std::make_shared<CanalMorceaux>();
    CanalMorceaux& canal = *session.canal;
    if (canal.multi == nullptr || canal.facile == nullptr) {
        r.erreurReseau = true;
        r.texteErreur = QStringLiteral("libcurl indisponible");
        return r;
    }
    CURL* h = canal.facile;
    // Drops the options of the previous request, which pointed at local variables of that call;
    // connections live in the multi handle and are kept.
    curl_easy_reset(h);
    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> corps(curl_mime_init(h), &curl_mime_free);
    for (const auto& [nom, valeur] : champs) {
        curl_mimepart* part = curl_mime_addpart(corps.get());
        curl_mime_name(part, nom.constData());
        // The size is given because a value may contain a zero byte; libcurl copies the data.
        curl_mime_data(part, valeur.constData(), size_t(valeur.size()));
    }
    if (morceau != nullptr) {
        curl_mimepart* part = curl_mime_addpart(corps.get());
        curl_mime_name(part, "donnees");
        curl_mime_filename(part, "morceau.bin");
        curl_mime_type(part, "application/octet-stream");
        curl_mime_data(part, morceau->constData(), size_t(morceau->size()));
    }

    EchangeMorceau echange;
    echange.arret = &arret;
    echange.surEnvoi = &surEnvoi;
    echange.longueur = morceau != nullptr ? morceau->size() : 0;
    char erreur[CURL_ERROR_SIZE] = {};
    const QByteArray url = session.url.toString(QUrl::FullyEncoded).toUtf8();
    const QByteArray agent = QStringLiteral("%1/%2")
                                 .arg(QStringLiteral("Ardelune Studio"), QStringLiteral(ARL_VERSION_PROGRAMME))
                                 .toUtf8();
    // An empty "Expect:" removes the header libcurl would add to larger posts, and with it the
    // wait for a "100 Continue" before the chunk leaves.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> entetes(curl_slist_append(nullptr, "Expect:"),
                                                                        &curl_slist_free_all);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, entetes.get());
    curl_easy_setopt(h, CURLOPT_MIMEPOST, corps.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(delaiMs));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl counts this in whole seconds and 0 would switch the limit off. 2500 ms gives 3499 /
    // 1000 = 3, and the minimum is 1.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (delaiMs + 999) / 1000)));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erreur);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &recevoirCorps);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &echange);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &recevoirEntete);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &echange);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &surveillerMorceau);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &echange);

    if (curl_multi_add_handle(canal.multi, h) != CURLM_OK) {
        r.erreurReseau = true;
        r.texteErreur = QStringLiteral("libcurl indisponible");
        return r;
    }
    // From here on the server may have received something, even if no answer comes back; the
    // cancellation report relies on this distinction.
    r.envoyee = true;
    CURLcode resultat = CURLE_OK;
    bool fini = false;
    // Polled at most 50 ms apart, so that a cancel is seen during a silent wait too.
    for (;;) {
        int actifs = 0;
        if (curl_multi_perform(canal.multi, &actifs) != CURLM_OK) break;
        int restants = 0;
        // The outcome of a transfer is delivered as a message of the multi handle, not as the
        // result of curl_multi_perform.
        while (CURLMsg* m = curl_multi_info_read(canal.multi, &restants))
            if (m->msg == CURLMSG_DONE && m->easy_handle == h) {
                resultat = m->data.result;
                fini = true;
            }
        if (fini || actifs == 0) break;
        if (arret()) {
            r.interrompue = true;
            break;
        }
        curl_multi_poll(canal.multi, nullptr, 0, 50, nullptr);
    }
    long statut = 0;
    // An unfinished request keeps the status 0, which is taken below for a network failure.
    if (fini) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &statut);
    // Done before the form, the headers and the buffers of this call are destroyed, and required
    // for adding the same handle again next time. An unfinished transfer is dropped by it.
    curl_multi_remove_handle(canal.multi, h);
    // A cancel prevails even when a full reply has come in, so an interrupted request may well
    // have been carried out by the server.
    if (resultat == CURLE_ABORTED_BY_CALLBACK || arret()) r.interrompue = true;
    if (r.interrompue) return r;
    r.statut = int(statut);
    r.attente = lireRetryAfter(echange.retryAfter);
    if (r.statut > 0) {
        const QJsonDocument doc = QJsonDocument::fromJson(echange.corps);
        // Any other body, such as an HTML error page, leaves an empty object, in which texts read
        // as empty and numbers as 0.
        if (doc.isObject()) r.corps = doc.object();
    }
    if (r.statut == 0) {
        r.erreurReseau = true;
        r.texteErreur = !fini             ? QStringLiteral("libcurl interrompu")
                        : erreur[0] != 0 ? QString::fromUtf8(erreur, qsizetype(strnlen(erreur, sizeof erreur)))
                                          : QString::fromUtf8(curl_easy_strerror(resultat));
    }
    return r;
}

}  // namespace

Reponse envoyerRequete(Session& session, const Champs& champs, const QByteArray* morceau,
                       const std::function<void(qint64)>& surEnvoi, const std::atomic<bool>& interruption,
                       int delaiMs) {
    // The destruction flag is tested along with the caller's, so that even a request meant to
    // ignore the user's cancel ends when the client goes away.
    const std::function<bool()> arret = [&] { return interruption.load() || leve(session.drapeauDetruit); };
    // Nothing has been handed to libcurl at this point, so `envoyee` remains false.
    if (arret()) {
        Reponse r;
        r.interrompue = true;
        return r;
    }
    return envoyerCurl(session, champs, morceau, surEnvoi, arret, delaiMs);
}

// True when the pause was observed and the request should be tried again. That requires a 429 with
// a delay from 0 to 120 s; a longer one is left to interpreterEchec to tell the user. A cancel
// during the wait gives false.
bool respecterPause(const Reponse& reponse, const Session& session, const Rappels& rappels) {
    if (reponse.statut != 429 || reponse.attente < 0 || reponse.attente > 120) return false;
    if (rappels.etape) rappels.etape(QStringLiteral("Le serveur demande une pause de %1.").arg(formaterDuree(reponse.attente)));
    // A delay of 0 still waits the usual time between two tries. The limit of 120 above keeps the
    // product small.
    attendre(session, std::max(reponse.attente * 1000, optionsRetour().attenteMs));
    return !leve(session.drapeauAnnulation);
}

// Chooses the message and says whether a resume makes sense. Where the cause may pass, such as a
// lost connection, a busy server or a damaged chunk, both flags follow `sessionOuverte`, as
// without an open upload there is nothing to take up again.
ResultatEnvoi interpreterEchec(const Reponse& r, const ContexteEchec& c) {
    const bool m = c.sessionOuverte;
    if (r.interrompue) return annule();
    if (r.erreurReseau)
        return echec(QStringLiteral("La connexion au serveur a été interrompue (%1).").arg(r.texteErreur), m, m);
    const QString erreur = texte(r.corps, "erreur");
    // The chunk size was announced by the server, so a 413 needs explaining. With one of the
    // service's own error names its limits have changed; without one, something between the two
    // refused the request. Neither can be resumed, as the same chunks would be refused again.
    if (r.statut == 413 && !c.etapeOuverture && c.tailleMorceau > 0) {
        if (erreur == QLatin1String("requete_trop_grosse") || erreur == QLatin1String("morceau_trop_gros"))
            return echec(QStringLiteral("Le serveur refuse les morceaux de %1 qu'il avait lui-même annoncés%2: ses "
                                        "limites ont baissé pendant l'envoi. Recommencez l'envoi, le serveur annoncera "
                                        "une taille de morceau qui passe.")
                             .arg(formaterTaille(c.tailleMorceau), kNbsp),
                         false, m);
        return echec(QStringLiteral("Un intermédiaire du réseau (proxy ou pare-feu) refuse les morceaux de %1 que le "
                                    "serveur a annoncés. Recommencer ne changera rien sur cette connexion%2: réessayez "
                                    "depuis un autre réseau.")
                         .arg(formaterTaille(c.tailleMorceau), kNbsp),
                     false, m);
    }
    if (r.statut == 429) {
        // While opening, no upload exists yet, so neither a resume nor a number is offered.
        if (c.etapeOuverture) {
            if (r.attente < 0)
                return echec(QStringLiteral("Trop d'envois depuis cette connexion. Réessayez plus tard."), false, false);
            return echec(QStringLiteral("Trop d'envois depuis cette connexion. Réessayez dans %1.").arg(formaterDuree(r.attente)),
                         false, false);
        }
        if (r.attente < 0)
            return echec(QStringLiteral("Le serveur reçoit trop de requêtes de cette connexion. Sa limite se compte par "
                                        "minute%1: attendez une minute avant de reprendre.")
                             .arg(kNbsp),
                         m, m);
        return echec(QStringLiteral("Le serveur reçoit trop de requêtes de cette connexion et demande d'attendre %1 "
                                    "avant de reprendre.")
                         .arg(formaterDuree(r.attente)),
                     m, m);
    }
    // Known error names first, then a general text. An upload that is closed, unknown or rejected
    // as a whole loses its number too; an unrecognised refusal keeps it when an upload was open.
    if (r.statut < 500) {
        if (erreur == QLatin1String("envoi_clos"))
            return echec(QStringLiteral("Cet envoi n'est plus ouvert sur le serveur. Recommencez l'envoi."), false, false);
        if (erreur == QLatin1String("nom_refuse"))
            return echec(QStringLiteral("Le nom de ce fichier n'est pas accepté par le serveur. Renommez-le puis réessayez."),
                         false, false);
        if (erreur == QLatin1String("envoi_inconnu"))
            return echec(QStringLiteral("Cet envoi n'est plus sur le serveur, qui efface les envois inachevés au bout "
                                        "d'un délai. Recommencez l'envoi."),
                         false, false);
        if (erreur == QLatin1String("taille_depassee"))
            return echec(QStringLiteral("Ce fichier dépasse la taille admise (256%1Mo).").arg(kNbsp), false, false);
        if (erreur == QLatin1String("empreinte_fausse"))
            return echec(QStringLiteral("Le fichier reçu ne correspond pas à l'original. Rien n'a été conservé, vous "
                                        "pouvez recommencer."),
                         false, false);
        if (erreur == QLatin1String("extension_refusee"))
            return echec(QStringLiteral("Ce type de fichier n'est pas accepté. Seuls les RAW, DNG, JPEG et TIFF le sont."),
                         false, false);
        if (erreur == QLatin1String("morceau_corrompu") || erreur == QLatin1String("morceaux_manquants"))
            return echec(QStringLiteral("Une partie du fichier n'est pas arrivée intacte."), m, m);
        return echec(QStringLiteral("Le serveur a refusé l'envoi (code %1).").arg(r.statut), false, m);
    }
    if (erreur == QLatin1String("depot_plein"))
        return echec(QStringLiteral("Le dépôt de %1 est plein pour le moment. Réessayez plus tard.").arg(QStringLiteral("Ardelune")),
                     m, m);
    return echec(QStringLiteral("Le serveur est indisponible (code %1). Réessayez plus tard.").arg(r.statut), m, m);
}

// Checks that the announced count is the one the file's size requires: 10 bytes in chunks of 4
// need 10 / 4 + 1 = 3, and 8 bytes need 2. Missing fields read as 0 and fail the first test,
// before the division. Both outputs are written even when the answer is false.
bool verifierLimites(const QJsonObject& corps, qint64 tailleFichier, ContexteEchec* contexte, qint64* nombre) {
    const qint64 tailleMorceau = entier(corps, "taille_morceau");
    const qint64 n = entier(corps, "nombre_morceaux");
    if (contexte != nullptr) contexte->tailleMorceau = tailleMorceau;
    if (nombre != nullptr) *nombre = n;
    // Rounded up without the sum, which a server's huge size would overflow.
    return tailleMorceau >= 1 && tailleFichier >= 0 &&
           n == tailleFichier / tailleMorceau + (tailleFichier % tailleMorceau != 0 ? 1 : 0);
}

ResultatEnvoi executerEtapes(const EnvoiArdelune& envoi, const QString& jetonRepris, const QString& empreinteReprise,
                             Session& session, const std::atomic<bool>& annulation, const Rappels& rappels,
                             Avancement& avancement) {
    // Set at once for a resume, so that a cancel during the hashing already finds the token and
    // asks the server about it.
    avancement.jeton = jetonRepris;
    const bool repris = !jetonRepris.isEmpty();
    const auto etape = [&](const QString& t) {
        if (rappels.etape) rappels.etape(t);
    };
    const auto progression = [&](qint64 a, qint64 b) {
        if (rappels.progression) rappels.progression(a, b);
    };
    // Opened once without blocking and read from the descriptor checked: a
    // FIFO or a device at the name is refused at once.
    engine::FichierRegulier ouvert =
        engine::ouvrirFichierRegulier(QFile::encodeName(envoi.cheminFichier).toStdString(), kOriginalMax);
    QFile fichier;
    // The QFile takes over the descriptor and closes it at the end. It stays open for the whole
    // run, so hashing and chunks read the same file even if the name is given to another one.
    if (!ouvert.ouvert() || !fichier.open(ouvert.liberer(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return echec(QStringLiteral("Impossible de lire le fichier original (disque débranché ou fichier déplacé%1?).")
                         .arg(kNbsp),
                     false, repris);
    const qint64 taille = fichier.size();
    if (taille < 1) return echec(QStringLiteral("Le fichier original est vide."), false, false);

    etape(QStringLiteral("Préparation du fichier"));
    bool estAnnule = false;
    const QByteArray empreinte = empreinteFichier(fichier, annulation, &estAnnule);
    if (estAnnule || annulation.load()) return annule();
    if (empreinte.isEmpty()) return echec(QStringLiteral("Lecture du fichier original interrompue."), repris, repris);
    // The chunks already on the server come from the file as it was; mixing them with a changed
    // one would fail at the final check of the digest.
    if (!empreinteReprise.isEmpty() && empreinteReprise.toLatin1() != empreinte)
        return echec(QStringLiteral("Le fichier a changé depuis le début de l'envoi. Recommencez l'envoi."), false, true);

    ContexteEchec contexte{false, repris, 0};
    QSet<qint64> recus;
    qint64 nombre = 0;
    if (repris) {
        Reponse r;
        // Repeats only after a pause the server asked for; any other answer, or a network failure,
        // leaves the loop at once.
        for (int essai = 0; essai < 3; ++essai) {
            r = etat(session, avancement.jeton, annulation, kDelaiRequeteMs);
            if (!respecterPause(r, session, rappels)) break;
        }
        if (r.statut == 200 && texte(r.corps, "etat") == QLatin1String("en_cours")) {
            // The chunk size is taken from the server again rather than remembered, as the
            // positions of the missing chunks depend on it.
            if (!verifierLimites(r.corps, taille, &contexte, &nombre))
                return echec(QStringLiteral("Réponse inattendue du serveur."), false, true);
            for (qint64 i : entiers(r.corps, "recus")) recus.insert(i);
        } else if (r.statut == 200 && texte(r.corps, "etat") == QLatin1String("complet")) {
            // The earlier run was finalised but its answer was lost, so nothing remains to be
            // sent.
            return fait();
        } else if (r.statut == 200) {
            return echec(QStringLiteral("Cet envoi n'est plus ouvert sur le serveur. Recommencez l'envoi."), false, false);
        } else {
            return interpreterEchec(r, contexte);
        }
    } else {
        const Champs champs{{"etape", "ouvrir"},
                            {"nom_fichier", QFileInfo(envoi.cheminFichier).fileName().toUtf8()},
                            {"taille", QByteArray::number(taille)},
                            {"empreinte", empreinte},
                            {"reglages", envoi.reglages.toUtf8()},
                            {"boitier_marque", envoi.boitierMarque.toUtf8()},
                            {"boitier_modele", envoi.boitierModele.toUtf8()},
                            {"version_rendu", QByteArray::number(envoi.versionRendu)},
                            {"version_application", envoi.versionApplication.toUtf8()},
                            {"commentaire", envoi.commentaire.toUtf8()},
                            {"email", envoi.email.trimmed().toUtf8()},
                            {"consentement", envoi.consentement ? "1" : "0"}};
        const Reponse r = envoyerRequete(session, champs, nullptr, {}, annulation, kDelaiRequeteMs);
        // Separates, for a cancel without a token, a request that may have left from one that did
        // not.
        avancement.ouvertureEnvoyee = r.envoyee;
        if (r.statut != 201) {
            // A copy with the opening flag set, so that the failure is worded for an upload that
            // does not exist yet.
            ContexteEchec ouverture = contexte;
            ouverture.etapeOuverture = true;
            ouverture.sessionOuverte = false;
            return interpreterEchec(r, ouverture);
        }
        const QString jeton = texte(r.corps, "jeton");
        if (!motifJeton().match(jeton).hasMatch() || !verifierLimites(r.corps, taille, &contexte, &nombre))
            return echec(QStringLiteral("Réponse inattendue du serveur."), false, false);
        avancement.jeton = jeton;
        contexte.sessionOuverte = true;
        // Told as soon as the token is known, so that a failure in any later step can be resumed.
        if (rappels.ouvert) rappels.ouvert(jeton, QString::fromLatin1(empreinte));
    }

    const qint64 tailleMorceau = contexte.tailleMorceau;
    // Allows one return to the chunks when the server reports some missing at the end; a second
    // report is a failure, which keeps the loop from going round forever.
    bool manquantsTraites = false;
    for (;;) {
        // Chunks.
        qint64 dejaEnvoyes = 0;
        // The server's list may hold indexes outside the file, which would spoil the sum. The set
        // has already merged duplicates.
        for (qint64 i : std::as_const(recus))
            if (i >= 0 && i < nombre) dejaEnvoyes += longueurMorceau(taille, i, tailleMorceau);
        etape(QStringLiteral("Envoi"));
        progression(dejaEnvoyes, taille);
        for (qint64 index = 0; index < nombre; ++index) {
            if (recus.contains(index)) continue;
            if (annulation.load()) return annule();
            const qint64 longueur = longueurMorceau(taille, index, tailleMorceau);
            QByteArray morceau;
            // A failed seek leaves the chunk empty, so the length test below catches it together
            // with a short read. The chunks sent so far remain valid, hence a resumable failure.
            if (fichier.seek(index * tailleMorceau)) morceau = fichier.read(longueur);
            if (morceau.size() != longueur)
                return echec(QStringLiteral("Lecture du fichier original interrompue."), true, true);
            const Champs champs{{"etape", "morceau"},
                                {"jeton", avancement.jeton.toLatin1()},
                                {"index", QByteArray::number(index)},
                                {"empreinte_morceau", sha256(morceau)}};
            Reponse r;
            // Up to three tries for each chunk. A requested pause uses one of them, a refusal
            // below 500 ends them, and a network failure or a server error waits a moment before
            // the next.
            for (int essai = 0; essai < 3; ++essai) {
                r = envoyerRequete(
                    session, champs, &morceau, [&](qint64 partis) { progression(dejaEnvoyes + partis, taille); },
                    annulation, kDelaiRequeteMs);
                if (r.interrompue || r.statut == 200) break;
                if (respecterPause(r, session, rappels)) continue;
                if (!r.erreurReseau && r.statut < 500) break;
                attenteCourte(session);
            }
            // The server has already finalised this upload, for instance when the answer to an
            // earlier request was lost, so this counts as done.
            if (r.statut == 409 && texte(r.corps, "erreur") == QLatin1String("envoi_termine")) return fait();
            if (r.statut != 200) {
                if (annulation.load()) return annule();
                return interpreterEchec(r, contexte);
            }
            // Recorded here so that a second round after "morceaux_manquants" sends just the
            // chunks removed from the set.
            recus.insert(index);
            dejaEnvoyes += longueur;
            progression(dejaEnvoyes, taille);
        }

        // Finalisation.
        if (annulation.load()) return annule();
        etape(QStringLiteral("Finalisation"));
        const Champs champs{{"etape", "terminer"}, {"jeton", avancement.jeton.toLatin1()}};
        Reponse r;
        for (int essai = 0; essai < 3; ++essai) {
            r = envoyerRequete(session, champs, nullptr, {}, annulation, kDelaiRequeteMs);
            // Stays true once set, even if a later try is not sent: the server may have acted on
            // the first one.
            if (r.envoyee) avancement.finalisationEnvoyee = true;
            if (r.interrompue || r.statut == 200) break;
            if (respecterPause(r, session, rappels)) continue;
            if (!r.erreurReseau && r.statut < 500) break;
            attenteCourte(session);
            if (annulation.load()) return annule();
            // A lost answer or a server error does not tell whether the finalisation took place,
            // so the state is asked before trying again. If this question fails as well, the next
            // try goes ahead.
            const Reponse e = etat(session, avancement.jeton, annulation, kDelaiRequeteMs);
            if (e.interrompue) return annule();
            if (e.statut == 200 && texte(e.corps, "etat") == QLatin1String("complet")) return fait();
        }
        if (r.statut == 200) return fait();
        if (annulation.load()) return annule();
        if (r.statut == 409 && texte(r.corps, "erreur") == QLatin1String("morceaux_manquants") && !manquantsTraites) {
            manquantsTraites = true;
            // Taking the indexes out of the set makes the loop above send them again; the progress
            // then starts lower, since the sum is recomputed.
            for (qint64 i : entiers(r.corps, "manquants")) recus.remove(i);
            continue;
        }
        return interpreterEchec(r, contexte);
    }
}

// Puts into words what remains on the server after a cancel. When the upload turns out to be
// complete it returns a success marked `annulationTardive`, so the client announces an end rather
// than a cancel.
ResultatEnvoi rapportAnnulation(const EnvoiArdelune&, Session& session, const Rappels& rappels, Avancement& avancement) {
    const QString suffixe = QStringLiteral("Le numéro ci-dessous suffit à en demander la suppression sans attendre.");
    // One value serves both the resume and the number: where the server may still hold something,
    // each is useful, and otherwise neither is.
    const auto annulation = [](const QString& m, bool drapeaux) { return ResultatEnvoi{2, m, drapeaux, drapeaux, false}; };
    if (avancement.jeton.isEmpty())
        return annulation(avancement.ouvertureEnvoyee
                              ? QStringLiteral("Envoi annulé avant la réponse du serveur. Aucune partie du fichier n'est partie.")
                              : QStringLiteral("Envoi annulé. Rien n'est parti."),
                          false);
    if (rappels.etape) rappels.etape(QStringLiteral("Vérification de ce que le serveur a reçu"));
    // The run's own flag is already raised and would stop this request before it left; this one
    // stays down. The client's destruction can still end it through the session.
    const std::atomic<bool> jamais{false};
    const Reponse r = etat(session, avancement.jeton, jamais, kDelaiEtatAnnulationMs);
    const QString etatServeur = texte(r.corps, "etat");
    // An upload unknown to the server, or in a state other than complete or in progress, leaves
    // nothing to resume.
    if (r.statut == 404 || (r.statut == 200 && etatServeur != QLatin1String("complet") &&
                            etatServeur != QLatin1String("en_cours")))
        return annulation(QStringLiteral("Envoi annulé. Le serveur ne garde rien de cet envoi."), false);
    if (r.statut == 200 && etatServeur == QLatin1String("complet")) {
        ResultatEnvoi f = fait();
        f.annulationTardive = true;
        return f;
    }
    if (r.statut == 200) {
        const qint64 taille = entier(r.corps, "taille");
        const qint64 tailleMorceau = entier(r.corps, "taille_morceau");
        const qint64 nombre = entier(r.corps, "nombre_morceaux");
        const QList<qint64> liste = entiers(r.corps, "recus");
        qint64 recus = 0;
        // With 10 bytes in chunks of 4, chunks 0 and 2 received give 4 + 2 = 6 bytes. A missing
        // chunk size leaves the sum at 0.
        if (tailleMorceau > 0)
            for (qint64 i : liste)
                if (i >= 0 && i < nombre) recus += longueurMorceau(taille, i, tailleMorceau);
        // Fewer chunks than announced means a partial file. Past this test the whole file is
        // there, and what matters is whether the finalisation had been requested.
        if (nombre < 1 || liste.size() < nombre) {
            if (liste.isEmpty())
                return annulation(QStringLiteral("Envoi annulé. Aucune partie du fichier n'est partie, mais la description "
                                                 "de l'envoi est sur le serveur jusqu'à la purge des envois inachevés. %1")
                                      .arg(suffixe),
                                  true);
            return annulation(QStringLiteral("Envoi annulé. %1 sur %2 du fichier étaient déjà sur le serveur%3; ils y "
                                             "restent, avec la description de l'envoi, jusqu'à la purge des envois "
                                             "inachevés. %4")
                                  .arg(formaterTaille(recus), formaterTaille(taille), kNbsp, suffixe),
                              true);
        }
        if (avancement.finalisationEnvoyee)
            return annulation(QStringLiteral("L'annulation est arrivée pendant la finalisation%1: le fichier entier est "
                                             "sur le serveur, qui peut l'avoir conservé. %2")
                                  .arg(kNbsp, suffixe),
                              true);
        return annulation(QStringLiteral("L'annulation est arrivée après le dernier morceau%1: le fichier entier est sur "
                                         "le serveur. Il y reste, inachevé, jusqu'à la purge des envois inachevés. %2")
                              .arg(kNbsp, suffixe),
                          true);
    }
    // No usable answer, whether from a network failure, a timeout or an error status. The upload
    // may still exist, so the resume and the number are both kept.
    return annulation(QStringLiteral("Envoi annulé. Le serveur n'a pas pu dire ce qu'il a reçu%1: ce qui était déjà "
                                     "parti y reste jusqu'à la purge des envois inachevés. %2")
                          .arg(kNbsp, suffixe),
                      true);
}

}  // namespace retour
}  // namespace vantorel
