/*
 * Runs the automatic queue that installs the chosen packages one after another on a low-priority
 * worker, and keeps the panels' labels and retry buttons in step with it. The worker builds the
 * plan and posts its steps back: poserPlan, then marquerEnCours, releverProgression and
 * terminerPaquet for a package; finDuFil follows once the thread ends. The tracking maps are
 * touched on the service's own thread, so they carry no lock. Failure counts and reasons are kept
 * in QSettings and carry over to the next launch. After arreter, steps still posted are ignored
 * and no new run starts.
 */
#include "ai/installation/service_installation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include "ai/installation/model_installer.h"
#include "ai/model_catalogue.h"
#include "platform/fil_calcul.h"

namespace vantorel {

namespace {

QString insecableFile() { return QStringLiteral("\u00a0"); }

QString sansExtensionPaquet(const QString& paquet) {
    // The suffix is 8 characters long, dot included: denoise-nafnet.dtmodel gives denoise-nafnet.
    // A name without it is returned whole.
    return paquet.endsWith(QLatin1String(".dtmodel")) ? paquet.chopped(8) : paquet;
}

void ecrireSurErreur(const QString& ligne) {
    const QByteArray o = ligne.toUtf8();
    std::fwrite(o.constData(), 1, size_t(o.size()), stderr);
    std::fflush(stderr);
}

// The label and button of one panel, kept in step with the queue.
class SuiviPanneau : public QObject {
public:
    // The anchor widget is the parent, so the tracker and its connections to the service go when
    // the widget does.
    SuiviPanneau(QObject* ancre, ai::ModelId m, QLabel* l, QAbstractButton* b, std::function<void()> r)
        : QObject(ancre), modele(m), label(l), bouton(b), reaction(std::move(r)) {
        setObjectName(QStringLiteral("suiviInstallation"));
    }
    void rafraichir(bool forcer) {
        const ServiceInstallation* s = ServiceInstallation::instance();
        const ServiceInstallation::Suivi r = s->suivi(modele);
        if (r.etat == ServiceInstallation::Absent || r.etat == ServiceInstallation::Installe) return;
        if (label) {
            dernierTexte = s->ligneEtat(modele);
            label->setText(dernierTexte);
            // Only habiller forces the label to show; the periodic updates leave alone a label the
            // screen has hidden.
            if (forcer) label->setVisible(true);
        }
        if (bouton) {
            // A first or second failure is retried at the next launch, so the button appears only
            // once failures have repeated.
            bouton->setVisible(r.etat == ServiceInstallation::EchecRepete);
            bouton->setEnabled(true);
            bouton->setText(ServiceInstallation::tr("Réessayer"));
            const QString aide =
                ServiceInstallation::tr("Relance le téléchargement là où il s'est arrêté. Dernier motif%1: %2")
                    .arg(insecableFile(), r.motif);
            bouton->setToolTip(aide);
            bouton->setAccessibleDescription(aide);
        }
    }
    void mettreAJour() {
        if (!ServiceInstallation::instance()->priseEnCharge(modele)) return;
        // A label whose text differs from the last one written here has been taken over by the
        // screen, so the update stops, button included.
        if (label && label->text() != dernierTexte) return;
        rafraichir(false);
    }
    void installe(ai::ModelId m) {
        if (m != modele) return;
        // A reaction replaces the default clean-up: the screen then decides what becomes of its
        // label and button.
        if (reaction) {
            reaction();
            return;
        }
        if (label && label->text() == dernierTexte) label->clear();
        if (bouton) bouton->hide();
    }

    ai::ModelId modele;
    QPointer<QLabel> label;
    QPointer<QAbstractButton> bouton;
    std::function<void()> reaction;
    QString dernierTexte;
};

// Finds the tracker already attached to an anchor, so dressing the same widget twice does not
// stack two trackers. It has no lock and belongs to the widgets' thread.
QHash<QObject*, SuiviPanneau*>& suivisParAncre() {
    static QHash<QObject*, SuiviPanneau*> h;
    return h;
}

}  // namespace

ServiceInstallation::ServiceInstallation() : QObject(nullptr), installateur(installerParReseau) {
    minuterie = new QTimer(this);
    // Repeats avancement every 500 ms during a run, so panels are refreshed even when no progress
    // arrives.
    minuterie->setInterval(500);
    connect(minuterie, &QTimer::timeout, this, &ServiceInstallation::avancement);
}

// The thread of the first call becomes the one where the timer and the posted steps run, so that
// call belongs on the UI thread. The object is never deleted here: a worker that outlasts arreter
// still has a valid service to post to.
ServiceInstallation* ServiceInstallation::instance() {
    static ServiceInstallation* service = new ServiceInstallation;
    return service;
}

bool ServiceInstallation::autorisee() { return ModelInstaller::installationAutomatiqueAutorisee(); }

QStringList ServiceInstallation::paquetsChoisis() {
    const QStringList defauts = ModelInstaller::clesInstallation();
    const QSettings reglages;
    // No stored choice means all the defaults, whereas a stored empty list means no package at
    // all.
    if (!reglages.contains(kClePaquetsChoisis)) return defauts;
    QStringList choisis;
    for (QString cle : reglages.value(kClePaquetsChoisis).toStringList()) {
        // A stored key for the first package counts as the second. The test below then drops the
        // duplicate when both were stored, as well as keys the catalogue does not offer.
        if (cle == QLatin1String("detourage-birefnet-lite.dtmodel")) cle = QStringLiteral("detourage-isnet-general.dtmodel");
        if (defauts.contains(cle) && !choisis.contains(cle)) choisis.append(cle);
    }
    return choisis;
}

QString ServiceInstallation::cleEchecs(const QString& paquet) {
    // For example, denoise-nafnet.dtmodel counts its failures under
    // installation/automatique/echecs/denoise-nafnet. Changing this form would lose the counts
    // already stored.
    return QStringLiteral("installation/automatique/echecs/") + sansExtensionPaquet(paquet);
}

QString ServiceInstallation::cleMotif(const QString& paquet) {
    return QStringLiteral("installation/automatique/motif/") + sansExtensionPaquet(paquet);
}

void ServiceInstallation::remplacerInstallateur(Installation installation) {
    // An empty function is ignored, which keeps installateur callable. A run in progress goes on
    // with the copy it took at its start.
    if (installation) installateur = std::move(installation);
}

void ServiceInstallation::demarrer(const QString& racine, const QStringList& paquets) {
    if (autorisee()) demarrerSansGarde(racine, paquets);
}

// Called from the worker: f runs later on the service's thread, in posting order. This is why
// poserPlan has filled the maps before the first marquerEnCours looks for its key.
template <typename F>
void ServiceInstallation::poster(F&& f) {
    envois_.fetch_add(1, std::memory_order_relaxed);
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

void ServiceInstallation::demarrerSansGarde(const QString& racine, const QStringList& paquets) {
    // enMarche stays set until finDuFil, so a second start during a run is ignored. arrete is
    // never cleared here, so no start takes effect after arreter.
    if (enMarche || arrete) return;
    const std::string magasin =
        racine.isEmpty() ? ai::ModelStore::racineParDefaut() : std::string(QFile::encodeName(racine).constData());
    // An empty argument means the stored choice, which may itself be empty: the worker then posts
    // an empty plan and ends.
    const QStringList liste = paquets.isEmpty() ? paquetsChoisis() : paquets;
    enMarche = true;
    suivis.clear();
    modelesParPaquet.clear();
    file.clear();
    annulation = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> drapeau = annulation;
    const Installation installation = installateur;
    QThread* travail = QThread::create([this, magasin, liste, drapeau, installation] {
        // Downloads and unpacking yield the processors and the disk to everything else.
        reglages::marquerFilInactif();
        const ai::ModelStore store(magasin);
        std::vector<Paquet> plan;
        for (const ModelInstaller::Choix& c : ModelInstaller::choixInstallation()) {
            // Skipping a package without models is what makes front() valid further down.
            if (!liste.contains(c.cle, Qt::CaseSensitive) || c.modeles.isEmpty()) continue;
            // One missing member is enough to plan the package.
            const bool complet =
                std::all_of(c.modeles.begin(), c.modeles.end(), [&](ai::ModelId m) { return store.present(m); });
            if (complet) continue;
            plan.push_back({c.cle, std::vector<ai::ModelId>(c.modeles.begin(), c.modeles.end()),
                            qint64(ai::tailleAnnonceeDuPaquet(c.cle.toStdString()))});
        }
        trierParTaille(plan);
        poster([this, plan] { poserPlan(plan); });
        for (const Paquet& p : plan) {
            if (drapeau->load(std::memory_order_acquire)) break;
            const QString cle = p.cle;
            poster([this, cle] { marquerEnCours(cle); });
            int dernierePhase = -1;
            long long dernierFait = -1;
            const ai::RapportInstallation r = installation(
                p.modeles.front(), store,
                [&](ai::PhaseInstallation phase, long long fait, long long total) {
                    const int ph = int(phase);
                    // Limits the posts to one at a phase change, one at the end and otherwise one
                    // per 524288 bytes: after a post at 0, 300000 is held back and 600000 goes
                    // through. A phase change also resets dernierFait, so a new phase that counts
                    // from 0 is measured from its own start.
                    if (ph != dernierePhase || fait == total || fait - dernierFait >= 524288) {
                        poster([this, cle, phase, fait, total] { releverProgression(cle, phase, fait, total); });
                        dernierePhase = ph;
                        dernierFait = fait;
                    }
                },
                [drapeau] { return drapeau->load(std::memory_order_acquire); });
            const int statut = int(r.etat);
            const QString motif = QString::fromStdString(r.message);
            // In EtatInstallation 0 is Installe and 1 is Annule; other values count as failures.
            // The queue moves on after a failure, and only a cancel ends it.
            poster([this, cle, statut, motif] { terminerPaquet(cle, statut == 0, statut == 1, motif); });
            if (statut == 1) break;
        }
    });
    fil = travail;
    dernierFil = travail;
    // finished is queued behind the steps the worker has posted, so the last terminerPaquet runs
    // before finDuFil. Connecting finDuFil ahead of deleteLater lets it clear fil while the thread
    // object still exists.
    connect(travail, &QThread::finished, this, &ServiceInstallation::finDuFil);
    connect(travail, &QThread::finished, travail, &QObject::deleteLater);
    travail->start(QThread::LowPriority);
    minuterie->start();
    emit avancement();
}

void ServiceInstallation::trierParTaille(std::vector<Paquet>& plan) {
    // Smallest known size first, unknown sizes last: 0, 50, 20 become 20, 50, 0. The stable sort
    // keeps catalogue order between equals.
    std::stable_sort(plan.begin(), plan.end(), [](const Paquet& a, const Paquet& b) {
        return a.taille > 0 && (b.taille <= 0 || a.taille < b.taille);
    });
}

bool ServiceInstallation::filTermine() const {
    // The thread object deletes itself after finishing, so a null pointer means finished, or never
    // started.
    const auto* travail = qobject_cast<const QThread*>(dernierFil.data());
    return travail == nullptr || travail->isFinished();
}

void ServiceInstallation::arreter() {
    // Set before the wait, so steps already posted leave the maps and the stored failure counts
    // alone when they are delivered.
    arrete = true;
    if (annulation) annulation->store(true, std::memory_order_release);
    auto* travail = qobject_cast<QThread*>(fil);
    if (travail == nullptr) return;
    // The wait is bounded to 3 seconds so that a transfer slow to notice the cancel does not hold
    // up the closing.
    if (!travail->wait(3000)) {
        // The thread object stays alive (never destroyed while it runs);
        // the partial file is resumed at the next start.
        ecrireSurErreur(QStringLiteral("[installation] transfert encore en cours à la fermeture ; reprise au prochain "
                                    "lancement\n"));
    }
}

ServiceInstallation::Suivi ServiceInstallation::suiviDuPaquet(const QString& paquet) const {
    const auto it = suivis.constFind(paquet);
    if (it != suivis.constEnd()) return *it;
    // A package outside the plan still gets its key and announced size, so it can be named without
    // adding an entry to suivis.
    Suivi s;
    s.cle = paquet;
    s.taille = ai::tailleAnnonceeDuPaquet(paquet.toStdString());
    return s;
}

ServiceInstallation::Suivi ServiceInstallation::suivi(ai::ModelId id) const {
    const ai::ModelInfo* info = ai::infoDuModele(id);
    if (!info) return Suivi{};
    return suiviDuPaquet(QString::fromStdString(info->paquet));
}

bool ServiceInstallation::priseEnCharge(ai::ModelId id) const {
    const Etat e = suivi(id).etat;
    return e == EnAttente || e == Telechargement || e == Echec || e == EchecRepete;
}

int ServiceInstallation::installes() const {
    return int(std::count_if(suivis.cbegin(), suivis.cend(), [](const Suivi& s) { return s.etat == Installe; }));
}

void ServiceInstallation::poserPlan(const std::vector<Paquet>& plan) {
    if (arrete) return;
    const QSettings reglages;
    for (const Paquet& p : plan) {
        Suivi s;
        s.etat = EnAttente;
        s.cle = p.cle;
        s.taille = p.taille;
        // Failures of earlier launches carry over, so the repeated-failure limit can be reached
        // across several launches. The state is still EnAttente: a package that has reached the
        // limit is tried again.
        s.echecs = reglages.value(cleEchecs(p.cle), 0).toInt();
        s.motif = reglages.value(cleMotif(p.cle)).toString();
        suivis.insert(p.cle, s);
        modelesParPaquet.insert(p.cle, p.modeles);
        file.append(p.cle);
    }
    recalculerFile();
    emit avancement();
}

void ServiceInstallation::recalculerFile() {
    // rang is the number of packages ahead that are waiting or downloading. With A downloading, B
    // failed, then C and D waiting, C gets 1 and D gets 2: A counts, B does not.
    int avant = 0;
    for (const QString& cle : std::as_const(file)) {
        auto it = suivis.find(cle);
        if (it == suivis.end()) continue;
        it->rang = it->etat == EnAttente ? avant : 0;
        if (it->etat == EnAttente || it->etat == Telechargement) ++avant;
    }
}

void ServiceInstallation::marquerEnCours(const QString& cle) {
    if (arrete) return;
    auto it = suivis.find(cle);
    if (it == suivis.end()) return;
    it->etat = Telechargement;
    it->phase = tr("téléchargement");
    it->recus = 0;
    it->total = 0;
    recalculerFile();
    emit avancement();
}

void ServiceInstallation::releverProgression(const QString& cle, ai::PhaseInstallation phase, qint64 fait,
                                             qint64 total) {
    if (arrete) return;
    auto it = suivis.find(cle);
    // Drops progress delivered once the package has left the download state, for instance after
    // marquerInstalle.
    if (it == suivis.end() || it->etat != Telechargement) return;
    switch (phase) {
    case ai::PhaseInstallation::Telechargement: it->phase = tr("téléchargement"); break;
    case ai::PhaseInstallation::Verification: it->phase = tr("vérification de l'empreinte"); break;
    case ai::PhaseInstallation::Installation: it->phase = tr("installation"); break;
    default: it->phase.clear(); break;
    }
    // Byte counts are kept for the download alone; with both at 0, ligneEtat shows the phase name
    // instead.
    const bool telechargement = phase == ai::PhaseInstallation::Telechargement;
    it->recus = telechargement ? fait : 0;
    it->total = telechargement ? total : 0;
    emit avancement();
}

void ServiceInstallation::terminerPaquet(const QString& paquet, bool reussi, bool annule, const QString& motif) {
    if (arrete) return;
    auto it = suivis.find(paquet);
    if (it == suivis.end()) return;
    it->phase.clear();
    it->recus = 0;
    it->total = 0;
    QSettings reglages;
    if (reussi) {
        it->etat = Installe;
        it->echecs = 0;
        it->motif.clear();
        reglages.remove(cleEchecs(paquet));
        reglages.remove(cleMotif(paquet));
        ecrireSurErreur(QStringLiteral("[installation] %1 installé\n").arg(paquet));
        recalculerFile();
        // Copied before emitting, so a handler that changes modelesParPaquet does not disturb the
        // loop. State and ranks are already up to date when handlers ask for them.
        const std::vector<ai::ModelId> modeles = modelesParPaquet.value(paquet);
        for (ai::ModelId m : modeles) emit modeleInstalle(m);
    } else if (annule) {
        // A cancel is not a failure: the count and the reason stay as they were and the package
        // waits again.
        it->etat = EnAttente;
        recalculerFile();
    } else {
        it->echecs += 1;
        it->motif = motif;
        reglages.setValue(cleEchecs(paquet), it->echecs);
        reglages.setValue(cleMotif(paquet), motif);
        // Failures 1 and 2 give Echec, the third gives EchecRepete. The total of 3 shown by
        // ligneEtat has to follow this limit.
        it->etat = it->echecs > 2 ? EchecRepete : Echec;
        ecrireSurErreur(QStringLiteral("[installation] %1%2: échec %3 (%4)\n").arg(paquet, insecableFile()).arg(it->echecs).arg(motif));
        recalculerFile();
    }
    emit avancement();
}

void ServiceInstallation::finDuFil() {
    fil = nullptr;
    // Lowered before the signals, so a handler of terminee can start a new run.
    enMarche = false;
    minuterie->stop();
    emit avancement();
    emit terminee();
}

void ServiceInstallation::marquerInstalle(ai::ModelId id) {
    const ai::ModelInfo* info = ai::infoDuModele(id);
    if (!info) return;
    const QString cle = QString::fromStdString(info->paquet);
    // Creates the entry when the queue had not planned the package, as when a screen's
    // ModelInstaller installed it. The reference is used only before the signals are emitted,
    // since handlers may change suivis.
    Suivi& s = suivis[cle];
    s.cle = cle;
    s.etat = Installe;
    s.echecs = 0;
    s.motif.clear();
    s.phase.clear();
    s.recus = 0;
    s.total = 0;
    QSettings reglages;
    reglages.remove(cleEchecs(cle));
    reglages.remove(cleMotif(cle));
    recalculerFile();
    std::vector<ai::ModelId> modeles;
    if (modelesParPaquet.contains(cle)) {
        modeles = modelesParPaquet.value(cle);
    } else {
        // Without a plan the models come from the catalogue's choices; a package found in none of
        // them emits no modeleInstalle.
        for (const ModelInstaller::Choix& c : ModelInstaller::choixInstallation())
            if (c.cle == cle) modeles.assign(c.modeles.begin(), c.modeles.end());
    }
    for (ai::ModelId m : modeles) emit modeleInstalle(m);
    emit avancement();
}

QString ServiceInstallation::nomDuModele(const QString& paquet) {
    static const struct {
        const char* fichier;
        const char* nom;
    } kNoms[] = {
        {"denoise-nafnet.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle de débruitage")},
        {"upscale-realplksr.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle d'agrandissement")},
        {"generatif-moebius.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle de retouche générative")},
        {"deflou-nafnet-gopro.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle de défloutage")},
        {"face-embedding-sface.dtmodel",
         QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle de reconnaissance des personnes")},
        {"mask-object-sam21-tiny.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle de sélection automatique")},
        {"paysage-detr-panoptique.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle des éléments du paysage")},
        {"recherche-visuelle-clip.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle de recherche visuelle")},
        {"detourage-isnet-general.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle de détourage")},
        {"detourage-birefnet-lite.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle de détourage")},
        {"face-landmarks-mediapipe.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle des masques du visage")},
        {"detourage-birefnet-complet.dtmodel", QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle de détourage fin")},
        {"profondeur-depth-anything-v2-small.dtmodel",
         QT_TRANSLATE_NOOP("ServiceInstallation", "Modèle de profondeur")},
    };
    // QT_TRANSLATE_NOOP only marks the table's texts for translation; tr looks them up here, in
    // the language in use at the call.
    for (const auto& n : kNoms)
        if (paquet == QLatin1String(n.fichier)) return tr(n.nom);
    return tr("Modèle «%2%1%2»").arg(sansExtensionPaquet(paquet), insecableFile());
}

QString ServiceInstallation::texteTaille(qint64 octets) {
    if (octets < 1) return QString();
    // Decimal units: 45600000 bytes give 46 Mo, rounded by the added 0.5, and 1500000000 bytes
    // give 1.5 Go, with the locale's decimal sign.
    const double x = double(octets) / 1e6;
    if (x >= 1000.0) return tr("%1\u00a0Go").arg(QLocale().toString(x / 1000.0, 'f', 1));
    return tr("%1\u00a0Mo").arg(qint64(x + 0.5));
}

QString ServiceInstallation::texteMoDecimal(qint64 octets) {
    // Two fixed notations: 1536000 bytes read 1.5 in English and 1,5 in any other language. Unlike
    // texteTaille, the result keeps a decimal, so small advances show.
    const QLocale langue = QLocale().language() == QLocale::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                                    : QLocale(QLocale::French, QLocale::France);
    return langue.toString(double(std::max<qint64>(octets, 0)) / 1e6, 'f', 1);
}

QString ServiceInstallation::ligneEtat(ai::ModelId id) const {
    const Suivi s = suivi(id);
    const QString nom = nomDuModele(s.cle);
    const QString taille = s.taille >= 1 ? QStringLiteral(" (%1)").arg(texteTaille(s.taille)) : QString();
    switch (s.etat) {
    case EnAttente:
        if (s.rang < 1) return tr("%1%2%3: téléchargement automatique sur le point de commencer.").arg(nom, taille, insecableFile());
        if (s.rang == 1)
            return tr("%1%2%3: téléchargement automatique en attente, un modèle avant lui.").arg(nom, taille, insecableFile());
        return tr("%1%2%3: téléchargement automatique en attente, %4 modèles avant lui.")
            .arg(nom, taille, insecableFile())
            .arg(s.rang);
    case Telechargement:
        if (s.total >= 1)
            return tr("Téléchargement%1: %2 Mo sur %3 Mo").arg(insecableFile(), texteMoDecimal(s.recus), texteMoDecimal(s.total));
        // Without a known total only the received amount is shown; before the first byte, or in a
        // phase without counts, the phase name stands in.
        if (s.recus >= 1) return tr("Téléchargement%1: %2 Mo reçus").arg(insecableFile(), texteMoDecimal(s.recus));
        return tr("%1%2%3: %4…").arg(nom, taille, insecableFile(), s.phase);
    case Installe: return tr("%1 installé.").arg(nom);
    case Echec:
        // The reason is inserted last: an arg call replaces the lowest-numbered marker left, so a
        // percent sign followed by a digit in the reason cannot be taken for a marker.
        return tr("%1%2%3: le téléchargement automatique a échoué (essai %4 sur %5), il reprendra au prochain "
                  "lancement. Motif%3: %6")
            .arg(nom, taille, insecableFile())
            .arg(s.echecs)
            .arg(3)
            .arg(s.motif);
    case EchecRepete:
        return tr("%1%2%3: le téléchargement automatique a échoué %4 fois. Motif%3: %5 Cliquez sur «%3Réessayer%3»."
                  )
            .arg(nom, taille, insecableFile())
            .arg(s.echecs)
            .arg(s.motif);
    case Absent: break;
    }
    return QString();
}

bool ServiceInstallation::habiller(ai::ModelId id, QLabel* label, QAbstractButton* bouton,
                                   std::function<void()> reaction) {
    // A false return means the queue has nothing to show for this model and the widgets were not
    // touched.
    if (!priseEnCharge(id)) return false;
    QObject* ancre = label ? static_cast<QObject*>(label) : static_cast<QObject*>(bouton);
    if (!ancre) return false;
    QHash<QObject*, SuiviPanneau*>& h = suivisParAncre();
    SuiviPanneau* t = h.value(ancre);
    if (t) {
        t->bouton = bouton;
        // An empty reaction keeps the one given earlier for this anchor.
        if (reaction) t->reaction = std::move(reaction);
    } else {
        t = new SuiviPanneau(ancre, id, label, bouton, std::move(reaction));
        connect(this, &ServiceInstallation::avancement, t, [t] { t->mettreAJour(); });
        connect(this, &ServiceInstallation::terminee, t, [t] { t->mettreAJour(); });
        connect(this, &ServiceInstallation::modeleInstalle, t, [t](ai::ModelId m) { t->installe(m); });
        h.insert(ancre, t);
        // Without this removal, a new widget at the same address would find a tracker that no
        // longer exists. ancre serves only as a key here and is not dereferenced.
        connect(ancre, &QObject::destroyed, [ancre] { suivisParAncre().remove(ancre); });
    }
    t->rafraichir(true);
    return true;
}

}  // namespace vantorel

#include "moc_service_installation.cpp"
