/*
 * Orders the chosen views, stacks them on a pool task and shows the steps and the outcome.
 * lancer() hands the worker copies of what it needs; the worker sends back EtapePile messages,
 * which go to avancer() while the run lasts and to conclure() at its end. The dialog and the
 * worker share one stop token: arreter() and the destructor raise it, and lancer() lowers it
 * before a new run. enCours_ is true from launch until the final message is handled, and it turns
 * away a second launch or a stray stop.
 */
#include "ui/merge/focus_stack_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/merge/fondu_progression.h"
#include "ui/merge/hdr_batch_dialog.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// One message from the worker. While fin is false only texte, fait and total carry meaning; the
// last message sets fin and fills ok, annule, message and sortie instead.
struct EtapePile {
    bool fin = false;
    std::string texte;
    int fait = 0;
    int total = 0;
    bool ok = false;
    bool annule = false;
    std::string message;
    std::string sortie;
};

constexpr int kPrioritePile = -10;

// Runs when etapeFusion is empty. The parameter list has to stay the same as EtapeFusion's, since
// lancer() wraps this function in one.
bool pileParDefaut(const std::vector<std::string>& chemins, std::string* sortie, bool aligner,
                   const stacking::ProgressionEmpilement& progression, const CancelToken* arret, std::string* erreur) {
    stacking::OptionsEmpilement o;
    o.aligner = aligner;
    o.alignement.tailleAnalyse = 2048;
    o.alignement.iterations = 600;
    o.alignement.seuilPixels = 2.0;
    o.fusion.niveaux = 5;
    o.fusion.rayon = 0;
    o.fusion.epsilon = 0.001f;
    o.fusion.hauteurBande = 512;
    o.fusion.niveauxNettete = 3;
    return stacking::empilerVersDng(chemins, sortie, o, progression, arret, erreur, nullptr);
}

}  // namespace

// Steps are recognised by how the engine's unaccented label begins, so a label reworded there
// falls through to the last line and is shown untranslated. fait counts from zero here: 0 of 5
// reads as view 1 of 5.
QString texteEtapeEmpilement(const QString& etape, int fait, int total) {
    if (etape.startsWith(QLatin1String("Lecture")))
        return FocusStackDialog::tr("Lecture de la vue %1 sur %2…").arg(fait + 1).arg(total);
    if (etape.startsWith(QLatin1String("Alignement")))
        return FocusStackDialog::tr("Alignement de la vue %1 sur %2…").arg(fait + 1).arg(total);
    if (etape.startsWith(QLatin1String("Fusion de")))
        return FocusStackDialog::tr("Fusion de la vue %1 sur %2…").arg(fait + 1).arg(total);
    if (etape.startsWith(QLatin1String("Nettete"))) return FocusStackDialog::tr("Netteté de la vue 1…");
    if (etape.startsWith(QLatin1String("Fusion terminee"))) return FocusStackDialog::tr("Écriture du DNG…");
    return etape;
}

FocusStackDialog::FocusStackDialog(const QList<PhotoRecord>& selection, QWidget* parent)
    : QDialog(parent), vues_(selection), arret_(std::make_shared<CancelToken>()) {
    tache_ = std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs);
    // Dates are compared as text, then file names break ties; views equal on both keep their
    // selection order. This order matters beyond display: the first view names the output file,
    // and pileFusionnee hands the sources over in the same order.
    std::stable_sort(vues_.begin(), vues_.end(), [](const PhotoRecord& a, const PhotoRecord& b) {
        const std::string& ta = a.captured_at.str();
        const std::string& tb = b.captured_at.str();
        if (ta != tb) return ta < tb;
        return a.file_name.str() < b.file_name.str();
    });
    const int n = int(vues_.size());
    setObjectName(QStringLiteral("dialogueMiseAuPoint"));
    setWindowTitle(tr("Fusion de mise au point (%1)").arg(compteEtNom(n, tr("photo"))));
    setMinimumWidth(500);
    auto* colonne = new QVBoxLayout(this);
    resume_ = new QLabel(this);
    resume_->setObjectName(QStringLiteral("mapResume"));
    resume_->setWordWrap(true);
    if (n >= 2 && n <= 30)
        resume_->setText(tr("%1, de %2 à %3. Elles sont alignées puis fusionnées en un DNG net partout, empilé avec ses "
                            "sources.")
                             .arg(compteEtNom(n, tr("photo")), nomAffichePhoto(vues_.first()),
                                  nomAffichePhoto(vues_.last())));
    else if (n > 30)
        resume_->setText(tr("%1 sélectionnées%2: la fusion en accepte trente au plus.")
                             .arg(compteEtNom(n, tr("photo")), theme::kNbsp));
    else
        resume_->setText(tr("Sélectionnez au moins deux vues de la même scène, chacune nette sur un plan différent."));
    colonne->addWidget(resume_);

    aligner_ = new QCheckBox(tr("Aligner les vues (grandissement et léger bougé)"), this);
    aligner_->setObjectName(QStringLiteral("mapAligner"));
    aligner_->setChecked(true);
    poserAideWidget(aligner_, tr("Corrige l'échelle, la rotation et le décalage entre les vues."));
    colonne->addWidget(aligner_);

    // The bar sits in a row of fixed height, so showing or hiding it does not shift the rest of
    // the dialog.
    auto* rangee = new QWidget(this);
    rangee->setFixedHeight(18);
    auto* rangeeColonne = new QVBoxLayout(rangee);
    rangeeColonne->setContentsMargins(0, 0, 0, 0);
    progression_ = new QProgressBar(rangee);
    progression_->setObjectName(QStringLiteral("mapProgression"));
    progression_->setRange(0, std::max(n, 1));
    progression_->setValue(0);
    progression_->hide();
    rangeeColonne->addWidget(progression_, 0, Qt::AlignVCenter);
    colonne->addWidget(rangee);

    etat_ = new QLabel(this);
    etat_->setObjectName(QStringLiteral("mapEtat"));
    etat_->setWordWrap(true);
    colonne->addWidget(etat_);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    arreter_ = new QPushButton(tr("Annuler"), this);
    arreter_->setObjectName(QStringLiteral("mapArreter"));
    arreter_->setProperty("arAnnuler", true);
    poserAideWidget(arreter_, tr("Arrête la fusion%1; aucun fichier n'est créé.").arg(theme::kNbsp));
    arreter_->hide();
    fermer_ = new QPushButton(tr("Fermer"), this);
    fermer_->setObjectName(QStringLiteral("mapFermer"));
    fusionner_ = new QPushButton(tr("Fusionner"), this);
    fusionner_->setObjectName(QStringLiteral("mapFusionner"));
    poserAideWidget(fusionner_, tr("Fusionne les vues en un DNG net partout."));
    fusionner_->setEnabled(selectionValide());
    fusionner_->setDefault(selectionValide());
    boutons->addWidget(arreter_);
    boutons->addWidget(fermer_);
    boutons->addWidget(fusionner_);
    colonne->addLayout(boutons);
    connect(fusionner_, &QPushButton::clicked, this, &FocusStackDialog::lancer);
    connect(arreter_, &QPushButton::clicked, this, &FocusStackDialog::arreter);
    connect(fermer_, &QPushButton::clicked, this, &QDialog::reject);
}

// The stop token must be raised before the task is released. The worker ignores the token the task
// gives it and passes only arret_ to the stack, so without this line the wait could last for the
// whole stack.
FocusStackDialog::~FocusStackDialog() {
    arret_->cancel();
    tache_.reset();  // cancels its deliveries and waits for the stack
}

bool FocusStackDialog::selectionValide() const { return vues_.size() >= 2 && vues_.size() <= 30; }

void FocusStackDialog::lancer() {
    if (enCours_ || !selectionValide()) return;
    // The token stays raised after a cancelled run. Left so, it would tell the next run to stop
    // and make avancer() drop its progress.
    arret_->reset();
    std::vector<std::string> chemins;
    for (const PhotoRecord& v : vues_) chemins.push_back(v.file_path.str());
    // This is the proposed path only. The step receives it by pointer and may change it, which is
    // why the final message writes sortie_ again.
    sortie_ = QString::fromStdString(stacking::cheminSortie(chemins.front()));
    fusionner_->setEnabled(false);
    fermer_->setEnabled(false);
    aligner_->setEnabled(false);
    arreter_->setEnabled(true);
    arreter_->show();
    // A 0 to 0 range makes the bar show a busy state until the first step brings a real total.
    progression_->setRange(0, 0);
    // Removes a fade that may still be attached from an earlier run, so the bar starts opaque. The
    // end of that fade then finds its effect gone and leaves the bar visible.
    progression_->setGraphicsEffect(nullptr);
    progression_->show();
    etat_->setText(tr("Lecture de la vue 1…"));
    const EtapeFusion etape = etapeFusion ? etapeFusion : EtapeFusion(pileParDefaut);
    const bool aligner = aligner_->isChecked();
    enCours_ = true;
    // The first function runs on the pool and captures copies plus the shared stop token, never
    // the dialog, so it cannot touch a widget. The second one captures the dialog and does the
    // updates on the interface thread.
    tache_->lancerParEtapes<EtapePile>(
        [chemins = std::move(chemins), sortie = sortie_.toStdString(), etape, aligner,
         arret = arret_](const CancelToken&, const taches::Envois<EtapePile>& envois) {
            EtapePile fin;
            fin.fin = true;
            fin.sortie = sortie;
            const stacking::ProgressionEmpilement progression = [&](const std::string& texte, int fait, int total) {
                EtapePile p;
                p.texte = texte;
                p.fait = fait;
                p.total = total;
                envois.envoyer(std::move(p));
            };
            fin.ok = etape(chemins, &fin.sortie, aligner, progression, arret.get(), &fin.message);
            // A stop counts only if the stack did not succeed. When the request comes too late and
            // the file is complete, the run is reported as a success.
            fin.annule = !fin.ok && arret->cancelled();
            envois.envoyer(std::move(fin));
        },
        [this](EtapePile e) {
            if (!e.fin) {
                avancer(QString::fromStdString(e.texte), e.fait, e.total);
                return;
            }
            // Cleared before conclure(), so a slot connected to its signals already sees the run
            // as over and may launch another.
            enCours_ = false;
            sortie_ = QString::fromStdString(e.sortie);
            conclure(e.ok, e.annule, QString::fromStdString(e.message));
        },
        kPrioritePile);
}

void FocusStackDialog::arreter() {
    if (!enCours_) return;
    arret_->cancel();
    arreter_->setEnabled(false);
    etat_->setText(tr("Annulation en cours…"));
}

void FocusStackDialog::avancer(const QString& etape, int fait, int total) {
    // Steps sent before the stop can still be delivered after it; dropping them keeps the
    // cancelling text on screen.
    if (!enCours_ || arret_->cancelled()) return;
    // The maximum is at least 1 because a range of 0 to 0 would turn the bar back to its busy
    // state. With total 0, the range is 0 to 1 and the value 0.
    progression_->setRange(0, std::max(total, 1));
    progression_->setValue(std::clamp(fait, 0, std::max(total, 0)));
    etat_->setText(texteEtapeEmpilement(etape, fait, total));
}

void FocusStackDialog::conclure(bool ok, bool annule, const QString& message) {
    arreter_->hide();
    fermer_->setEnabled(true);
    fermer_->setDefault(true);
    if (ok) {
        // The maximum is still 0 if no step was ever reported. The bar then needs a real range
        // before it can be shown full and faded.
        if (progression_->maximum() == 0) progression_->setRange(0, 1);
        estomperProgression(progression_);
        etat_->setText(tr("Fusion terminée%1: %2, empilée avec ses sources.")
                           .arg(theme::kNbsp, QFileInfo(sortie_).fileName()));
        emit pileFusionnee(sortie_, vues_);
    } else {
        progression_->hide();
        if (annule)
            etat_->setText(tr("Annulé avant la fin%1; aucun fichier créé.").arg(theme::kNbsp));
        else
            etat_->setText(tr("Échec%1: %2").arg(theme::kNbsp, message.isEmpty() ? tr("fusion impossible") : message));
        // Only a failed or cancelled run gives these controls back, so the same views can be tried
        // again. After a success they stay disabled.
        fusionner_->setEnabled(true);
        aligner_->setEnabled(true);
    }
    emit termine(ok, annule);
}

}  // namespace vantorel

#include "moc_focus_stack_dialog.cpp"
