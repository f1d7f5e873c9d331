/*
 * Runs model installations for one screen on a worker thread, and groups the catalogue by package
 * for the choices a screen offers. lancerSelection copies what the worker needs; the worker plans
 * the packages, calls the installation function for each and posts progress and the final result
 * back through queued calls. terminer then runs on the object's own thread, clears the running
 * state and tells the installation service of a success. The cancel flag is an atomic shared by
 * both threads, and the replaceable installation function is guarded by a mutex.
 */
#include "ai/installation/model_installer.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMutex>
#include <QThread>

#include <set>
#include <string>

#include "ai/installation/options_installation.h"
#include "ai/installation/transport_reseau_qt.h"
#include "ai/model_catalogue.h"

namespace vantorel {

namespace {

QMutex gMutexInstallation;
FonctionInstallation gInstallation;

// Returns a copy taken under the lock, so the installation itself runs without holding it and a
// later replacement does not touch one already started.
FonctionInstallation installationCourante() {
    QMutexLocker l(&gMutexInstallation);
    return gInstallation ? gInstallation : FonctionInstallation(installerParReseau);
}

// A no-break space: French sets a space before a colon, and the line must not wrap between the
// two.
QString insecableModele() { return QStringLiteral("\u00a0"); }

QString libellePhaseModele(ai::PhaseInstallation phase) {
    switch (phase) {
    case ai::PhaseInstallation::Telechargement: return QObject::tr("Téléchargement");
    case ai::PhaseInstallation::Verification: return QObject::tr("Vérification");
    case ai::PhaseInstallation::Installation: return QObject::tr("Installation");
    }
    return QString();
}

}  // namespace

ai::RapportInstallation installerParReseau(ai::ModelId id, const ai::ModelStore& magasin,
                                           const ai::ProgressionInstallation& progression,
                                           const std::function<bool()>& annuler) {
    // The transport lives on this stack frame and the installer only points to it, so installer()
    // has to finish its work before returning.
    TransportReseauQt transport;
    const ai::InstallateurModele installateur(magasin, &transport);
    return installateur.installer(id, progression, annuler);
}

void ModelInstaller::remplacerInstallateur(FonctionInstallation installation) {
    QMutexLocker l(&gMutexInstallation);
    gInstallation = std::move(installation);
}

ModelInstaller::ModelInstaller(QObject* parent, const QString& racine) : QObject(parent), racine_(racine) {}

ModelInstaller::~ModelInstaller() {
    // The worker captures this, so it must have ended before the members go. The flag is raised
    // first, otherwise the wait could last until the whole selection was installed. fil_ is null
    // once a finished thread has deleted itself.
    if (annulation_) annulation_->store(true, std::memory_order_release);
    if (auto* fil = qobject_cast<QThread*>(fil_.data()); fil && fil->isRunning()) fil->wait();
}

bool ModelInstaller::lancer(ai::ModelId id) { return lancerSelection({id}); }

bool ModelInstaller::lancerSelection(const QList<ai::ModelId>& modeles) {
    if (enCours_ || modeles.isEmpty()) return false;
    // One unknown model refuses the whole selection, and this is checked before any state changes
    // so that a refusal leaves the object ready for another call.
    for (ai::ModelId id : modeles)
        if (!ai::infoDuModele(id)) return false;
    enCours_ = true;
    modele_ = modeles.first();
    // A fresh flag for each run, so an earlier cancel cannot stop this one. The worker holds its
    // own reference to it.
    annulation_ = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> annulation = annulation_;
    const std::string racine =
        racine_.isEmpty() ? ai::ModelStore::racineParDefaut() : std::string(QFile::encodeName(racine_).constData());
    const FonctionInstallation installation = installationCourante();
    // Apart from this, the captures are copies: the worker reads no member, since the object's
    // thread may change them meanwhile.
    QThread* fil = QThread::create([this, modeles, annulation, racine, installation] {
        const ai::ModelStore magasin(racine);
        const QList<ai::ModelId> plan =
            planifierInstallation(modeles, [&magasin](ai::ModelId m) { return magasin.present(m); });
        QStringList erreurs;
        bool annule = false;
        for (ai::ModelId id : plan) {
            // Catches a cancel that arrives between two packages, before another transfer starts.
            if (annulation->load(std::memory_order_acquire)) {
                annule = true;
                break;
            }
            const ai::ModelInfo* info = ai::infoDuModele(id);
            const QString nom = info && !info->titre.empty() ? QString::fromStdString(info->titre)
                                                             : ModelInstaller::tr("Modèle inconnu");
            const ai::RapportInstallation r = installation(
                id, magasin,
                [this, nom](ai::PhaseInstallation phase, long long fait, long long total) {
                    const QString texte = ModelInstaller::tr("%1 · %2").arg(nom, libellePhaseModele(phase));
                    QMetaObject::invokeMethod(
                        this, [this, texte, fait, total] { emit progression(texte, fait, total); },
                        Qt::QueuedConnection);
                },
                [annulation] { return annulation->load(std::memory_order_acquire); });
            if (r.etat == ai::EtatInstallation::Installe) continue;
            const QString motif = QString::fromStdString(r.message);
            // A failure does not stop the plan: its line is kept and the next package is tried. A
            // cancel that comes back without a message ends the loop here; one that comes back
            // with a message is recorded as a failure, and the check at the top of the loop ends
            // the run if packages remain.
            if (!annulation->load(std::memory_order_acquire) || !motif.isEmpty()) {
                erreurs << ModelInstaller::tr("%1%2: %3").arg(nom, insecableModele(), motif);
            } else {
                annule = true;
                break;
            }
        }
        // Three outcomes travel in two values: a success is true, a failure is false with one line
        // per failed package, and a cancel is false with an empty text, even if earlier packages
        // had failed.
        const bool reussi = !annule && erreurs.isEmpty();
        const QString message = annule ? QString() : erreurs.join(QLatin1Char('\n'));
        // Posted to the same object after the run's progress calls, so termine reaches listeners
        // after the last progression.
        QMetaObject::invokeMethod(
            this, [this, reussi, message] { terminer(reussi, message); }, Qt::QueuedConnection);
    });
    connect(fil, &QThread::finished, fil, &QObject::deleteLater);
    fil_ = fil;
    fil->start(QThread::InheritPriority);
    return true;
}

void ModelInstaller::demanderAnnulation() {
    if (annulation_) annulation_->store(true, std::memory_order_release);
}

void ModelInstaller::terminer(bool reussi, const QString& message) {
    enCours_ = false;
    if (reussi) {
        echec_ = false;
        ServiceInstallation::instance()->marquerInstalle(modele_);
    } else if (!message.isEmpty()) {
        // A cancel arrives with an empty message and leaves echec_ as it was, so the retry texts
        // survive a cancelled retry.
        echec_ = true;
    }
    emit termine(reussi, message);
}

QList<ai::ModelId> ModelInstaller::planifierInstallation(const QList<ai::ModelId>& modeles,
                                                         const std::function<bool(ai::ModelId)>& estPresent) {
    struct Groupe {
        std::string paquet;
        QList<ai::ModelId> membres;
    };
    std::vector<Groupe> groupes;
    for (ai::ModelId id : modeles) {
        const ai::ModelInfo* info = ai::infoDuModele(id);
        if (!info) continue;
        auto it = std::find_if(groupes.begin(), groupes.end(), [&](const Groupe& g) { return g.paquet == info->paquet; });
        if (it == groupes.end()) groupes.push_back({info->paquet, {id}});
        else if (!it->membres.contains(id)) it->membres.append(id);
    }
    QList<ai::ModelId> plan;
    for (const Groupe& g : groupes) {
        // Without a predicate complet starts false and every package stays. With models 1 and 2 in
        // package A, 3 in package B, and 1 and 3 present, A is incomplete because of 2 and B is
        // dropped: the plan is {1}, where 1 stands for A.
        bool complet = bool(estPresent);
        for (ai::ModelId m : g.membres) complet = complet && estPresent(m);
        if (!complet) plan.append(g.membres.first());
    }
    return plan;
}

QString ModelInstaller::aideParDefaut() {
    return tr("Télécharge le modèle une seule fois%1; ensuite, tout fonctionne hors connexion.").arg(insecableModele());
}

QString ModelInstaller::libelleInstallation(const ModelInstaller* installeur, const QString& defaut) {
    // A null installer counts as one that has not failed, so a screen can ask for its texts before
    // creating one.
    return installeur && installeur->echec_ ? tr("Réessayer") : defaut;
}

QString ModelInstaller::aideInstallation(const ModelInstaller* installeur, const QString& defaut) {
    return installeur && installeur->echec_ ? tr("Relance le téléchargement là où il s'est arrêté.") : defaut;
}

void ModelInstaller::habiller(const ModelInstaller* installeur, QAbstractButton* bouton, const QString& libelle,
                              const QString& aide) {
    if (!bouton) return;
    bouton->setText(libelleInstallation(installeur, libelle));
    const QString texte = aideInstallation(installeur, aide);
    bouton->setToolTip(texte);
    bouton->setAccessibleDescription(texte);
}

QList<ModelInstaller::Choix> ModelInstaller::choixInstallation() {
    QList<Choix> choix;
    for (const ai::ModelInfo& info : ai::catalogue()) {
        if (info.alternative != 0) continue;
        const QString cle = QString::fromStdString(info.paquet);
        auto it = std::find_if(choix.begin(), choix.end(), [&](const Choix& c) { return c.cle == cle; });
        if (it == choix.end()) choix.append({cle, QString::fromStdString(info.titre), {info.id}});
        else it->modeles.append(info.id);
    }
    return choix;
}

QStringList ModelInstaller::clesInstallation() {
    QStringList cles;
    for (const Choix& c : choixInstallation()) cles.append(c.cle);
    return cles;
}

QList<ai::ModelId> ModelInstaller::modelesPourCles(const QStringList& cles) {
    QList<ai::ModelId> modeles;
    // Walks the choices rather than the keys, so a repeated key adds its models once and an
    // unknown key adds nothing.
    for (const Choix& c : choixInstallation())
        if (cles.contains(c.cle, Qt::CaseSensitive)) modeles.append(c.modeles);
    return modeles;
}

bool ModelInstaller::installationAutomatiqueAutorisee() {
    const QByteArray valeur = lireOptionsInstallation().installationModeles;
    // Only the exact value 1 allows; 0 or true refuses, whatever the platform.
    if (!valeur.isEmpty()) return valeur == "1";
    return !QGuiApplication::platformName().contains(QStringLiteral("offscreen"), Qt::CaseSensitive);
}

bool ModelInstaller::installable(ai::ModelId id) {
    const ai::ModelInfo* info = ai::infoDuModele(id);
    return info != nullptr && !info->empreintePaquet.empty();
}

QString ModelInstaller::texteNonInstallable() {
    return QObject::tr("Cette version ne connaît pas de source vérifiée pour ce modèle%1: il ne peut pas être "
                       "installé, et l'outil qui s'en sert reste indisponible.")
        .arg(insecableModele());
}

bool ModelInstaller::retenirSiNonInstallable(ai::ModelId id, QAbstractButton* bouton) {
    // A false return leaves the button untouched: one disabled here for another model stays
    // disabled until the caller enables it.
    if (bouton == nullptr || installable(id)) return false;
    bouton->setEnabled(false);
    bouton->setToolTip(texteNonInstallable());
    bouton->setAccessibleDescription(texteNonInstallable());
    return true;
}

}  // namespace vantorel

#include "moc_model_installer.cpp"
