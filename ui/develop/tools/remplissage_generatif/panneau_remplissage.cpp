// The generative fill's panel on the heal page: the brush size, the run,
// cancel, erase, remove and install buttons, the progress bar and the help
// line kept in step with the tool; the model files' presence, the model's
// preparation in the background and its installation.

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "ai/generatif.h"
#include "ai/installation/model_installer.h"
#include "ai/modeles_prepares.h"
#include "ai/reserve_modeles.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/remplissage_generatif/remplissage_generatif.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The title grey is a constant, so callers set this sheet once; the help text's grey follows the
// theme and has to be recomputed.
QString styleTitreGeneratif() {
    return theme::feuilleStyleTexte(QStringLiteral("QLabel"), QColor(154, 157, 165), 0,
                                    QStringLiteral("font-weight:600;padding:0;margin:0;"));
}

// Reads gTheme on each call, so the result is right only for the theme in force at that moment and
// should not be kept across a theme change.
QString styleAideGeneratif() {
    const QColor gris = theme::detail::gTheme == 2 ? QColor(90, 90, 90) : theme::detail::gTheme == 1 ? QColor(153, 153, 153)
                                                                                       : QColor(131, 134, 142);
    return theme::feuilleStyleTexte(QStringLiteral("QLabel"), gris, 11, QString());
}

QLabel* ligneAide(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    // A function is handed over rather than a finished string, so that the grey is looked up again
    // whenever the appearance is reapplied.
    theme::reappliquerApparence(l, [] { return styleAideGeneratif(); });
    return l;
}

QPushButton* boutonGeneratif(const QString& texte, const char* nom, QWidget* parent) {
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    b->setMinimumHeight(22);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

// Builds the widgets under one parentless container, whose ownership passes to the caller, and
// keeps pointers to them in e_. Visibility and enabling are not settled here: the buttons that may
// be absent start hidden and the closing majEtat decides. The methods that refresh the panel test
// these pointers for null, since they can run without a panel.
QWidget* OutilRemplissageGeneratif::construirePanneau() {
    auto* contenu = new QWidget;
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    const QString nbsp = theme::kNbsp;

    auto* titre = new QLabel(tr("Zone à effacer"), contenu);
    titre->setStyleSheet(styleTitreGeneratif());
    l->addWidget(titre);
    // The slider shows the radius as a percentage while the tool keeps a fraction: 5 on the slider
    // becomes poserRayon(0.05), and a radius of 0.12 is the slider's upper end, 12.
    e_.taille = new SliderRow(tr("Taille du pinceau"), 0.4, 12, rayon() * 100, 1, contenu);
    connect(e_.taille, &SliderRow::valueChanged, this, [this](double v) {
        poserRayon(v / 100.0);
        emit repeindre();
    });
    l->addWidget(e_.taille);
    e_.lancer = boutonGeneratif(tr("Retoucher"), "genFillRunBtn", contenu);
    poserAideWidget(e_.lancer,
                    tr("Remplit la zone peinte%1; sur une très grande photo, une large zone ressort plus douce.").arg(nbsp));
    connect(e_.lancer, &QPushButton::clicked, this, &OutilRemplissageGeneratif::lancer);
    l->addWidget(e_.lancer);
    // Looked up in the DevelopView translation context, because tr() would search this class's own
    // context and miss the entry filed there.
    e_.annuler = boutonGeneratif(QCoreApplication::translate("vantorel::DevelopView", "Annuler"), "genFillCancelBtn", contenu);
    e_.annuler->setProperty("arAnnuler", true);
    e_.annuler->hide();
    poserAideWidget(e_.annuler, tr("Arrête le calcul et garde la zone peinte pour la relancer."));
    connect(e_.annuler, &QPushButton::clicked, this, &OutilRemplissageGeneratif::annuler);
    l->addWidget(e_.annuler);
    e_.barre = new QProgressBar(contenu);
    e_.barre->setObjectName(QStringLiteral("genFillBar"));
    e_.barre->setTextVisible(false);
    e_.barre->setFixedHeight(18);
    e_.barre->hide();
    l->addWidget(e_.barre);
    e_.effacer = boutonGeneratif(tr("Effacer le tracé"), "genFillClearBtn", contenu);
    // Undoes the 22-pixel minimum set by boutonGeneratif, as this button is drawn as a flat link.
    e_.effacer->setMinimumHeight(0);
    e_.effacer->setProperty("lien", true);
    e_.effacer->setFlat(true);
    e_.effacer->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    poserAideWidget(e_.effacer, tr("Efface le tracé du pinceau sans toucher à la photo (Échap)."));
    connect(e_.effacer, &QPushButton::clicked, this, &OutilRemplissageGeneratif::effacerMasque);
    l->addWidget(e_.effacer, 0, Qt::AlignLeft);
    e_.retirer = boutonGeneratif(tr("Retirer le dernier remplissage"), "genFillUndoBtn", contenu);
    e_.retirer->hide();
    connect(e_.retirer, &QPushButton::clicked, this, &OutilRemplissageGeneratif::retirerDernier);
    l->addWidget(e_.retirer);
    e_.installer = boutonGeneratif(tr("Installer le modèle…"), "genFillInstallBtn", contenu);
    e_.installer->hide();
    connect(e_.installer, &QPushButton::clicked, this, &OutilRemplissageGeneratif::installerModeles);
    l->addWidget(e_.installer);
    e_.mention = new QLabel(contenu);
    e_.mention->setObjectName(QStringLiteral("genFillLabel"));
    e_.mention->setStyleSheet(styleTitreGeneratif());
    e_.mention->setWordWrap(true);
    e_.mention->hide();
    l->addWidget(e_.mention);
    e_.aide = ligneAide(QString(), contenu);
    e_.aide->setObjectName(QStringLiteral("genFillInfo"));
    l->addWidget(e_.aide);

    // The unique connection keeps majEtat from running twice per signal if the panel is built
    // again.
    connect(this, &OutilRemplissageGeneratif::etatChange, this, &OutilRemplissageGeneratif::majEtat,
            Qt::UniqueConnection);
    connect(this, &OutilRemplissageGeneratif::rayonChange, this, [this](double r) {
        if (e_.taille == nullptr) return;
        // Without the blocker, setValue would emit valueChanged, which calls poserRayon again with
        // a value that has gone through the slider's own range and rounding.
        const QSignalBlocker bloque(e_.taille);
        e_.taille->setValue(r * 100);
    });
    // Gives the empty help line its first text and shows or hides the buttons according to the
    // current state.
    majEtat();
    return contenu;
}

// A directly supplied engine needs no files, so it answers first. Otherwise the model store is
// inspected once and the answer kept in poidsOk: majEtat asks on every refresh, five times a
// second during a run, and must not search the disk each time. Clearing poidsConnus forces a new
// look.
bool OutilRemplissageGeneratif::poidsPresents() const {
    if (moteur_) return true;
    if (!e_.poidsConnus) {
        e_.poidsOk = ai::modelesGeneratifManquants(ai::ModelStore(ai::ModelStore::racineParDefaut())).empty();
        e_.poidsConnus = true;
    }
    return e_.poidsOk;
}

// Tells whether the run should be described as waiting for the model. During the first second the
// answer is no, so a quick start does not flash a loading text: at 400 ms it is false whatever the
// model's state, at 1200 ms it is true unless the model is ready.
bool OutilRemplissageGeneratif::attenteModeleVisible() const {
    if (e_.chrono.isValid() && e_.chrono.elapsed() < 1000) return false;
    return !ai::ReserveModeles::instance()->pret(ai::OutilIA::Generatif, ai::ModelStore::racineParDefaut());
}

// Returns a reference to the pointer itself, not a copy, so installerModeles can fill the slot.
// The slot comes from the link when one is set, which lets several tools share one installer;
// otherwise it is this tool's own member.
ModelInstaller*& OutilRemplissageGeneratif::emplacementInstallateur() const {
    return liens_.installateur ? liens_.installateur() : installateurPropre_;
}

// Recomputes the whole panel from the current state instead of applying changes one by one, so it
// can be called at any time and as often as needed. Code that alters the run, the zone, the fills,
// the message or the model files calls it afterwards.
void OutilRemplissageGeneratif::majEtat() {
    const bool calcul = calculVisible();
    const bool installe = poidsPresents();
    const bool peint = masquePeint();
    // True from the cancel request until the background run has really returned, because
    // calculLance falls only in surCalculFini.
    const bool annulation = e_.calculLance && e_.annulationDemandee;
    const bool remplissages = !session().params().genFills.empty();
    if (e_.lancer != nullptr) {
        e_.lancer->setVisible(installe);
        e_.lancer->setEnabled(installe && !calcul && peint);
    }
    if (e_.annuler != nullptr) {
        e_.annuler->setVisible(calcul || annulation);
        e_.annuler->setEnabled(calcul && !annulation);
        poserAideWidget(e_.annuler, annulation ? QCoreApplication::translate("vantorel::DevelopView", "Annulation en cours…")
                                             : tr("Arrête le calcul et garde la zone peinte pour la relancer."));
    }
    if (e_.effacer != nullptr) e_.effacer->setEnabled(!calcul && peint);
    if (e_.retirer != nullptr) {
        e_.retirer->setVisible(remplissages);
        e_.retirer->setEnabled(remplissages && !calcul);
    }
    if (e_.installer != nullptr) e_.installer->setVisible(!installe);
    // majAide uses the bar and the help line without testing them, so both must exist here.
    if (e_.barre != nullptr && e_.aide != nullptr) majAide(calcul, installe, peint);
    majBandeau();
}

// Picks the text by how far the run has got: the step count once a step is done, then the wait for
// the model, then the elapsed whole seconds (12 300 ms gives 12). When another photo is on screen,
// the text names the photo the run belongs to.
QString OutilRemplissageGeneratif::texteAideCalcul() const {
    const QString nbsp = theme::kNbsp;
    const QString attente =
        ai::modelesPrepares() ? tr("Chargement du modèle…") : tr("Préparation du modèle (première utilisation)…");
    // The counter does not exist before the first launch; that reads as zero steps. It is atomic
    // because the background run advances it while this thread reads it.
    const int a = e_.avancement ? e_.avancement->load() : 0;
    const bool meme = photoAffichee();
    if (a >= 1)
        return meme ? tr("Retouche%1: %2 sur %3").arg(nbsp).arg(a).arg(e_.pasTotal)
                    : tr("Retouche de «\u00a0%1\u00a0»%2: %3 sur %4").arg(e_.photoNom, nbsp).arg(a).arg(e_.pasTotal);
    if (attenteModeleVisible())
        return meme ? attente : tr("Remplissage de «\u00a0%1\u00a0»\u00a0: %2").arg(e_.photoNom, attente);
    return meme ? tr("Remplissage… %1 s").arg(e_.chrono.elapsed() / 1000)
                : tr("Remplissage de «\u00a0%1\u00a0»… %2 s").arg(e_.photoNom).arg(e_.chrono.elapsed() / 1000);
}

// The help line shows one text, chosen by priority: the run in progress, then the last message,
// then the missing model, a preparation under way, a painted zone, and finally the invitation to
// paint. A message therefore hides the lower texts until something clears it.
void OutilRemplissageGeneratif::majAide(bool calcul, bool installe, bool peint) {
    const QString nbsp = theme::kNbsp;
    const QString attente =
        ai::modelesPrepares() ? tr("Chargement du modèle…") : tr("Préparation du modèle (première utilisation)…");
    const int a = e_.avancement ? e_.avancement->load() : 0;
    e_.barre->setVisible(calcul);
    if (calcul) {
        QString texteBarre;
        if (a >= 1) {
            // The maximum is kept at 1 or more because Qt shows a bar with range 0 to 0 as busy;
            // the value is capped so that a counter past the total still fits.
            e_.barre->setRange(0, std::max(e_.pasTotal, 1));
            e_.barre->setValue(std::min(e_.pasTotal, a));
            texteBarre = tr("Retouche%1: %2 sur %3").arg(nbsp).arg(a).arg(e_.pasTotal);
        } else {
            // With no step finished there is nothing to measure, and the 0 to 0 range gives the
            // moving busy display.
            e_.barre->setRange(0, 0);
            texteBarre = attenteModeleVisible() ? attente : tr("Préparation de la retouche…");
        }
        // The bar draws no text of its own, so the progress is given through the tooltip and the
        // accessibility fields.
        e_.barre->setToolTip(texteBarre);
        e_.barre->setAccessibleDescription(texteBarre);
        e_.barre->setAccessibleName(texteBarre);
        e_.aide->setText(texteAideCalcul());
    } else if (!e_.message.isEmpty()) {
        e_.aide->setText(e_.message);
    } else if (!installe) {
        e_.aide->setText(tr("Le modèle (1,25 Go) n'est pas installé. Comptez 6,2 Go sur le disque une fois en place."));
    } else if (e_.preparationLancee && e_.prepaChrono.isValid() && e_.prepaChrono.elapsed() >= 1000) {
        e_.aide->setText(peint ? tr("Zone prête. %1").arg(attente) : tr("%1 Peignez la zone en attendant.").arg(attente));
    } else if (peint) {
        e_.aide->setText(tr("Zone prête. Le remplissage prend une dizaine de secondes."));
    } else {
        e_.aide->setText(
            tr("Peignez la zone à effacer, puis cliquez sur «\u00a0Retoucher\u00a0». Comptez une dizaine de secondes."));
    }
    const ModelInstaller* partage = emplacementInstallateur();
    const bool installation = partage != nullptr && partage->enCours();
    // The help line and button are handed over only when neither a message nor a running
    // installation needs them.
    if (!calcul && !installe && e_.message.isEmpty() && !installation && e_.installer != nullptr)
        ServiceInstallation::instance()->habiller(ai::kModeleGeneratifDenoiseur, e_.aide, e_.installer, [this] {
            oublierEtatPoids();
            majEtat();
        });
    // The order of the tests matters: retenirSiNonInstallable is called on the button even when a
    // message is showing, and only the replacement of the help text depends on the message being
    // empty.
    if (!calcul && !installe && !installation &&
        ModelInstaller::retenirSiNonInstallable(ai::kModeleGeneratifDenoiseur, e_.installer) && e_.message.isEmpty())
        e_.aide->setText(ModelInstaller::texteNonInstallable());
}

// Starts the model's preparation so that it can be under way while the zone is being painted. It
// does nothing during another preparation or a run. A preparer set on the tool takes precedence;
// the installed one is used only when no direct engine is set and the files are present.
void OutilRemplissageGeneratif::preparerModele() {
    if (e_.preparationLancee || e_.calculLance) return;
    PreparateurGenFill preparateur = preparateur_;
    if (!preparateur) {
        if (moteur_ || !poidsPresents()) return;
        preparateur = preparateurGenFillInstalle();
        if (!preparateur) return;
    }
    annulationPreparation_ = std::make_shared<CancelToken>();
    e_.prepaChrono.restart();
    // The preparation text appears from 1000 ms on, and the periodic timer runs only for fills, so
    // this single refresh just past the threshold is what brings it up.
    QTimer::singleShot(1100, Qt::PreciseTimer, this, &OutilRemplissageGeneratif::majEtat);
    std::shared_ptr<CancelToken> annulation = annulationPreparation_;
    e_.preparationLancee = true;
    // The background function holds copies of the preparer and token and does not touch the tool;
    // members are updated in the completion callback.
    e_.tachePreparation->lancer([preparateur, annulation](const CancelToken&) { return preparateur(annulation.get()); },
                                [this](bool reussie) {
                                    e_.preparationLancee = false;
                                    e_.preparationReussie = reussie;
                                    majEtat();
                                });
}

// Creates the installer on first use and connects it then, so a later press reuses it without
// doubling the handlers.
void OutilRemplissageGeneratif::installerModeles() {
    ModelInstaller*& installateur = emplacementInstallateur();
    if (installateur == nullptr) {
        installateur = new ModelInstaller(this);
        connect(installateur, &ModelInstaller::progression, this, [this](const QString& texte, qint64 recus, qint64 total) {
            if (e_.aide == nullptr) return;
            // Below 1 the total is unknown and would also divide by zero, so the plain text is
            // shown. Otherwise the percentage is truncated: 312 of 1250 gives 24.
            e_.aide->setText(total < 1 ? texte : tr("%1\u00a0: %2 %").arg(texte).arg(recus * 100 / total));
        });
        connect(installateur, &ModelInstaller::termine, this, [this](bool ok, const QString& message) {
            // Must come before preparerModele, which asks poidsPresents and would give up on the
            // remembered absence.
            e_.poidsConnus = false;
            if (e_.installer != nullptr)
                ModelInstaller::habiller(emplacementInstallateur(), e_.installer, tr("Installer le modèle…"),
                                         ModelInstaller::aideParDefaut());
            if (ok) {
                if (actif()) preparerModele();
                e_.message = tr("Modèle installé.");
            } else {
                // A failure that carries no message is reported as a cancellation.
                e_.message = !message.isEmpty() ? tr("Installation impossible\u00a0: %1").arg(message)
                                              : tr("Installation annulée.");
            }
            majEtat();
        });
    }
    installateur->lancer(ai::kModeleGeneratifDenoiseur);
    e_.message = tr("Installation du modèle…");
    majEtat();
}

}  // namespace vantorel
