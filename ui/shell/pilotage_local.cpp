/*
 * Answers the requests of an outside client that drives the window, through a control server that
 * is started or stopped to match a preference. Each request enters traiter, which turns away
 * listed writes in read-only mode, offers the command to the tool dispatcher, then tries the
 * French commands. Handlers answer through a callback, often later: reads and writes of develop
 * settings go through the catalogue's writer when there is one, and run in place otherwise.
 * Settings writes refresh the grid rows in small batches before they answer. Each pass that wrote
 * something goes on a bounded stack with its texts before and after, and undo_last takes the
 * newest one off and restores the photos that still hold what the pass wrote.
 */
#include "ui/shell/pilotage_local.h"
#include "ui/shell/pilotage_local_arguments.h"

#include "automation/develop_vocabulary.h"
#include "automation/preset_resolution.h"
#include "export/recipes_export.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/develop_view.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/widgets/theme.h"
#include "auto/vues/panneau_auto.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPixmap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace vantorel {

namespace {

using controle::Requete;

// %1 takes the command's name as the client sent it. Both traiter and capture answer with this
// text.
const QString kLectureSeule = QStringLiteral(
    "Lecture seule : « %1 » modifie le catalogue ou écrit un fichier. Décochez « Lecture seule » dans "
    "Réglages › Pilotage pour l'autoriser.");
using namespace pilotage_arguments;

// An element as text, as a variant writes it.
QString enTexte(const QJsonValue& v) {
    // JSON numbers are doubles, so a whole value is printed through an integer: 42.0 gives "42".
    // The bound is 2^53, below which a double holds every whole number exactly and the cast to
    // qint64 cannot overflow.
    if (v.isDouble()) {
        const double x = v.toDouble();
        if (std::floor(x) == x && std::fabs(x) < 9.007199254740992e15) return QString::number(qint64(x));
    }
    // Fractions, large numbers, strings and booleans take the variant's own text. Lists and
    // objects have no such text and come out empty.
    return v.toVariant().toString();
}

// The gate of traiterOutil: a name missing here never reaches its branch there, and falls through
// to the French commands. A new tool therefore needs both an entry in this list and a branch.
const QStringList& nomsOutils() {
    static const QStringList noms = {
        QStringLiteral("get_status"),    QStringLiteral("list_photos"),   QStringLiteral("get_selection"),
        QStringLiteral("set_selection"), QStringLiteral("get_settings"),  QStringLiteral("set_settings"),
        QStringLiteral("settings_keys"), QStringLiteral("list_presets"),  QStringLiteral("apply_preset"),
        QStringLiteral("list_profiles"), QStringLiteral("apply_profile"), QStringLiteral("run_auto"),
        QStringLiteral("render_preview"), QStringLiteral("export"),       QStringLiteral("export_status"),
        QStringLiteral("export_cancel"), QStringLiteral("undo_last")};
    return noms;
}

// The answer for a name that nomsOutils lists but traiterOutil has no branch for.
QString indisponible(const QString& commande) {
    return QStringLiteral("« %1 » n'est pas encore disponible dans cette version.").arg(commande);
}

// The labels of the flat keys in the history summary.
QString libelleCle(const QString& cle) {
    // One row per flat settings key. The context goes with the text because the translation is
    // looked up by the pair, and two of the labels belong to the film module's context rather than
    // the develop view's.
    struct Libelle {
        const char* cle;
        const char* contexte;
        const char* texte;
    };
    // The macro only marks the literal for the translation tools and leaves it as it is; the
    // translation itself happens at each lookup below, so the static table does not freeze a
    // language.
    static const Libelle kLibelles[] = {
        {"exposure", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Exposition")},
        {"contrast", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Contraste")},
        {"highlights", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Hautes lumières")},
        {"shadows", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Ombres")},
        {"whites", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Blancs")},
        {"blacks", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Noirs")},
        {"temperature", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Température")},
        {"tint", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Teinte")},
        {"texture", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Texture")},
        {"clarity", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Clarté")},
        {"dehaze", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Corr. du voile")},
        {"vibrance", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Vibrance")},
        {"saturation", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Saturation")},
        {"vignette", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Vignettage")},
        {"grain", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grain")},
        {"grain_size", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Taille du grain")},
        {"film_strength", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Simulation de film")},
        {"halation", "vantorel::ModuleFilmLook", QT_TRANSLATE_NOOP("vantorel::ModuleFilmLook", "Halation")},
        {"diffusion", "vantorel::ModuleFilmLook", QT_TRANSLATE_NOOP("vantorel::ModuleFilmLook", "Diffusion")},
        {"black_and_white", "vantorel::DevelopView", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Noir et blanc")},
    };
    for (const Libelle& l : kLibelles)
        if (cle == QLatin1String(l.cle)) return QCoreApplication::translate(l.contexte, l.texte);
    // A key without a label is shown under its own name, so a new key still appears in the
    // summary.
    return cle;
}

// The history summary of a settings write.
QString resumeReglages(const QJsonObject& reglages, const QJsonObject& nouveaux, bool relatif) {
    // Walks the requested keys, not the resulting settings, so the summary names what the client
    // asked to change. QJsonObject iterates in key order, which makes the text independent of the
    // order in the request.
    QStringList parts;
    for (auto it = reglages.begin(); it != reglages.end(); ++it) {
        const controle::CleReglage* cle = controle::trouverCle(it.key());
        // A key the vocabulary does not know is left out. If that empties the summary, setSettings
        // puts a label with the client's name in its place.
        if (cle == nullptr) continue;
        // A switch has no number: on shows its label, off shows "Couleur". That wording suits
        // black_and_white, so another boolean key would need its own text for the off state.
        if (cle->booleen) {
            parts << (nouveaux.value(it.key()).toBool() ? libelleCle(it.key())
                                                        : QCoreApplication::translate("vantorel::DevelopView", "Couleur"));
            continue;
        }
        // A relative write shows the step asked for, an absolute one the value the photo ends up
        // with. With contrast at 10 and a relative 5, the summary reads "+5", not "+15".
        const double x = relatif ? it.value().toDouble() : nouveaux.value(it.key()).toDouble();
        // Exposure keeps two decimals. The others show none when the value is whole to within
        // 1e-9, otherwise one: 12 gives "12" and 12.5 gives "12.5" (with the locale's separator).
        int decimales = 2;
        if (it.key() != QLatin1String("exposure")) decimales = std::fabs(x - std::round(x)) <= 1e-9 ? 0 : 1;
        QString nombre = QLocale().toString(x, 'f', decimales);
        // The plus sign marks a step, or a value on a scale that also goes below zero. An absolute
        // value on a scale starting at 0 stays bare, and negative numbers already carry their
        // sign.
        if (x > 0 && (relatif || cle->min < 0)) nombre.prepend(QLatin1Char('+'));
        parts << libelleCle(it.key()) + QLatin1Char(' ') + nombre;
    }
    return parts.join(QStringLiteral(", "));
}

// Reduces the camera profile held in a settings text to a few descriptive fields, so that answers
// need not carry the profile itself. JSON null when the catalogue finds no profile in the text.
QJsonValue resumeProfil(const std::string& texte) {
    const std::optional<Catalog::ResumeProfilBoitier> r = Catalog::resumerProfilBoitier(texte);
    if (!r) return QJsonValue(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("model"), QString::fromStdString(r->model)},
                       {QStringLiteral("origin"), QString::fromStdString(r->origine)},
                       {QStringLiteral("version"), r->version},
                       {QStringLiteral("fingerprint"), QString::fromStdString(r->fingerprint)},
                       {QStringLiteral("bytes"), qint64(r->bytes)}};
}

// The real path of an open folder.
QString cheminOuvert(int fd) {
    // readlink writes no terminating zero, so the byte array is built from the returned length. A
    // failure gives an empty path, which ecrireSansRemplacer treats as a refusal.
    char tampon[4096];
    const QByteArray lien = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(lien.constData(), tampon, sizeof tampon - 1);
    if (n <= 0) return {};
    return QFile::decodeName(QByteArray(tampon, n));
}

}  // namespace

// The name shown in the status bar and kept with each pass. A missing or blank one becomes "un
// assistant", so messages never have a hole where the name goes.
QString nomClient(const Requete& requete) {
    const QString client = requete.client.trimmed();
    return client.isEmpty() ? QStringLiteral("un assistant") : client;
}

// For a single photo: asks the catalogue about its history, and counts it as not edited when there
// is no catalogue. Lists use idsEdites with the other overload instead, which costs one query for
// the whole page rather than one per photo.
QJsonObject resumePhoto(const PhotoRecord& photo, Catalog* catalogue) {
    return resumePhoto(photo, catalogue != nullptr && catalogue->aHistoriqueDeveloppement(photo.id));
}

// Gives the subset of the ids whose photos count as edited, through one listing restricted to
// those ids. Callers then test membership for each photo.
std::set<std::int64_t> idsEdites(Catalog& catalogue, const std::vector<std::int64_t>& ids) {
    std::set<std::int64_t> edites;
    // Nothing to ask about, so no query is made.
    if (ids.empty()) return edites;
    PhotoFilter filtre;
    filtre.restrictToIds = true;
    filtre.photoIds = ids;
    filtre.edited = 1;
    for (const PhotoRecord& r : catalogue.listPhotos(filtre)) edites.insert(r.id);
    return edites;
}

// The flag's sign decides the word: above zero is picked, below zero rejected, zero unflagged. The
// caller supplies the edited state, so this overload reads nothing from the catalogue.
QJsonObject resumePhoto(const PhotoRecord& photo, bool edite) {
    QString drapeau = QStringLiteral("unflagged");
    if (photo.flag > 0) drapeau = QStringLiteral("picked");
    if (photo.flag < 0) drapeau = QStringLiteral("rejected");
    return QJsonObject{
        {QStringLiteral("id"), qint64(photo.id)},
        {QStringLiteral("name"), QString::fromStdString(photo.file_name.str())},
        {QStringLiteral("path"), QString::fromStdString(photo.file_path.str())},
        {QStringLiteral("rating"), photo.rating},
        {QStringLiteral("flag"), drapeau},
        {QStringLiteral("color_label"), QString::fromStdString(photo.color_label.str())},
        {QStringLiteral("captured_at"), QString::fromStdString(photo.captured_at.str())},
        {QStringLiteral("camera"), QString::fromStdString(photo.camera_model.str())},
        {QStringLiteral("edited"), edite},
    };
}

namespace pilotage {

// Two spellings of one file, for example through a symbolic link or with "..", give the same key
// because the canonical path resolves them. It exists only for a file on disk; a missing file or a
// folder falls back to the cleaned absolute path, compared as plain text.
QString cleChemin(const QString& chemin) {
    const QFileInfo info(chemin);
    const QString canonique = info.canonicalFilePath();
    if (!canonique.isEmpty() && QFileInfo(canonique).isFile()) return canonique;
    return QDir::cleanPath(info.absoluteFilePath());
}

// Creates a file and never overwrites one. The bytes go to a temporary name in the target folder
// and take the final name in one step, so a reader never sees a half-written file under it. On
// failure it returns false with the reason in erreur, and existe is true only when the final name
// was already taken. A null racines means that no list of allowed folders applies.
bool ecrireSansRemplacer(const QString& chemin, const QByteArray& octets, QString* erreur, bool* existe,
                         const QStringList* racines) {
    *existe = false;
    const QFileInfo info(controle::detail::formeCanonique(chemin));
    const QString nom = info.fileName();
    // The name is later used alone, relative to the opened folder, so it has to name an entry of
    // that folder: nothing, "." and ".." do not.
    if (nom.isEmpty() || nom == QLatin1String(".") || nom == QLatin1String("..")) {
        *erreur = QStringLiteral("nom de fichier vide");
        return false;
    }
    // Everything after this goes through the descriptor (openat, renameat2, linkat, unlinkat), so
    // it all happens in the folder checked below, even if the path comes to lead elsewhere
    // meanwhile.
    const int dossier = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier < 0) {
        *erreur = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The folder opened is the one the rule judged: a link swapped in after
    // the check shows here as another real path.
    const QString reel = cheminOuvert(dossier);
    // Without racines the folder rule is skipped, but a folder whose real path cannot be read is
    // still refused.
    if (reel.isEmpty() || (racines != nullptr && !controle::cheminDans(reel + QLatin1Char('/') + nom, *racines))) {
        ::close(dossier);
        *erreur = QStringLiteral("dossier changé pendant l'écriture");
        return false;
    }
    const QByteArray cible = QFile::encodeName(nom);
    QByteArray temporaire;
    int fd = -1;
    // O_EXCL makes the creation fail if the name is in use, and only that failure draws a new
    // random name, at most eight times. Others, such as a folder without write permission, would
    // fail again and end the loop at once. For "a.png" the name has the form ".a.png.<hex>.part".
    for (int essai = 0; essai < 8 && fd < 0; ++essai) {
        temporaire = "." + cible + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".part";
        fd = ::openat(dossier, temporaire.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    // errno is turned into text before close, which could change it.
    if (fd < 0) {
        *erreur = QString::fromLocal8Bit(std::strerror(errno));
        ::close(dossier);
        return false;
    }
    bool ok = true;
    // write may take only part of the data: with 10000 bytes and a first call that takes 4096, the
    // next one starts at offset 4096. An interrupted call is repeated, and any other result that
    // makes no progress ends the loop as a failure. Empty data skips the loop and leaves an empty
    // file.
    for (qsizetype fait = 0; ok && fait < octets.size();) {
        const ssize_t n = ::write(fd, octets.constData() + fait, size_t(octets.size() - fait));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else fait += n;
    }
    // The call stands before the test of ok so that the descriptor is closed even after a failed
    // write. Its result counts too, because some file systems report a write error only on close.
    ok = ::close(fd) == 0 && ok;
    int code = 0;
    if (ok) {
        // RENAME_NOREPLACE makes the kernel refuse with EEXIST when the final name is taken. A
        // separate test beforehand would leave a gap in which another program could create the
        // file.
        if (::renameat2(dossier, temporaire.constData(), dossier, cible.constData(), RENAME_NOREPLACE) != 0) {
            code = errno;
            if (code == EINVAL || code == ENOSYS) {
                // A file system without the flag: a hard link never replaces either.
                code = ::linkat(dossier, temporaire.constData(), dossier, cible.constData(), 0) == 0 ? 0 : errno;
            }
            // After the hard link route both names lead to the file, and the unlinkat below
            // removes the temporary one. After a failure that same call clears away the unfinished
            // file.
            ok = code == 0;
        }
    } else {
        code = errno;
    }
    ::unlinkat(dossier, temporaire.constData(), 0);  // nothing left once renamed
    ::close(dossier);
    // EEXIST is told apart from the other errors so that a caller can say the file already exists
    // instead of giving a general failure.
    if (!ok) {
        *existe = code == EEXIST;
        *erreur = QString::fromLocal8Bit(std::strerror(code));
    }
    return ok;
}

}  // namespace pilotage

// ---- the handler

PilotageLocal::PilotageLocal(MainWindow* fenetre)
    : QObject(fenetre), fenetre_(fenetre), travaux_(std::make_unique<taches::GroupeTaches>(this, taches::Pool::Exports)) {
    // The server is only built here, with traiter as its single entry point; appliquerPreference
    // starts it.
    serveur_ = new controle::ServeurControle(
        [this](const Requete& r, controle::ServeurControle::Reponse rep) { traiter(r, std::move(rep)); }, this);
}

// The order matters. The server stops first so that no new request comes in, then the exports are
// cancelled and lose their callbacks, and last the task group is cancelled and waited for, while
// the members its jobs may use still exist.
PilotageLocal::~PilotageLocal() {
    serveur_->arreter();
    // Every export stops at its next poll; nothing is answered any more.
    for (const std::shared_ptr<TacheExport>& t : tachesExport_) {
        // Dropping the callbacks also releases what they captured, so a job that ends during the
        // wait has nobody left to answer.
        t->annulation.cancel();
        t->repondre = nullptr;
        t->attentes.clear();
    }
    travaux_->annuler();
    travaux_->attendre();
}

// A borrowed pointer, null when no catalogue is open, meant for use within the current call. Work
// that is queued for later takes a copy of the shared pointer instead, so that the catalogue
// outlives a switch to another one.
Catalog* PilotageLocal::catalogue() const { return prive(*fenetre_).catalog.get(); }

// Brings the server in line with the preference and can be called repeatedly: when both already
// agree it does nothing and keeps the last start error. A failed start leaves its reason in
// erreurDemarrage_ as well as on standard error.
void PilotageLocal::appliquerPreference() {
    const bool autorise = controle::pilotageAutorise();
    if (autorise == serveur_->actif()) return;
    erreurDemarrage_.clear();
    if (!autorise) {
        serveur_->arreter();
        return;
    }
    if (!serveur_->demarrer(&erreurDemarrage_))
        std::fprintf(stderr, "pilotage local : %s\n", erreurDemarrage_.toLocal8Bit().constData());
}

// The folders a path may lie in without confirmation: the support folder, the one that holds the
// catalogue file, and each folder the catalogue lists. Without a catalogue the support folder
// stands alone. The list is rebuilt at each call, so it follows imports and a change of catalogue.
QStringList PilotageLocal::racinesAutorisees() const {
    QStringList racines{controle::dossierSupport()};
    Catalog* c = catalogue();
    if (c == nullptr) return racines;
    racines << QFileInfo(QString::fromStdString(c->catalogPath())).absolutePath();
    for (const Catalog::FolderCount& dossier : c->listFolders()) racines << QString::fromStdString(dossier.dir_path);
    return racines;
}

bool PilotageLocal::cheminPermis(const QString& chemin, const Requete& requete, QString* erreur,
                                 bool ecriture) const {
    // Tested before the confirmation, so "confirmer" does not make a relative path acceptable: it
    // would depend on the program's working directory, which the client does not know.
    if (chemin.isEmpty() || QDir::isRelativePath(chemin)) {
        *erreur = QStringLiteral("Chemin absolu attendu : « %1 ».").arg(chemin);
        return false;
    }
    // A client told it cannot write does not lift the rule for a write.
    if (requete.confirmer && !(ecriture && controle::lectureSeule())) return true;
    // Reached without a confirmation, or with one that does not count because this is a write in
    // read-only mode. Such a write can then still pass if its path lies in one of the catalogue's
    // folders.
    if (controle::cheminDans(chemin, racinesAutorisees())) return true;
    *erreur = QStringLiteral(
                  "Chemin hors des dossiers du catalogue : %1. Renvoyez la requête avec « confirmer » : true pour "
                  "l'autoriser.")
                  .arg(chemin);
    return false;
}

// The commands that traiter refuses in read-only mode, in both vocabularies. A new command that
// changes the catalogue or writes a file belongs here, since the handlers shown rely on that
// refusal. capture_ecran is absent because it applies the mode itself and may still write to its
// captures folder.
bool PilotageLocal::estEcriture(const QString& commande) {
    static const QStringList ecritures = {
        QStringLiteral("executer"),     QStringLiteral("appliquer_preset"), QStringLiteral("appliquer_reglages"),
        QStringLiteral("exporter"),     QStringLiteral("set_settings"),     QStringLiteral("apply_preset"),
        QStringLiteral("apply_profile"), QStringLiteral("run_auto"),        QStringLiteral("export"),
        QStringLiteral("undo_last")};
    return ecritures.contains(commande);
}

// Entry point of every request. The read-only test comes before both dispatchers, so it covers the
// tools and the French commands alike.
void PilotageLocal::traiter(const Requete& requete, Reponse reponse) {
    const QString& c = requete.commande;
    if (estEcriture(c) && controle::lectureSeule()) {
        reponse(false, kLectureSeule.arg(c));
        return;
    }
    // The callback goes by reference here: traiterOutil moves it out only for a name it knows, so
    // after false it is still whole for the branches below.
    if (traiterOutil(requete, reponse)) return;
    if (c == QLatin1String("etat")) {
        etat(std::move(reponse));
    } else if (c == QLatin1String("executer")) {
        executer(requete, std::move(reponse));
    } else if (c == QLatin1String("exporter")) {
        exporterPhoto(requete, std::move(reponse));
    } else if (c == QLatin1String("ouvrir_photo")) {
        ouvrirPhoto(requete, std::move(reponse));
    } else if (c == QLatin1String("capture_ecran")) {
        capture(requete, std::move(reponse));
    } else if (c == QLatin1String("lister_commandes")) {
        listerCommandes(std::move(reponse));
    } else if (c == QLatin1String("appliquer_preset")) {
        appliquerPreset(requete, std::move(reponse));
    } else if (c == QLatin1String("appliquer_reglages")) {
        appliquerReglages(requete, std::move(reponse));
    } else {
        reponse(false, QStringLiteral("Commande inconnue : « %1 ». Connues : lister_commandes, executer, ouvrir_photo, "
                                      "appliquer_preset, appliquer_reglages, exporter, etat, capture_ecran, et les "
                                      "outils MCP (get_status, list_photos...).")
                           .arg(c));
    }
}

// Returns true once the command is one of the tools, whether it succeeded or not; the answer
// itself goes through the callback. False means that nothing was touched and the caller goes on.
bool PilotageLocal::traiterOutil(const Requete& requete, Reponse& reponse) {
    const QString& c = requete.commande;
    // This test has to stay before the move on the next line, or a French command would arrive at
    // its handler with an empty callback.
    if (!nomsOutils().contains(c)) return false;
    Reponse rep = std::move(reponse);
    if (c == QLatin1String("get_status")) {
        getStatus(std::move(rep));
    } else if (c == QLatin1String("list_photos")) {
        listPhotos(requete, std::move(rep));
    } else if (c == QLatin1String("get_selection")) {
        getSelection(std::move(rep));
    } else if (c == QLatin1String("set_selection")) {
        setSelection(requete, std::move(rep));
    } else if (c == QLatin1String("get_settings")) {
        getSettings(requete, std::move(rep));
    } else if (c == QLatin1String("set_settings")) {
        setSettings(requete, std::move(rep));
    } else if (c == QLatin1String("settings_keys")) {
        rep(true, controle::clesEnJson());
    } else if (c == QLatin1String("undo_last")) {
        undoLast(requete, std::move(rep));
    } else if (c == QLatin1String("export")) {
        exportPhotos(requete, std::move(rep));
    } else if (c == QLatin1String("export_status")) {
        exportStatus(requete, std::move(rep));
    } else if (c == QLatin1String("export_cancel")) {
        exportCancel(requete, std::move(rep));
    } else if (c == QLatin1String("render_preview")) {
        renderPreview(requete, std::move(rep));
    } else if (c == QLatin1String("run_auto")) {
        runAuto(requete, std::move(rep));
    } else if (c == QLatin1String("list_presets")) {
        listPresets(std::move(rep));
    } else if (c == QLatin1String("apply_preset")) {
        applyPreset(requete, std::move(rep));
    } else if (c == QLatin1String("list_profiles")) {
        listProfiles(std::move(rep));
    } else if (c == QLatin1String("apply_profile")) {
        applyProfile(requete, std::move(rep));
    } else {
        rep(false, indisponible(c));
    }
    return true;
}

// ---- targets and services

QList<qint64> PilotageLocal::cibles(const QJsonObject& arguments, QString* erreur) const {
    // Turns the "photo_ids" argument into the photos a tool acts on. An empty result means failure
    // and comes with a text in erreur, so callers test only the list.
    Catalog* c = catalogue();
    if (c == nullptr) {
        *erreur = kAucunCatalogue;
        return {};
    }
    QList<qint64> ids;
    const QJsonValue valeur = arguments.value(QLatin1String("photo_ids"));
    if (valeur.isArray()) {
        const QJsonArray elements = valeur.toArray();
        std::vector<std::int64_t> demandes;
        demandes.reserve(size_t(elements.size()));
        // An element that cannot be read as an integer becomes -1, which the loop below refuses.
        // It keeps its place, so demandes and elements stay aligned by index.
        for (const QJsonValue& e : elements) demandes.push_back(entierArg(e, -1));
        // One query for every id; then the elements in order.
        std::set<std::int64_t> connus;
        for (const PhotoRecord& p : c->photosByIds(demandes)) connus.insert(p.id);
        for (qsizetype i = 0; i < elements.size(); ++i) {
            const std::int64_t id = demandes[size_t(i)];
            // One unknown id refuses the whole request, so a tool never acts on part of a list.
            // The message quotes the element as sent, not the -1 it may have become.
            if (id < 0 || !connus.count(id)) {
                *erreur = QStringLiteral("Photo inconnue au catalogue : %1 (voir list_photos).").arg(enTexte(elements[i]));
                return {};
            }
            // Repeats are dropped at their first place: [7, 3, 7] gives 7, 3.
            if (!ids.contains(id)) ids << id;
        }
    } else if (valeur.isUndefined() || valeur.isNull()) {
        // An absent or null argument means the grid's current selection.
        ids = fenetre_->espaceBibliotheque().selectedIds();
    } else {
        *erreur = QStringLiteral("« photo_ids » doit être une liste d'identifiants.");
        return {};
    }
    // Also reached by an explicit empty list, which therefore means no target and does not fall
    // back to the selection.
    if (ids.isEmpty()) *erreur = QStringLiteral("Aucune photo visée : passez « photo_ids » ou appelez set_selection.");
    return ids;
}

// Shows in the window's status bar which client acted and what it did, so that the user can see
// changes made from outside.
void PilotageLocal::annoncer(const QString& client, const QString& message) {
    fenetre_->zoneEtat().updateStatus(tr("Piloté par %1%2: %3").arg(client, theme::kNbsp, message), MainWindow::Ordinaire);
}

// Newest last, which is the end undoLast takes from. Beyond kPassagesMax the oldest passes are
// dropped and can no longer be undone from here.
void PilotageLocal::empiler(PassageAnnulable passage) {
    passages_.append(std::move(passage));
    while (passages_.size() > kPassagesMax) passages_.removeFirst();
}

// Writes a new settings text for each photo, then records the pass for undo, refreshes the rows
// and calls fin with the number of photos written. The photo on display goes through the develop
// view and the rest in one batch on the writer. Photos that fail are left out of the count without
// stopping the others, so fin may receive less than was asked for, down to 0.
void PilotageLocal::ecrireReglages(QList<std::pair<qint64, std::string>> ecritures, const QString& libelle,
                                   const QString& client, std::function<void(int)> fin) {
    MainWindow::Private& p = prive(*fenetre_);
    // A copy of the shared pointer, which the queued work captures: the catalogue stays alive
    // until the work has run, even if the window opens another.
    const std::shared_ptr<Catalog> cat = p.catalog;
    if (!cat) {
        fin(0);
        return;
    }
    // The photo the develop view shows goes through the view, which stores
    // it through the catalogue's writer.
    struct EcritureVue {
        // What undo needs about the displayed photo: the text stored before the write, and the one
        // the view held after it.
        qint64 id = -1;
        std::string avant;
        std::string attendu;
    };
    struct Etat {
        // Filled by the work and read by the finishing step. It is shared because the two lambdas
        // are handed over separately and outlive this call.
        std::vector<Catalog::DevelopHistoryWrite> lot;
        std::unordered_map<std::int64_t, std::string> apres;  // the others, as read back once written
    };
    std::optional<EcritureVue> vue;
    std::vector<std::int64_t> autres;
    DevelopView* dv = p.developView;
    const std::optional<qint64> idVue = dv != nullptr ? dv->idPhotoAffichee() : std::nullopt;
    QList<std::pair<qint64, std::string>> pourLot;
    for (auto& [id, texte] : ecritures) {
        // idVue is unset when there is no develop view or no photo in it; every write then goes to
        // the batch.
        if (idVue && id == *idVue && !vue) {
            const std::optional<PhotoRecord> photo = cat->photoById(id);
            engine::DevelopParams params;
            // A photo gone from the catalogue, or a text that does not parse, is skipped and not
            // counted.
            if (!photo || !engine::fromJson(texte, &params, nullptr)) continue;
            EcritureVue e{id, photo->develop_params.str(), {}};
            // Refused by the catalogue: not written.
            if (!dv->appliquerReglages(params, libelle)) continue;
            // Taken from the view's session and not from the requested text, since the finishing
            // step compares it with what the catalogue has stored.
            e.attendu = engine::toJson(dv->session().params());
            vue = std::move(e);
        } else {
            // The text is moved out, so ecritures keeps only usable ids after this loop. The
            // finishing step captures it for its order and reads nothing else.
            pourLot.append({id, std::move(texte)});
        }
    }
    auto etat = std::make_shared<Etat>();
    auto travail = [cat, etat, pourLot, libelle = libelle.toStdString()]() -> std::string {
        std::vector<std::int64_t> ids;
        for (const auto& e : pourLot) ids.push_back(e.first);
        std::unordered_map<std::int64_t, std::string> avant;
        // The texts are read inside the queued work, after the writes ahead of it, and not when
        // the request came in. Each one serves twice: as the expected text of the batch write and
        // as the state to restore.
        for (const PhotoRecord& r : cat->photosByIds(ids)) avant.emplace(r.id, r.develop_params.str());
        for (const auto& [id, texte] : pourLot) {
            const auto it = avant.find(id);
            // A photo missing from the read has no expected text and is left out of the batch.
            if (it != avant.end()) etat->lot.push_back(Catalog::DevelopHistoryWrite{id, texte, it->second});
        }
        const std::vector<Catalog::DevelopWriteOutcome> issues = cat->setDevelopParamsWithHistoryBatch(etat->lot, libelle);
        std::vector<std::int64_t> ecrites;
        // Outcomes come in the order of the batch, so index i names the same photo in both. Only
        // those reported as written go on to the undo entry.
        for (size_t i = 0; i < issues.size(); ++i)
            if (issues[i] == Catalog::DevelopWriteOutcome::Written) ecrites.push_back(etat->lot[i].photoId);
        // Read again so that the undo entry holds the text as the catalogue now has it, which is
        // what undoLast compares with later.
        std::unordered_map<std::int64_t, std::string> relus;
        for (const PhotoRecord& r : cat->photosByIds(ecrites)) relus.emplace(r.id, r.develop_params.str());
        // A photo gone before the read back keeps the text written.
        for (size_t i = 0; i < issues.size(); ++i) {
            if (issues[i] != Catalog::DevelopWriteOutcome::Written) continue;
            const auto it = relus.find(etat->lot[i].photoId);
            etat->apres[etat->lot[i].photoId] = it != relus.end() ? it->second : etat->lot[i].json;
        }
        return {};
    };
    auto terminer = [this, cat, etat, vue, ordre = ecritures, libelle, client, fin = std::move(fin)](const QString&) {
        // Pointers into etat->lot, which the work has finished filling, so they remain valid
        // through this step.
        std::unordered_map<std::int64_t, const Catalog::DevelopHistoryWrite*> lot;
        for (const Catalog::DevelopHistoryWrite& w : etat->lot) lot.emplace(w.photoId, &w);
        QList<EcriturePhoto> entrees;
        bool vueFaite = false;
        for (const auto& e : ordre) {
            if (vue && e.first == vue->id) {
                // The displayed photo yields one entry even if the request lists it twice.
                if (vueFaite) continue;
                vueFaite = true;
                const std::optional<PhotoRecord> relu = cat->photoById(vue->id);
                // A photo deleted meanwhile counts with the view's text. If it exists but the
                // catalogue holds another text, it gets no undo entry and is not counted, because
                // what is stored is not what this pass wrote.
                const std::string apres = relu ? relu->develop_params.str() : vue->attendu;
                if (apres == vue->attendu) entrees.append(EcriturePhoto{vue->id, vue->avant, apres});
                continue;
            }
            const auto it = etat->apres.find(e.first);
            if (it == etat->apres.end()) continue;
            entrees.append(EcriturePhoto{e.first, lot.at(e.first)->expectedJson, it->second});
            // Removed once used, so an id that comes twice in the list gives one entry. The
            // entries follow the order of the request.
            etat->apres.erase(it);
        }
        // A pass that wrote nothing is not stacked, so it does not use up an undo step. The
        // catalogue's path goes with it because ids mean something only within their own
        // catalogue.
        if (!entrees.isEmpty())
            empiler(PassageAnnulable{libelle, client, false, entrees, QString::fromStdString(cat->catalogPath()), {}});
        QList<qint64> lignes;
        for (const EcriturePhoto& e : entrees) lignes << e.photo;
        const int ecrites = int(entrees.size());
        // fin runs after the last row is refreshed, so the client's answer comes once the grid
        // shows the new state.
        rafraichirLignes(std::move(lignes), [fin, ecrites] { fin(ecrites); });
    };
    if (p.ecrivain) {
        // The text that the work returns reaches the finishing step as its argument, which it
        // ignores: the count already tells what was written.
        p.ecrivain->ecrire(std::move(travail), this, std::move(terminer));
    } else {
        // Without a writer the same two steps run here, one after the other, and block the
        // interface until they are done.
        travail();
        terminer(QString());
    }
}

// Refreshes the grid rows of the photos, then calls puis once. Without a model there is nothing to
// redraw and puis runs straight away.
void PilotageLocal::rafraichirLignes(QList<qint64> photos, std::function<void()> puis) {
    // A few rows a turn of the event loop: a read of each, and a repaint.
    constexpr int kParTour = 20;
    if (LibraryModel* modele = fenetre_->modele()) {
        // Twenty photos a turn: 45 take three turns of 20, 20 and 5. A photo that the grid does
        // not show has no row and is skipped, but still counts toward the twenty.
        for (int i = 0; i < kParTour && !photos.isEmpty(); ++i) {
            const int ligne = modele->rowForId(photos.takeFirst());
            if (ligne >= 0) modele->refreshRow(ligne);
        }
        if (!photos.isEmpty()) {
            // The zero timer lets pending events through before the next batch. With this object
            // as its context the call is dropped if the object is destroyed first, and puis then
            // never runs. The lambda is mutable so that it can move its captures on.
            QTimer::singleShot(0, this, [this, photos = std::move(photos), puis = std::move(puis)]() mutable {
                rafraichirLignes(std::move(photos), std::move(puis));
            });
            return;
        }
        fenetre_->espaceBibliotheque().updateGridToolbarSelection();
    }
    puis();
}

// ---- read tools

void PilotageLocal::getStatus(Reponse reponse) {
    // One picture of the program's state for the client. It answers even without a catalogue, a
    // develop view or an automatic panel, with null, false or empty values in their place.
    MainWindow::Private& p = prive(*fenetre_);
    QJsonObject o;
    o.insert(QStringLiteral("running"), true);
    o.insert(QStringLiteral("app"), QStringLiteral("Ardelune Studio"));
    o.insert(QStringLiteral("version"), QString::fromLatin1(kVersionPilotage));
    o.insert(QStringLiteral("read_only"), controle::lectureSeule());
    if (Catalog* c = catalogue()) {
        o.insert(QStringLiteral("catalog"),
                 QJsonObject{{QStringLiteral("path"), QString::fromStdString(c->catalogPath())},
                             {QStringLiteral("photos_visible"), p.libraryModel ? p.libraryModel->rowCount() : 0},
                             {QStringLiteral("catalog_read_only"), c->refuseIfReadOnly(nullptr)}});
    } else {
        o.insert(QStringLiteral("catalog"), QJsonValue::Null);
    }
    // Pages without a name in the switch, and a window with no page stack, are reported as
    // "other".
    QString vue = QStringLiteral("other");
    if (p.pageStack != nullptr) {
        switch (p.pageStack->currentIndex()) {
        case MainWindow::PageGrille: vue = QStringLiteral("library"); break;
        case MainWindow::PageDeveloppement: vue = QStringLiteral("develop"); break;
        case MainWindow::PageAccueil: vue = QStringLiteral("welcome"); break;
        default: break;
        }
    }
    o.insert(QStringLiteral("view"), vue);
    QJsonArray selection;
    for (qint64 id : fenetre_->espaceBibliotheque().selectedIds()) selection.append(id);
    o.insert(QStringLiteral("selection"), selection);
    // The displayed photo can differ from the selection above: the first comes from the develop
    // view, the second from the grid.
    const std::optional<qint64> affichee = p.developView ? p.developView->idPhotoAffichee() : std::nullopt;
    o.insert(QStringLiteral("displayed_photo"), affichee ? QJsonValue(*affichee) : QJsonValue(QJsonValue::Null));
    const PanneauAuto* panneau = panneauAuto();
    o.insert(QStringLiteral("auto_modes"), QJsonObject{{QStringLiteral("culling"), panneau != nullptr},
                                                       {QStringLiteral("editing"), editingPropose(panneau)},
                                                       {QStringLiteral("retouching"), panneau != nullptr}});
    o.insert(QStringLiteral("auto_running"), panneau != nullptr && panneau->passageEnCours());
    o.insert(QStringLiteral("undo_available"), int(passages_.size()));
    int enCours = 0;
    QJsonArray taches;
    for (const std::shared_ptr<TacheExport>& t : tachesExport_) {
        // The end mark is an atomic that can be read while the export runs on another thread.
        if (!t->termine.load()) ++enCours;
        const QJsonObject e = etatTache(*t);
        QJsonObject resume;
        // Only these fields of the full task state are kept; export_status is the tool for
        // following one task.
        for (const char* cle : {"task_id", "state", "done", "total", "remaining"})
            resume.insert(QLatin1String(cle), e.value(QLatin1String(cle)));
        taches.append(resume);
    }
    o.insert(QStringLiteral("exports"), QJsonObject{{QStringLiteral("running"), enCours}, {QStringLiteral("tasks"), taches}});
    reponse(true, o);
}

void PilotageLocal::listPhotos(const Requete& requete, Reponse reponse) {
    // Part of the filter goes to the catalogue, and the rest (highest rating, unflagged) is
    // applied here to the rows it returns, followed by the paging. A bad argument is refused
    // before any photo is listed.
    Catalog* c = catalogue();
    if (c == nullptr) {
        reponse(false, kAucunCatalogue);
        return;
    }
    const QJsonObject& a = requete.arguments;
    PhotoFilter filtre;
    const QString dossier = texteArg(a, "folder");
    if (!dossier.isEmpty()) {
        // The closing slash keeps the prefix to that folder and what lies below it: "/photos/a/"
        // does not match "/photos/ab/x.jpg". The test is needed because cleanPath removes a final
        // slash except for the root "/", which would otherwise become "//".
        QString propre = QDir::cleanPath(dossier);
        if (!propre.endsWith(QLatin1Char('/'))) propre += QLatin1Char('/');
        filtre.folderPrefix = propre.toStdString();
    }
    const QJsonValue collection = a.value(QLatin1String("collection"));
    if (!collection.isUndefined() && !collection.isNull()) {
        const std::vector<Catalog::CollectionRecord> collections = c->listCollections(false);
        qint64 trouvee = -1;
        for (const Catalog::CollectionRecord& col : collections) {
            // A number is compared with the id, a string with the name without regard to case. Any
            // other type matches nothing and ends in the error below.
            const bool egale = collection.isDouble()
                                   ? double(col.id) == collection.toDouble()
                                   : collection.isString() &&
                                         QString::fromStdString(col.name).compare(collection.toString(),
                                                                                  Qt::CaseInsensitive) == 0;
            if (egale) trouvee = col.id;
        }
        if (trouvee < 0) {
            QStringList noms;
            // At most 40 names are quoted, which keeps the error readable in a large catalogue.
            for (size_t i = 0; i < collections.size() && i < 40; ++i) noms << QString::fromStdString(collections[i].name);
            reponse(false, QStringLiteral("Collection introuvable : « %1 ». Connues : %2.")
                               .arg(enTexte(collection), noms.isEmpty() ? QStringLiteral("aucune") : noms.join(QStringLiteral(", "))));
            return;
        }
        filtre.collectionId = trouvee;
    }
    const QJsonValue drapeauValeur = a.value(QLatin1String("flag"));
    // A missing flag, or one that is not a string, counts as "any"; an unknown word is refused
    // below.
    const QString drapeau = drapeauValeur.isString() ? drapeauValeur.toString() : QStringLiteral("any");
    bool sansDrapeau = false;
    if (drapeau == QLatin1String("picked")) {
        filtre.flagCriterion = 1;
    } else if (drapeau == QLatin1String("rejected")) {
        filtre.flagCriterion = 2;
    } else if (drapeau == QLatin1String("unflagged")) {
        // Unflagged is not passed on as a criterion: it is remembered here and tested row by row
        // in the loop that builds the page.
        sansDrapeau = true;
    } else if (drapeau != QLatin1String("any")) {
        reponse(false, QStringLiteral("« flag » vaut any, picked, rejected ou unflagged."));
        return;
    }
    const qint64 noteMin = entierArg(a.value(QLatin1String("min_rating")), 0);
    const qint64 noteMax = entierArg(a.value(QLatin1String("max_rating")), 5);
    // Also refuses a reversed range: 4 to 2 gives an error rather than an empty list.
    if (noteMin < 0 || noteMin > 5 || noteMax < 0 || noteMax > 5 || noteMin > noteMax) {
        reponse(false, QStringLiteral("Notes de 0 à 5, min_rating ≤ max_rating."));
        return;
    }
    // The lower bound goes into the query; noteMax is tested on each row below.
    filtre.minRating = int(noteMin);
    static const QRegularExpression kDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    for (const char* cle : {"date_from", "date_to"}) {
        const QString date = texteArg(a, cle);
        if (date.isEmpty()) continue;
        if (!kDate.match(date).hasMatch()) {
            reponse(false, QStringLiteral("« %1 » attend une date AAAA-MM-JJ.").arg(QLatin1String(cle)));
            return;
        }
        (qstrcmp(cle, "date_from") == 0 ? filtre.capturedFrom : filtre.capturedTo) = date.toStdString();
    }
    filtre.searchText = texteArg(a, "text").toStdString();
    // Out-of-range paging is pulled back and not refused: a limit of 0 becomes 1, 5000 becomes
    // 1000, and a negative offset starts at 0.
    const qint64 limite = std::clamp<qint64>(entierArg(a.value(QLatin1String("limit")), 100), 1, 1000);
    const qint64 decalage = std::max<qint64>(entierArg(a.value(QLatin1String("offset")), 0), 0);

    const std::vector<PhotoRecord> photos = c->listPhotos(filtre);
    qint64 total = 0;
    // Points into photos, which is const and stays alive to the end of the function, so no record
    // is copied.
    std::vector<const PhotoRecord*> retenues;
    for (const PhotoRecord& photo : photos) {
        if (photo.rating > noteMax || (sansDrapeau && photo.flag != 0)) continue;
        // total is the row's position among the matches and goes on counting past the page. With
        // offset 100 and limit 50, positions 100 to 149 are kept, and the client still learns how
        // many there are in all.
        if (total >= decalage && total < decalage + limite) retenues.push_back(&photo);
        ++total;
    }
    // The page's history flags in one query.
    std::vector<std::int64_t> idsPage;
    idsPage.reserve(retenues.size());
    for (const PhotoRecord* r : retenues) idsPage.push_back(r->id);
    const std::set<std::int64_t> edites = idsEdites(*c, idsPage);
    QJsonArray page;
    for (const PhotoRecord* r : retenues) page.append(resumePhoto(*r, edites.count(r->id) > 0));
    reponse(true, QJsonObject{{QStringLiteral("total"), total},
                              {QStringLiteral("offset"), decalage},
                              {QStringLiteral("returned"), int(page.size())},
                              {QStringLiteral("photos"), page}});
}

// Gives every selected id but details for the first 200 photos only, so a large selection stays
// complete without a huge answer; count tells the full size.
void PilotageLocal::getSelection(Reponse reponse) {
    Catalog* c = catalogue();
    const QList<PhotoRecord> records = fenetre_->espaceBibliotheque().selectedRecords();
    QJsonArray ids;
    QJsonArray photos;
    std::vector<std::int64_t> premiers;
    // The same limit as for the details below, so each detailed photo has had its edited state
    // looked up.
    for (const PhotoRecord& r : records)
        if (premiers.size() < 200) premiers.push_back(r.id);
    const std::set<std::int64_t> edites = c != nullptr ? idsEdites(*c, premiers) : std::set<std::int64_t>{};
    for (const PhotoRecord& r : records) {
        ids.append(qint64(r.id));
        if (photos.size() < 200) photos.append(resumePhoto(r, edites.count(r.id) > 0));
    }
    reponse(true, QJsonObject{{QStringLiteral("count"), int(records.size())},
                              {QStringLiteral("ids"), ids},
                              {QStringLiteral("photos"), photos}});
}

// Here the list is mandatory, unlike in cibles: an empty one clears the selection, and a missing
// one is an error rather than a silent clearing.
void PilotageLocal::setSelection(const Requete& requete, Reponse reponse) {
    const QJsonValue valeur = requete.arguments.value(QLatin1String("photo_ids"));
    if (!valeur.isArray()) {
        reponse(false, QStringLiteral("« photo_ids » attend une liste (vide pour tout désélectionner)."));
        return;
    }
    JustifiedGridView* grille = fenetre_->grille();
    QItemSelectionModel* selectionModele = grille != nullptr ? grille->selectionModel() : nullptr;
    LibraryModel* modele = fenetre_->modele();
    if (selectionModele == nullptr || modele == nullptr) {
        reponse(false, kAucunCatalogue);
        return;
    }
    QJsonArray choisies;
    QJsonArray absentes;
    QItemSelection selection;
    int premiere = -1;
    // Photos the grid does not show cannot be selected and are reported instead of failing the
    // request. With [12, 99, 5] and 99 filtered out, 12 and 5 are selected, 99 goes to
    // not_visible, and the row of 12 becomes the current one.
    for (const QJsonValue& e : valeur.toArray()) {
        const qint64 id = entierArg(e, -1);
        const int ligne = id >= 0 ? modele->rowForId(id) : -1;
        if (ligne < 0) {
            absentes.append(id);
            continue;
        }
        const QModelIndex index = modele->index(ligne, 0);
        selection.select(index, index);
        choisies.append(id);
        if (premiere < 0) premiere = ligne;
    }
    // The whole selection is applied in a single call, so that views react once and not for each
    // photo.
    selectionModele->select(selection, QItemSelectionModel::ClearAndSelect);
    // Follows the selection, and with NoUpdate it moves the current row without changing what is
    // selected. When nothing was found the current row stays where it was.
    if (premiere >= 0) selectionModele->setCurrentIndex(modele->index(premiere, 0), QItemSelectionModel::NoUpdate);
    fenetre_->espaceBibliotheque().updateGridToolbarSelection();
    QJsonObject o{{QStringLiteral("selected"), choisies}, {QStringLiteral("not_visible"), absentes}};
    if (!absentes.isEmpty())
        o.insert(QStringLiteral("note"),
                 QStringLiteral("Photos absentes de la grille (filtre ou source courante) : non sélectionnées. Les "
                                "outils qui acceptent « photo_ids » les visent quand même."));
    reponse(true, o);
}

// ---- settings tools

void PilotageLocal::getSettings(const Requete& requete, Reponse reponse) {
    // Gives the flat settings of each target, and with "full" the complete parameters too. The
    // answer covers the first 50 targets and says so in a note when there are more.
    QString erreur;
    const QList<qint64> ids = cibles(requete.arguments, &erreur);
    if (ids.isEmpty()) {
        reponse(false, erreur);
        return;
    }
    const bool complet = boolArg(requete.arguments, "full", false);
    const std::shared_ptr<Catalog> cat = prive(*fenetre_).catalog;
    std::vector<std::int64_t> premiers(ids.begin(), ids.begin() + std::min<qsizetype>(ids.size(), 50));
    // Read behind the writes already queued, off the interface thread.
    auto lecture = [cat, premiers, complet]() {
        std::unordered_map<std::int64_t, PhotoRecord> trouvees;
        for (PhotoRecord& r : cat->photosByIds(premiers)) trouvees.emplace(r.id, std::move(r));
        QJsonArray photos;
        // Goes by the requested ids and not by the query's rows, so the answer keeps the client's
        // order. A photo deleted since is left out.
        for (std::int64_t id : premiers) {
            const auto it = trouvees.find(id);
            if (it == trouvees.end()) continue;
            const std::string& texte = it->second.develop_params.str();
            engine::DevelopParams params;
            // An absent or unreadable text is described with the default parameters. The flat
            // settings below are read from the stored text itself.
            if (!engine::fromJson(texte, &params, nullptr)) params = engine::DevelopParams{};
            const std::string serialise = engine::toJson(params);
            const QJsonValue profil = resumeProfil(serialise);
            QJsonObject o{{QStringLiteral("id"), qint64(id)},
                          {QStringLiteral("name"), QString::fromStdString(it->second.file_name.str())},
                          {QStringLiteral("settings"), controle::lireReglagesPlats(texte)},
                          {QStringLiteral("profile"), QString::fromStdString(params.filmSim.clut)},
                          {QStringLiteral("camera_profile"), profil}};
            if (complet) {
                // The full form carries the camera profile as one large member. It is replaced
                // with the short summary under another name, so a client can tell that it did not
                // receive the profile itself.
                QJsonObject tout = QJsonDocument::fromJson(QByteArray::fromStdString(serialise)).object();
                QJsonObject camera = tout.value(QLatin1String("cameraProfile")).toObject();
                if (camera.contains(QLatin1String("boitierTramevoile"))) {
                    camera.remove(QLatin1String("boitierTramevoile"));
                    camera.insert(QStringLiteral("boitierTramevoileRef"), profil);
                    // camera is a copy, so the changed object has to be put back into its parent.
                    tout.insert(QStringLiteral("cameraProfile"), camera);
                }
                o.insert(QStringLiteral("params"), tout);
            }
            photos.append(o);
        }
        return photos;
    };
    const bool note = ids.size() > 50;
    auto livrer = [reponse, note](QJsonArray photos) {
        QJsonObject o{{QStringLiteral("photos"), photos}};
        if (note) o.insert(QStringLiteral("note"), QStringLiteral("50 premières photos seulement."));
        reponse(true, o);
    };
    // Behind the writer the answer arrives later, after the writes already queued; without one it
    // is given before this function returns.
    if (const auto& ecrivain = prive(*fenetre_).ecrivain)
        ecrivain->lireApres(this, std::move(lecture), std::move(livrer));
    else
        livrer(lecture());
}

// Works in three stages: convert every target, write them through ecrireReglages, then read the
// photos back for the answer. A conversion error stops it before the first write.
void PilotageLocal::setSettings(const Requete& requete, Reponse reponse) {
    const QJsonValue reglagesValeur = requete.arguments.value(QLatin1String("settings"));
    if (!reglagesValeur.isObject()) {
        reponse(false, QStringLiteral("« settings » doit être un objet, par exemple {\"exposure\": 0.5}."));
        return;
    }
    const QJsonObject reglages = reglagesValeur.toObject();
    QString erreur;
    const QList<qint64> ids = cibles(requete.arguments, &erreur);
    if (ids.isEmpty()) {
        reponse(false, erreur);
        return;
    }
    // With "relative" the values are steps added to each photo's own settings, so targets that
    // start out different stay different.
    const bool relatif = boolArg(requete.arguments, "relative", false);
    const std::shared_ptr<Catalog> cat = prive(*fenetre_).catalog;
    const QString client = nomClient(requete);
    struct Preparation {
        // Carries either an error and no writes, or one write for each target.
        QString erreur;
        QList<std::pair<qint64, std::string>> ecritures;
    };
    // Every target is converted and checked before anything is written.
    auto preparer = [cat, ids, reglages, relatif]() {
        Preparation p;
        std::unordered_map<std::int64_t, std::string> textes;
        for (const PhotoRecord& r : cat->photosByIds(std::vector<std::int64_t>(ids.begin(), ids.end())))
            textes.emplace(r.id, r.develop_params.str());
        // Converted in parallel; the first target in order that fails is the one reported.
        const int n = int(ids.size());
        // Sized in advance so that each parallel task fills only its own slots, with no lock and
        // no reallocation; textes is only read meanwhile.
        std::vector<std::string> nouveaux(static_cast<size_t>(n));
        std::vector<QString> erreurs(static_cast<size_t>(n));
        constexpr int kTranche = 16;
        // The division rounds up so that the last, shorter slice is not lost: 40 photos give (40 +
        // 15) / 16 = 3 slices, 0 to 15, 16 to 31 and 32 to 39.
        taches::enParallele(taches::Pool::Requetes, (n + kTranche - 1) / kTranche, [&](int tranche) {
            for (int i = tranche * kTranche; i < std::min(n, (tranche + 1) * kTranche); ++i) {
                const auto it = textes.find(ids[i]);
                const std::string actuel = it != textes.end() ? it->second : std::string();
                QJsonObject partiel;
                engine::DevelopParams fusion;
                QString& erreur = erreurs[size_t(i)];
                // First the flat keys become a partial document computed against the photo's
                // current text, which relative steps need, then that part is merged into the full
                // settings.
                if (!controle::platsVersPartiel(reglages, actuel, relatif, &partiel, &erreur) ||
                    !controle::fusionnerReglages(actuel, partiel, &fusion, &erreur)) {
                    // A failure needs a text, because the loop below recognises one by a non-empty
                    // error. Without it the empty result would be taken for a settings text and
                    // written.
                    if (erreur.isEmpty()) erreur = QStringLiteral("Réglages refusés.");
                    continue;
                }
                nouveaux[size_t(i)] = engine::toJson(fusion);
            }
        });
        for (int i = 0; i < n; ++i) {
            if (!erreurs[size_t(i)].isEmpty()) {
                p.erreur = erreurs[size_t(i)];
                // Writes already gathered for the earlier targets are thrown away, so a request
                // applies to all its photos or to none.
                p.ecritures.clear();
                return p;
            }
            p.ecritures.append({ids[i], std::move(nouveaux[size_t(i)])});
        }
        return p;
    };
    auto ecrire = [this, cat, ids, reglages, relatif, client, reponse](Preparation p) {
        if (!p.erreur.isEmpty() || p.ecritures.isEmpty()) {
            reponse(false, p.erreur);
            return;
        }
        // One history label serves the whole batch. Its values come from the first target, so for
        // an absolute write they are that photo's resulting settings.
        QString libelle = resumeReglages(reglages, controle::lireReglagesPlats(p.ecritures.first().second), relatif);
        if (libelle.isEmpty()) libelle = tr("Piloté par %1").arg(client);
        const QString cles = reglages.keys().join(QStringLiteral(", "));
        ecrireReglages(std::move(p.ecritures), libelle, client, [this, cat, ids, cles, client, reponse](int ecrites) {
            annoncer(client, tr("%1 sur %2.").arg(cles, compteEtNom(ecrites, tr("photo"))));
            // The answer shows the settings as stored after the write and not as requested, so the
            // client also sees photos that were not written. The count is in "written".
            auto relire = [cat, ids]() {
                std::unordered_map<std::int64_t, std::string> textes;
                for (const PhotoRecord& r : cat->photosByIds(std::vector<std::int64_t>(ids.begin(), ids.end())))
                    textes.emplace(r.id, r.develop_params.str());
                QJsonArray photos;
                for (qint64 id : ids) {
                    const auto it = textes.find(id);
                    if (it == textes.end()) continue;
                    photos.append(QJsonObject{{QStringLiteral("id"), id},
                                              {QStringLiteral("settings"), controle::lireReglagesPlats(it->second)}});
                }
                return photos;
            };
            auto livrer = [reponse, ecrites](QJsonArray photos) {
                reponse(true, QJsonObject{{QStringLiteral("written"), ecrites}, {QStringLiteral("photos"), photos}});
            };
            if (const auto& ecrivain = prive(*fenetre_).ecrivain)
                ecrivain->lireApres(this, std::move(relire), std::move(livrer));
            else
                livrer(relire());
        });
    };
    if (const auto& ecrivain = prive(*fenetre_).ecrivain)
        ecrivain->lireApres(this, std::move(preparer), std::move(ecrire));
    else
        ecrire(preparer());
}

// ---- French commands

void PilotageLocal::etat(Reponse reponse) {
    // The French counterpart of get_status, with its own field names. It adds the active module,
    // the chosen edit tab, the path of the displayed photo and the server's socket.
    MainWindow::Private& p = prive(*fenetre_);
    Catalog* c = catalogue();
    QJsonObject o;
    o.insert(QStringLiteral("version"), QString::fromLatin1(kVersionPilotage));
    o.insert(QStringLiteral("catalogue"),
             c != nullptr ? QJsonValue(QString::fromStdString(c->catalogPath())) : QJsonValue(QJsonValue::Null));
    QString onglet = QStringLiteral("autre");
    if (p.pageStack != nullptr && p.pageStack->currentWidget() != nullptr) {
        switch (p.pageStack->currentIndex()) {
        case MainWindow::PageGrille: onglet = QStringLiteral("bibliotheque"); break;
        case MainWindow::PageDeveloppement: onglet = QStringLiteral("developpement"); break;
        case MainWindow::PageComparaison: onglet = QStringLiteral("comparaison"); break;
        case MainWindow::PageEnquete: onglet = QStringLiteral("enquete"); break;
        case MainWindow::PageAccueil: onglet = QStringLiteral("accueil"); break;
        default: break;
        }
    }
    o.insert(QStringLiteral("onglet"), onglet);
    QJsonValue photo = QJsonValue::Null;
    // The module and tab fields are present only once the develop view exists, so a client has to
    // allow for their absence.
    if (DevelopView* vue = p.developView) {
        o.insert(QStringLiteral("module"), vue->moduleActif());
        o.insert(QStringLiteral("ongletEdition"), vue->ongletEffetsChoisi() ? QStringLiteral("ia") : QStringLiteral("standard"));
        const std::optional<qint64> id = vue->idPhotoAffichee();
        if (id && c != nullptr) {
            if (const std::optional<PhotoRecord> r = c->photoById(*id))
                photo = QJsonObject{{QStringLiteral("id"), qint64(r->id)},
                                    {QStringLiteral("chemin"), QString::fromStdString(r->file_path.str())},
                                    {QStringLiteral("nom"), QString::fromStdString(r->file_name.str())}};
        }
    }
    o.insert(QStringLiteral("photo"), photo);
    o.insert(QStringLiteral("photosVisibles"), p.libraryModel != nullptr ? p.libraryModel->rowCount() : 0);
    o.insert(QStringLiteral("socket"), serveur_->chemin());
    reponse(true, o);
}

// Lists the registered commands with their present state. "executable" is false for one without an
// action, which executer refuses; "disponible" can change from one call to the next, so executer
// tests it again.
void PilotageLocal::listerCommandes(Reponse reponse) {
    QJsonArray liste;
    if (const CommandRegistry* registre = fenetre_->registreCommandes()) {
        for (const CommandRegistry::Command& c : registre->commands()) {
            QJsonObject o{{QStringLiteral("id"), c.id},
                          {QStringLiteral("libelle"), c.label},
                          {QStringLiteral("categorie"), c.category},
                          {QStringLiteral("raccourci"), c.shortcut.toString(QKeySequence::PortableText)},
                          {QStringLiteral("executable"), c.action != nullptr}};
            if (c.action != nullptr) {
                o.insert(QStringLiteral("disponible"), c.action->isEnabled());
                if (c.action->isCheckable()) o.insert(QStringLiteral("cochee"), c.action->isChecked());
            }
            liste.append(o);
        }
    }
    reponse(true, liste);
}

// Triggers a registered menu or shortcut command by its id. The positive answer means that the
// command was accepted, not that it has finished or succeeded.
void PilotageLocal::executer(const Requete& requete, Reponse reponse) {
    const QString id = texteArg(requete.arguments, "id");
    const CommandRegistry* registre = fenetre_->registreCommandes();
    const CommandRegistry::Command* c = registre != nullptr ? registre->find(id) : nullptr;
    if (c == nullptr) {
        reponse(false, QStringLiteral("Commande inconnue : « %1 » (voir lister_commandes).").arg(id));
        return;
    }
    if (c->action == nullptr) {
        reponse(false, QStringLiteral("« %1 » se joue à la touche maintenue : appliquer_reglages la remplace.").arg(c->label));
        return;
    }
    if (!c->action->isEnabled()) {
        reponse(false, QStringLiteral("« %1 » est indisponible dans l'état actuel.").arg(c->label));
        return;
    }
    reponse(true, QJsonObject{{QStringLiteral("id"), c->id}, {QStringLiteral("libelle"), c->label}});
    // The client hears the answer before the command runs.
    QTimer::singleShot(0, this, [action = QPointer<QAction>(c->action)] {
        if (action && action->isEnabled()) action->activate(QAction::Trigger);
    });
}

// Shows a photo of the current grid in the develop page, found by its path. One that the filter or
// the source hides is not opened: the client is told why, and the user's filter stays as it is.
void PilotageLocal::ouvrirPhoto(const Requete& requete, Reponse reponse) {
    Catalog* c = catalogue();
    if (c == nullptr) {
        reponse(false, kAucunCatalogue);
        return;
    }
    const QString chemin = texteArg(requete.arguments, "chemin");
    if (chemin.isEmpty()) {
        reponse(false, QStringLiteral("« chemin » manquant."));
        return;
    }
    const QString cle = pilotage::cleChemin(chemin);
    const std::string nom = QFileInfo(cle).fileName().toStdString();
    // The key costs a file-system look-up: only rows of the same file name
    // are keyed.
    const auto memePhoto = [&](const PhotoRecord& r) {
        // The cheap comparison of names comes first, so the file-system look-up of cleChemin is
        // made for the few rows that share the name.
        return r.file_name.str() == nom && pilotage::cleChemin(QString::fromStdString(r.file_path.str())) == cle;
    };
    if (LibraryModel* modele = fenetre_->modele()) {
        for (int ligne = 0; ligne < modele->rowCount(); ++ligne) {
            const PhotoRecord* r = modele->recordAt(ligne);
            if (r == nullptr || !memePhoto(*r)) continue;
            // The record belongs to the model, so its id and path are copied before the page
            // change, which may touch the model's rows.
            const qint64 id = r->id;
            const QString stocke = QString::fromStdString(r->file_path.str());
            fenetre_->espaceDeveloppement().showDetailForRow(ligne);
            reponse(true, QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("chemin"), stocke}});
            return;
        }
    }
    // This walk over the whole catalogue only chooses between two error messages, hidden or
    // absent, and is made after the grid's rows gave no match.
    for (const PhotoRecord& r : c->listPhotos(PhotoFilter{})) {
        if (!memePhoto(r)) continue;
        reponse(false, QStringLiteral("La photo est au catalogue mais masquée par le filtre ou la source courante : %1").arg(chemin));
        return;
    }
    reponse(false, QStringLiteral("Photo absente du catalogue : %1. Importez d'abord son dossier.").arg(chemin));
}

// Saves a picture of the window as a PNG file, never over an existing one. The branches settle
// where it may go, and regle then hands the same rule to the writing function, which checks it
// again on the folder it really opens.
void PilotageLocal::capture(const Requete& requete, Reponse reponse) {
    QString chemin = texteArg(requete.arguments, "chemin");
    const QString captures = controle::dossierSupport() + QStringLiteral("/captures");
    QStringList racines;
    const QStringList* regle = &racines;
    // Without a path the file goes to the captures folder, named after the local time down to the
    // millisecond. This works in read-only mode too.
    if (chemin.isEmpty()) {
        if (!controle::preparerDossierSupport()) {
            reponse(false, QStringLiteral("Capture impossible : %1").arg(captures));
            return;
        }
        chemin = captures + QStringLiteral("/capture-") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QStringLiteral(".png");
        racines << captures;
    } else {
        QString erreur;
        if (QDir::isRelativePath(chemin)) {
            // Called only for its error text, as it refuses any relative path. This is done before
            // the mode tests so that the client hears the real reason.
            cheminPermis(chemin, requete, &erreur, true);
            reponse(false, erreur);
            return;
        }
        if (controle::lectureSeule()) {
            // Read-only: only the captures folder, whatever "confirmer" says.
            racines << captures;
            if (!controle::cheminDans(chemin, racines)) {
                reponse(false, kLectureSeule.arg(requete.commande));
                return;
            }
        } else if (!cheminPermis(chemin, requete, &erreur, true)) {
            reponse(false, erreur);
            return;
        } else if (requete.confirmer) {
            // A confirmed path may lie outside the known folders, so there is no list to check
            // again at writing time. This is out of reach in read-only mode, which the branch
            // above handles.
            regle = nullptr;
        } else {
            racines = racinesAutorisees();
        }
    }
    // Missing folders are created only once the path has been accepted, so a refused request
    // leaves nothing on disk.
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    const QImage image = fenetre_->grab().toImage();
    QByteArray png;
    // Encoded in memory first: if the grab or the encoder fails, png stays empty and no file is
    // started.
    if (!image.isNull()) {
        QBuffer tampon(&png);
        tampon.open(QIODevice::WriteOnly);
        if (!image.save(&tampon, "PNG")) png.clear();
    }
    QString erreur;
    bool existe = false;
    if (png.isEmpty() || !pilotage::ecrireSansRemplacer(chemin, png, &erreur, &existe, regle)) {
        reponse(false, existe ? QStringLiteral("Capture impossible : %1 existe déjà.").arg(chemin)
                              : QStringLiteral("Capture impossible : %1").arg(chemin));
        return;
    }
    reponse(true, QJsonObject{{QStringLiteral("chemin"), chemin},
                              {QStringLiteral("largeur"), image.width()},
                              {QStringLiteral("hauteur"), image.height()}});
}

// ---- undoable passes

QString normaliserReglages(const std::string& json) {
    // Parses and serialises again, so that two texts for the same settings compare equal even if
    // their layout differs. An empty or unreadable text counts as the default settings.
    engine::DevelopParams params;
    if (json.empty() || !engine::fromJson(json, &params, nullptr)) params = engine::DevelopParams{};
    return QString::fromStdString(engine::toJson(params));
}

// Takes back the newest pass of this session. Photos that have changed since are kept as they are
// and counted, so later work by hand is not lost: if one photo of five was edited after the pass,
// the answer says 4 restored and 1 kept.
void PilotageLocal::undoLast(const Requete& requete, Reponse reponse) {
    if (passages_.isEmpty()) {
        reponse(false, QStringLiteral("Rien à annuler : aucun passage du pilotage dans cette session."));
        return;
    }
    MainWindow::Private& p = prive(*fenetre_);
    const std::shared_ptr<Catalog> cat = p.catalog;
    // Tested before the pass is taken off the stack, so an undo refused for this reason can be
    // tried again later.
    if (!cat || cat->refuseIfReadOnly(nullptr)) {
        reponse(false, QStringLiteral("Aucun catalogue modifiable ouvert."));
        return;
    }
    // From here on the pass is used up, whatever becomes of its photos, and the next call goes on
    // to the one before.
    const PassageAnnulable passage = passages_.takeLast();
    const bool memeCatalogue = passage.catalogue == QString::fromStdString(cat->catalogPath());
    // A pass made by the automatic panel has its own way back and does not go through the texts
    // handled below.
    if (passage.autoPasse) {
        annulerPassageAuto(passage, memeCatalogue, nomClient(requete), std::move(reponse));
        return;
    }
    const QString libelle = QCoreApplication::translate("vantorel::MainWindow", "Annuler%1: %2").arg(theme::kNbsp, passage.libelle);
    // Shared by this function, the queued work and the final step. The counters are atomic because
    // the work may run on another thread; lignes is filled here before the work is queued, and
    // read at the end.
    struct Bilan {
        std::atomic<int> restaurees{0};
        std::atomic<int> gardees{0};
        QList<qint64> lignes;
    };
    auto bilan = std::make_shared<Bilan>();
    DevelopView* dv = p.developView;
    const std::optional<qint64> idVue = dv != nullptr ? dv->idPhotoAffichee() : std::nullopt;
    // A photo restores only while it holds what the pass wrote.
    const auto inchangee = [](const std::optional<PhotoRecord>& r, const std::string& apres) {
        // A photo no longer in the catalogue counts as changed. Both texts are normalised, so a
        // mere difference in form does not block the restore.
        return r && normaliserReglages(r->develop_params.str()) == normaliserReglages(apres);
    };
    QList<EcriturePhoto> autres;
    for (const EcriturePhoto& e : passage.ecritures) {
        // Ids of another catalogue name other photos here.
        if (!memeCatalogue) {
            bilan->gardees.fetch_add(1);
            continue;
        }
        // Everything except the displayed photo is left to the batch. That one goes through the
        // view, so that what is on screen and what is stored stay the same.
        if (!(idVue && e.photo == *idVue)) {
            autres.append(e);
            continue;
        }
        // A photo that had no settings before the pass goes back to an empty object, as an empty
        // text would not parse.
        const std::string cible = e.avant.empty() ? std::string("{}") : e.avant;
        engine::DevelopParams params;
        // The order counts: the view is changed last, only if the photo is unchanged and the old
        // text parses. A failure at any of the three keeps the photo.
        if (inchangee(cat->photoById(e.photo), e.apres) && engine::fromJson(cible, &params, nullptr) &&
            dv->appliquerReglages(params, libelle)) {
            bilan->restaurees.fetch_add(1);
            bilan->lignes << e.photo;
        } else {
            bilan->gardees.fetch_add(1);
        }
    }
    auto travail = [cat, autres, bilan, libelle = libelle.toStdString()]() -> std::string {
        // One read of the photos, one transaction for the restores: a photo
        // changed between the read and the write is kept as well.
        std::vector<std::int64_t> ids;
        for (const EcriturePhoto& e : autres) ids.push_back(e.photo);
        std::unordered_map<std::int64_t, std::string> actuels;
        for (const PhotoRecord& r : cat->photosByIds(ids)) actuels.emplace(r.id, r.develop_params.str());
        std::vector<Catalog::DevelopHistoryWrite> lot;
        for (const EcriturePhoto& e : autres) {
            const auto it = actuels.find(e.photo);
            // A photo deleted since the pass is counted as kept too, so the two totals add up to
            // the number of photos in the pass.
            if (it == actuels.end() || normaliserReglages(it->second) != normaliserReglages(e.apres)) {
                bilan->gardees.fetch_add(1);
                continue;
            }
            // The expected text is the one just read, not e.apres: the two may differ in form
            // although they are equal once normalised, and the write compares with what is stored.
            lot.push_back(Catalog::DevelopHistoryWrite{e.photo, e.avant.empty() ? std::string("{}") : e.avant, it->second});
        }
        const std::vector<Catalog::DevelopWriteOutcome> issues = cat->setDevelopParamsWithHistoryBatch(lot, libelle);
        for (size_t i = 0; i < lot.size(); ++i) {
            // A missing outcome counts as not written, so a shorter result from the catalogue
            // still leaves every photo counted once.
            if (i < issues.size() && issues[i] == Catalog::DevelopWriteOutcome::Written)
                bilan->restaurees.fetch_add(1);
            else
                bilan->gardees.fetch_add(1);
        }
        return {};
    };
    auto terminer = [this, bilan, autres, libelleCourt = passage.libelle, client = nomClient(requete),
                     reponse](const QString&) {
        // Rows in the pass's order: the view's photo, then the others restored.
        QList<qint64> lignes = bilan->lignes;
        // Kept photos are refreshed as well: that costs a read of their row and brings in whatever
        // changed them.
        for (const EcriturePhoto& e : autres) lignes << e.photo;
        const int restaurees = bilan->restaurees.load();
        const int gardees = bilan->gardees.load();
        rafraichirLignes(std::move(lignes), [this, client, libelleCourt, restaurees, gardees, reponse] {
            annoncer(client,
                     tr("«\u00a0%1\u00a0» annulé sur %2.").arg(libelleCourt, compteEtNom(restaurees, tr("photo"))));
            reponse(true, QJsonObject{{QStringLiteral("undone"), libelleCourt},
                                      {QStringLiteral("restored"), restaurees},
                                      {QStringLiteral("kept_changed_since"), gardees}});
        });
    };
    // Queued behind the writes already waiting, so the comparison sees their result. Without a
    // writer both steps run here in the same order.
    if (p.ecrivain) {
        p.ecrivain->ecrire(std::move(travail), this, std::move(terminer));
    } else {
        travail();
        terminer(QString());
    }
}

}  // namespace vantorel

#include "moc_pilotage_local.cpp"
