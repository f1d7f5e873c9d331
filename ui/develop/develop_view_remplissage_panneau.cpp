// The generative fill's panel on the heal page: the brush size, the run,
// cancel, erase, remove and install buttons, the progress bar and the help
// line kept in step with the tool; the model files' presence, the model's
// preparation in the background and its installation.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "ai/generatif.h"
#include "ai/installation/model_installer.h"
#include "ai/modeles_prepares.h"
#include "ai/reserve_modeles.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_apercus_ia.h"
#include "ui/develop/develop_view_remplissage.h"
#include "ui/develop/tools/outil_remplissage_generatif.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Builds the fill panel and keeps its widgets in the view's shared fill state, from which one
// refresh method recomputes visibility, enabled state and texts. User actions, the tool's signals,
// a timer, the end of the preparation and the installer all lead back to that refresh. The
// presence of the model files is remembered between refreshes, so it has to be forgotten before a
// refresh that follows an installation. Preparation runs on a worker thread with its own cancel
// token.
QString styleTitreGeneratif() {
    return theme::feuilleStyleTexte(QStringLiteral("QLabel"), QColor(154, 157, 165), 0,
                                    QStringLiteral("font-weight:600;padding:0;margin:0;"));
}

QString styleAideGeneratif() {
    const QColor gris = theme::detail::gTheme == 2 ? QColor(90, 90, 90) : theme::detail::gTheme == 1 ? QColor(153, 153, 153)
                                                                                       : QColor(131, 134, 142);
    return theme::feuilleStyleTexte(QStringLiteral("QLabel"), gris, 11, QString());
}

QLabel* ligneAide(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    // The style is handed over as a function, not as a finished string, so that calling it again
    // picks the grey of the theme current at that moment.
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

// The returned widget has no parent, so the caller must place it in the view. The pointers stored
// in the state along the way are what genFillMajEtat works on, which is why it is called once at
// the end: the buttons start with provisional visibility and the help line starts empty.
QWidget* DevelopView::buildGenFillPanel() {
    EtatRemplissageVue& e = etatRemplissage();
    auto* contenu = new QWidget;
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    const QString nbsp = theme::kNbsp;

    auto* titre = new QLabel(tr("Zone à effacer"), contenu);
    titre->setStyleSheet(styleTitreGeneratif());
    l->addWidget(titre);
    // The slider counts in percent and the tool in fractions: a radius of 0.05 shows as 5, and the
    // bounds 0.4 and 12 stand for 0.004 and 0.12. The factor of 100 must stay the same in both
    // directions.
    e.taille = new SliderRow(tr("Taille du pinceau"), 0.4, 12, remplissage_->rayon() * 100, 1, contenu);
    connect(e.taille, &SliderRow::valueChanged, this, [this](double v) {
        remplissage_->poserRayon(v / 100.0);
        update();
    });
    l->addWidget(e.taille);
    e.lancer = boutonGeneratif(tr("Retoucher"), "genFillRunBtn", contenu);
    poserAideWidget(e.lancer,
                    tr("Remplit la zone peinte%1; sur une très grande photo, une large zone ressort plus douce.").arg(nbsp));
    connect(e.lancer, &QPushButton::clicked, this, &DevelopView::genFillLancer);
    l->addWidget(e.lancer);
    e.annuler = boutonGeneratif(tr("Annuler"), "genFillCancelBtn", contenu);
    e.annuler->setProperty("arAnnuler", true);
    e.annuler->hide();
    poserAideWidget(e.annuler, tr("Arrête le calcul et garde la zone peinte pour la relancer."));
    connect(e.annuler, &QPushButton::clicked, this, &DevelopView::genFillAnnuler);
    l->addWidget(e.annuler);
    e.barre = new QProgressBar(contenu);
    e.barre->setObjectName(QStringLiteral("genFillBar"));
    e.barre->setTextVisible(false);
    e.barre->setFixedHeight(18);
    e.barre->hide();
    l->addWidget(e.barre);
    e.effacer = boutonGeneratif(tr("Effacer le tracé"), "genFillClearBtn", contenu);
    e.effacer->setMinimumHeight(0);
    e.effacer->setProperty("lien", true);
    e.effacer->setFlat(true);
    e.effacer->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    poserAideWidget(e.effacer, tr("Efface le tracé du pinceau sans toucher à la photo (Échap)."));
    connect(e.effacer, &QPushButton::clicked, this, &DevelopView::genFillEffacerMasque);
    l->addWidget(e.effacer, 0, Qt::AlignLeft);
    e.retirer = boutonGeneratif(tr("Retirer le dernier remplissage"), "genFillUndoBtn", contenu);
    e.retirer->hide();
    connect(e.retirer, &QPushButton::clicked, this, &DevelopView::genFillRetirerDernier);
    l->addWidget(e.retirer);
    e.installer = boutonGeneratif(tr("Installer le modèle…"), "genFillInstallBtn", contenu);
    e.installer->hide();
    connect(e.installer, &QPushButton::clicked, this, &DevelopView::genFillInstallerModeles);
    l->addWidget(e.installer);
    e.mention = new QLabel(contenu);
    e.mention->setObjectName(QStringLiteral("genFillLabel"));
    e.mention->setStyleSheet(styleTitreGeneratif());
    e.mention->setWordWrap(true);
    e.mention->hide();
    l->addWidget(e.mention);
    e.aide = ligneAide(QString(), contenu);
    e.aide->setObjectName(QStringLiteral("genFillInfo"));
    l->addWidget(e.aide);

    // The unique connection keeps a second build of the panel from running the refresh twice for
    // one signal.
    connect(remplissage_, &OutilRemplissageGeneratif::etatChange, this, &DevelopView::genFillMajEtat,
            Qt::UniqueConnection);
    connect(remplissage_, &OutilRemplissageGeneratif::rayonChange, this, [this](double rayon) {
        // The slider is read from the state when the signal arrives, not captured, so the pointer
        // in force at that time is the one used.
        SliderRow* s = etatRemplissage().taille;
        if (s == nullptr) return;
        // Without the blocker, setValue would emit valueChanged and send the radius back to the
        // tool that has just announced it.
        const QSignalBlocker bloque(s);
        s->setValue(rayon * 100);
    });
    genFillMajEtat();
    return contenu;
}

// An engine set in genFillMoteur counts as present without looking at the disk. Otherwise the
// model store is questioned once and the answer kept, since each refresh asks again; the method is
// const yet fills that cache in the shared state.
bool DevelopView::genFillPoidsPresents() const {
    if (genFillMoteur) return true;
    EtatRemplissageVue& e = etatRemplissage();
    if (!e.poidsConnus) {
        e.poidsOk = ai::modelesGeneratifManquants(ai::ModelStore(ai::ModelStore::racineParDefaut())).empty();
        e.poidsConnus = true;
    }
    return e.poidsOk;
}

// Drops the validity flag alone; the disk is read at the next call of genFillPoidsPresents, not
// here.
void DevelopView::genFillOublierEtatPoids() { etatRemplissage().poidsConnus = false; }

// Holds the waiting text back during the first second of a run, so a short load does not flash it:
// at 600 ms the answer is false, at 1500 ms it depends on whether the model is ready. A timer that
// was never started skips this delay.
bool DevelopView::genFillAttenteModeleVisible() const {
    const EtatRemplissageVue& e = etatRemplissage();
    if (e.chrono.isValid() && e.chrono.elapsed() < 1000) return false;
    return !ai::ReserveModeles::instance()->pret(ai::OutilIA::Generatif, ai::ModelStore::racineParDefaut());
}

// Recomputes the whole panel from the current state, so it can be called at any time and
// repeatedly. Every widget is tested for null because the refresh may run without the panel having
// been built.
void DevelopView::genFillMajEtat() {
    EtatRemplissageVue& e = etatRemplissage();
    const bool calcul = genFillCalculVisible();
    const bool installe = genFillPoidsPresents();
    const bool peint = genFillMasquePeint();
    // True between the cancel request and the moment the worker really stops. The cancel button
    // then stays visible but disabled, so the request is acknowledged and cannot be repeated.
    const bool annulation = e.surveillant->isRunning() && e.annulationDemandee;
    const bool remplissages = !session_.params().genFills.empty();
    const QString nbsp = theme::kNbsp;
    if (e.lancer != nullptr) {
        e.lancer->setVisible(installe);
        e.lancer->setEnabled(installe && !calcul && peint);
    }
    if (e.annuler != nullptr) {
        e.annuler->setVisible(calcul || annulation);
        e.annuler->setEnabled(calcul && !annulation);
        poserAideWidget(e.annuler, annulation ? tr("Annulation en cours…")
                                              : tr("Arrête le calcul et garde la zone peinte pour la relancer."));
    }
    if (e.effacer != nullptr) e.effacer->setEnabled(!calcul && peint);
    if (e.retirer != nullptr) {
        e.retirer->setVisible(remplissages);
        e.retirer->setEnabled(remplissages && !calcul);
    }
    if (e.installer != nullptr) e.installer->setVisible(!installe);
    if (e.barre != nullptr && e.aide != nullptr) {
        const QString attente =
            ai::modelesPrepares() ? tr("Chargement du modèle…") : tr("Préparation du modèle (première utilisation)…");
        // The progress counter may not exist yet; it then counts as zero, which selects the
        // preparation texts below.
        const int a = e.avancement ? e.avancement->load() : 0;
        const bool meme = genFillPhotoAffichee();
        e.barre->setVisible(calcul);
        if (calcul) {
            QString texteBarre;
            if (a >= 1) {
                // Qt draws a range of 0 to 0 as a busy bar, so the maximum is kept at 1 or more
                // once steps are counted. The value is capped at the total because QProgressBar
                // ignores a value outside its range.
                e.barre->setRange(0, std::max(e.pasTotal, 1));
                e.barre->setValue(std::min(e.pasTotal, a));
                texteBarre = tr("Retouche%1: %2 sur %3").arg(nbsp).arg(a).arg(e.pasTotal);
            } else {
                // No step is finished yet: the empty range gives a moving bar without a
                // percentage.
                e.barre->setRange(0, 0);
                texteBarre = genFillAttenteModeleVisible() ? attente : tr("Préparation de la retouche…");
            }
            // The bar shows no text of its own, so the progress goes to the tooltip and to the
            // accessible name and description.
            e.barre->setToolTip(texteBarre);
            e.barre->setAccessibleDescription(texteBarre);
            e.barre->setAccessibleName(texteBarre);
            QString aide;
            if (a >= 1)
                aide = meme ? tr("Retouche%1: %2 sur %3").arg(nbsp).arg(a).arg(e.pasTotal)
                            : tr("Retouche de «\u00a0%1\u00a0»%2: %3 sur %4").arg(e.photoNom, nbsp).arg(a).arg(e.pasTotal);
            else if (genFillAttenteModeleVisible())
                aide = meme ? attente : tr("Remplissage de «\u00a0%1\u00a0»\u00a0: %2").arg(e.photoNom, attente);
            else
                aide = meme ? tr("Remplissage… %1 s").arg(e.chrono.elapsed() / 1000)
                            : tr("Remplissage de «\u00a0%1\u00a0»… %2 s").arg(e.photoNom).arg(e.chrono.elapsed() / 1000);
            // When the displayed photo is not the one being computed, the text names the photo
            // concerned. Elapsed time is cut to whole seconds: 3700 ms reads as 3 s.
            e.aide->setText(aide);
        } else if (!e.message.isEmpty()) {
            // Outside a run, a stored message takes precedence over the missing model, the
            // preparation and the painted zone, in that order. As long as it is not empty, those
            // texts stay hidden.
            e.aide->setText(e.message);
        } else if (!installe) {
            e.aide->setText(tr("Le modèle (1,25 Go) n'est pas installé. Comptez 6,2 Go sur le disque une fois en place."));
        } else if (e.prepaSurveillant->isRunning() && e.prepaChrono.isValid() && e.prepaChrono.elapsed() >= 1000) {
            e.aide->setText(peint ? tr("Zone prête. %1").arg(attente) : tr("%1 Peignez la zone en attendant.").arg(attente));
        } else if (peint) {
            e.aide->setText(tr("Zone prête. Le remplissage prend une dizaine de secondes."));
        } else {
            e.aide->setText(
                tr("Peignez la zone à effacer, puis cliquez sur «\u00a0Retoucher\u00a0». Comptez une dizaine de secondes."));
        }
        // While an installation runs, the progress handler writes to the help line itself; the two
        // steps below are skipped so that they do not compete for the line and the button.
        const bool installation = etatApercusIa().installateurModeles != nullptr &&
                                  etatApercusIa().installateurModeles->enCours();
        if (!calcul && !installe && e.message.isEmpty() && !installation && e.installer != nullptr)
            ServiceInstallation::instance()->habiller(ai::kModeleGeneratifDenoiseur, e.aide, e.installer, [this] {
                // The remembered absence must be forgotten first, or the refresh would read it
                // again and keep offering the installation.
                genFillOublierEtatPoids();
                genFillMajEtat();
            });
        // The order of the conditions matters: the button is handled even when a message is
        // displayed, and only the replacement of the help text depends on the message being empty.
        if (!calcul && !installe && !installation &&
            ModelInstaller::retenirSiNonInstallable(ai::kModeleGeneratifDenoiseur, e.installer) && e.message.isEmpty())
            e.aide->setText(ModelInstaller::texteNonInstallable());
    }
    majBandeauGeneratif();
}

void DevelopView::genFillPreparerModele() {
    EtatRemplissageVue& e = etatRemplissage();
    // One preparation at a time, and none during a fill. Past this point the chronometer and the
    // token can be replaced without disturbing a running task.
    if (e.prepaSurveillant->isRunning() || e.surveillant->isRunning()) return;
    // A preparer set on the view is used as it is, without checking the files. The installed one
    // is used only if no engine has been substituted and the files are present.
    PreparateurGenFill preparateur = genFillPreparateur;
    if (!preparateur) {
        if (genFillMoteur || !genFillPoidsPresents()) return;
        preparateur = preparateurGenFillInstalle();
        if (!preparateur) return;
    }
    // Each preparation gets a fresh token, so an earlier cancellation cannot stop it. The tool
    // receives the same token.
    e.prepaAnnulation = std::make_shared<CancelToken>();
    remplissage_->poserAnnulationPreparation(e.prepaAnnulation);
    e.prepaChrono.restart();
    // The help line mentions the preparation from 1000 ms on. This refresh at 1100 ms falls just
    // after that threshold; without it the text would wait for some other event.
    QTimer::singleShot(1100, Qt::PreciseTimer, this, &DevelopView::genFillMajEtat);
    // The worker captures this copy rather than the view: it keeps the token alive until the task
    // ends, even if the state has dropped its own.
    std::shared_ptr<CancelToken> annulation = e.prepaAnnulation;
    e.prepaSurveillant->setFuture(
        QtConcurrent::run([preparateur, annulation] { return preparateur(annulation.get()); }));
}

// The outcome of the preparation is not read here; the refresh derives the texts from the state,
// whether it succeeded or not.
void DevelopView::onGenFillPrepaFinie() { genFillMajEtat(); }

void DevelopView::genFillInstallerModeles() {
    EtatRemplissageVue& e = etatRemplissage();
    EtatApercusIaVue& ia = etatApercusIa();
    // The installer is created at first use and then reused, so the handlers below are connected
    // once and not at each click. The view owns it as its parent.
    if (ia.installateurModeles == nullptr) {
        ia.installateurModeles = new ModelInstaller(this);
        connect(ia.installateurModeles, &ModelInstaller::progression, this,
                [this](const QString& texte, qint64 recus, qint64 total) {
                    QLabel* aide = etatRemplissage().aide;
                    if (aide == nullptr) return;
                    // An unknown total shows the text alone and avoids a division by zero.
                    // Multiplying before dividing keeps the integer percentage: 300 of 1200 gives
                    // 25, whereas 300 / 1200 would give 0.
                    aide->setText(total < 1 ? texte : tr("%1\u00a0: %2 %").arg(texte).arg(recus * 100 / total));
                });
        connect(ia.installateurModeles, &ModelInstaller::termine, this, [this](bool ok, const QString& message) {
            EtatRemplissageVue& r = etatRemplissage();
            // This must come before the preparation is started, since genFillPreparerModele asks
            // whether the files are present and would give up on the old answer.
            r.poidsConnus = false;
            if (r.installer != nullptr)
                ModelInstaller::habiller(etatApercusIa().installateurModeles, r.installer, tr("Installer le modèle…"),
                                         ModelInstaller::aideParDefaut());
            if (ok) {
                // The model is prepared at once only if the tool is in use.
                if (remplissage_->actif()) genFillPreparerModele();
                r.message = tr("Modèle installé.");
            } else {
                // A failure without a message is presented as a cancellation.
                r.message = !message.isEmpty() ? tr("Installation impossible\u00a0: %1").arg(message)
                                               : tr("Installation annulée.");
            }
            genFillMajEtat();
        });
    }
    ia.installateurModeles->lancer(ai::kModeleGeneratifDenoiseur);
    // A refresh during the download shows this text again until the next progress report replaces
    // it, because a stored message has precedence.
    e.message = tr("Installation du modèle…");
    genFillMajEtat();
}

}  // namespace vantorel
