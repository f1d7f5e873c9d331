/*
 * Gathers the options of a merge in a form, turns them into a request, and shows a preview of it
 * computed on a background task. startPreview raises the stop of the former run, gives the new one
 * its own token and number, and launches a MergePreviewWorker in the task. The worker's signals
 * come back as EtapeApercu values to one callback, which drops the outdated ones and hands the
 * rest to onProgress, onPreviewReady or onPreviewFailed. enCours_ holds from the launch to the
 * final report, and arret_ tells a cancel from a failure.
 */
#include "ui/merge/merge_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "ui/merge/fondu_progression.h"
#include "ui/merge/merge_preview_worker.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// One report of a preview run: a stage, its picture, or its failure.
struct EtapeApercu {
    // Decides how the other fields are read: Progression fills texte, fait and total, Pret fills
    // image and puts the summary in texte, Echec puts the error in texte.
    enum Genre { Progression, Pret, Echec } genre = Progression;
    QString texte;
    int fait = 0;
    int total = 0;
    QImage image;
};

// A preview renders behind what the photographer watches.
constexpr int kPrioriteApercu = -10;

// The indexes follow the order of the addItems call on mode_ and the reverse mapping at the end of
// the constructor; the three change together. Any other index, such as the -1 of an empty combo,
// gives HDR.
merge::MergeMode modeDepuisIndex(int i) {
    if (i == 1) return merge::MergeMode::Panorama;
    if (i == 2) return merge::MergeMode::HdrPanorama;
    return merge::MergeMode::Hdr;
}

}  // namespace

// arret_ gets a token at once, although no preview runs yet, because stopPreview,
// annulationDemandee and the destructor use it without a null check.
MergeDialog::MergeDialog(const QList<PhotoRecord>& photos, merge::MergeMode mode, QWidget* parent)
    : QDialog(parent), photos_(photos), arret_(std::make_shared<CancelToken>()) {
    tache_ = std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs);
    setWindowTitle(tr("Fusionner les photos"));
    auto* colonne = new QVBoxLayout(this);

    const int n = int(photos_.size());
    auto* entete = new QLabel(
        tr("<b>%1</b> %2.").arg(compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("sélectionnée"))), this);
    entete->setObjectName(QStringLiteral("fusionEntete"));
    entete->setWordWrap(true);
    poserAideWidget(entete, tr("La fusion crée un DNG empilé avec les originaux, dans leur dossier."));
    colonne->addWidget(entete);

    auto* formulaire = new QFormLayout;
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("fusionMode"));
    mode_->addItems({tr("Fusion HDR (bracketing)"), tr("Panorama (assemblage)"),
                     tr("HDR-panorama (brackets par position)")});
    formulaire->addRow(tr("Type de fusion"), mode_);
    recaler_ = new QCheckBox(tr("Recaler les poses (bougé à main levée)"), this);
    recaler_->setObjectName(QStringLiteral("fusionRecaler"));
    recaler_->setChecked(true);
    formulaire->addRow(recaler_);
    antiFantomes_ = new QCheckBox(tr("Anti-fantômes (objets mobiles entre les poses)"), this);
    antiFantomes_->setObjectName(QStringLiteral("fusionAntiFantomes"));
    antiFantomes_->setChecked(true);
    formulaire->addRow(antiFantomes_);
    projection_ = new QComboBox(this);
    projection_->setObjectName(QStringLiteral("fusionProjection"));
    projection_->addItems({tr("Planaire"), tr("Cylindrique")});
    // The stitcher is planar only: the entry stays until it is built.
    if (auto* modele = qobject_cast<QStandardItemModel*>(projection_->model())) {
        QStandardItem* cylindrique = modele->item(1);
        cylindrique->setEnabled(false);
        cylindrique->setToolTip(tr("projection cylindrique absente de cette version"));
    }
    formulaire->addRow(tr("Projection panorama"), projection_);
    bords_ = new QComboBox(this);
    bords_->setObjectName(QStringLiteral("fusionBords"));
    bords_->addItems({tr("Recadrer au rectangle inscrit"), tr("Étirer les bords (garder tout le champ)")});
    formulaire->addRow(tr("Bords du panorama"), bords_);
    poses_ = new QSpinBox(this);
    poses_->setObjectName(QStringLiteral("fusionPoses"));
    // The lower bound also protects buildRequest, which advances by this value: a step of zero
    // would loop forever.
    poses_->setRange(2, 15);
    poses_->setValue(3);
    posesLibelle_ = new QLabel(tr("Poses par position (HDR-pano)"), this);
    formulaire->addRow(posesLibelle_, poses_);
    colonne->addLayout(formulaire);

    apercu_ = new QLabel(tr("Aperçu non calculé"), this);
    apercu_->setObjectName(QStringLiteral("fusionApercu"));
    apercu_->setMinimumSize(360, 200);
    apercu_->setAlignment(Qt::AlignCenter);
    apercu_->setFrameStyle(QFrame::StyledPanel);
    colonne->addWidget(apercu_, 1);
    resume_ = new QLabel(this);
    resume_->setObjectName(QStringLiteral("fusionResume"));
    resume_->setWordWrap(true);
    // Room for a two-line error: a wrapped report does not cover the preview.
    resume_->setMinimumHeight(2 * resume_->fontMetrics().lineSpacing());
    colonne->addWidget(resume_);

    // A fixed-height holder: showing or hiding the bar moves nothing.
    auto* porteBarre = new QWidget(this);
    porteBarre->setFixedHeight(18);
    auto* porteColonne = new QVBoxLayout(porteBarre);
    porteColonne->setContentsMargins(0, 0, 0, 0);
    barre_ = new BarreChargement(
        tr("Calcul de l'aperçu de la fusion%1: lecture des photos, alignement puis assemblage").arg(theme::kNbsp),
        porteBarre, 20000, 18);
    barre_->setObjectName(QStringLiteral("fusionApercuBarre"));
    barre_->setRange(0, 100);
    barre_->setValue(0);
    barre_->hide();
    porteColonne->addWidget(barre_, 0, Qt::AlignVCenter);
    colonne->addWidget(porteBarre);

    auto* rangee = new QHBoxLayout;
    calculer_ = new QPushButton(tr("Calculer l'aperçu"), this);
    calculer_->setObjectName(QStringLiteral("fusionApercuCalculer"));
    annuler_ = new QPushButton(tr("Annuler"), this);
    annuler_->setObjectName(QStringLiteral("fusionApercuAnnuler"));
    annuler_->setProperty("arAnnuler", true);
    annuler_->setToolTip(tr("Arrête le calcul de l'aperçu après l'étape en cours."));
    annuler_->hide();
    rangee->addWidget(calculer_, 1);
    rangee->addWidget(annuler_);
    colonne->addLayout(rangee);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    fusionner_ = boutons->button(QDialogButtonBox::Ok);
    fusionner_->setText(tr("Fusionner"));
    fusionner_->setObjectName(QStringLiteral("fusionFusionner"));
    boutons->button(QDialogButtonBox::Cancel)->setText(tr("Annuler"));
    boutons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("fusionAnnulerDialogue"));
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    colonne->addWidget(boutons);

    connect(calculer_, &QPushButton::clicked, this, &MergeDialog::startPreview);
    // Connected before the initial mode is set, hence the signal blocker below.
    connect(mode_, &QComboBox::currentIndexChanged, this, &MergeDialog::onModeChanged);
    connect(annuler_, &QPushButton::clicked, this, &MergeDialog::annulerApercu);

    const int index = mode == merge::MergeMode::Panorama ? 1 : mode == merge::MergeMode::HdrPanorama ? 2 : 0;
    // Blocked so that onModeChanged runs once, by the explicit call. That call is needed in every
    // case: for HDR the index is already 0, so setting it would emit nothing.
    const QSignalBlocker bloque(mode_);
    mode_->setCurrentIndex(index);
    onModeChanged();
}

MergeDialog::~MergeDialog() {
    // Raised before the reset, which waits for the merge: in the other order nothing would ask the
    // merge to stop during that wait.
    arret_->cancel();
    tache_.reset();  // cancels its deliveries and waits for the merge
}

merge::MergeMode MergeDialog::mode() const { return modeDepuisIndex(mode_->currentIndex()); }

merge::MergeRequest MergeDialog::request() const { return buildRequest(false); }

// Reads the widgets as they stand, so it belongs to the interface thread. Options are copied
// whatever the mode, even from disabled boxes: a panorama request can still carry hdr.align. Only
// one of paths and groups is filled, according to the mode.
merge::MergeRequest MergeDialog::buildRequest(bool preview) const {
    merge::MergeRequest r;
    r.mode = mode();
    r.preview = preview;
    r.hdr.align = recaler_->isChecked();
    r.hdr.deghost = antiFantomes_->isChecked() ? 1.0f : 0.0f;
    r.pano.projection = projection_->currentIndex() == 1 ? 1 : 0;
    // One combo drives both flags, so with either entry selected exactly one of them is true.
    r.pano.cropInscribed = bords_->currentIndex() == 0;
    r.pano.stretchEdges = bords_->currentIndex() == 1;
    std::vector<std::string> chemins;
    chemins.reserve(std::size_t(photos_.size()));
    for (const PhotoRecord& p : photos_) chemins.push_back(p.file_path.str());
    if (r.mode == merge::MergeMode::HdrPanorama) {
        const std::size_t parPosition = std::size_t(poses_->value());
        // Cuts the photos into consecutive groups, so the selection must list the brackets
        // position after position. The last group may be short: 7 photos at 3 per position give
        // 0-2, 3-5 and 6 alone. An empty selection gives no group.
        for (std::size_t i = 0; i < chemins.size(); i += parPosition)
            r.groups.emplace_back(chemins.begin() + std::ptrdiff_t(i),
                                  chemins.begin() + std::ptrdiff_t(std::min(chemins.size(), i + parPosition)));
    } else {
        r.paths = std::move(chemins);
    }
    return r;
}

MergeDialog* MergeDialog::demo() {
    QList<PhotoRecord> photos;
    for (int i = 0; i < 5; ++i) {
        PhotoRecord p;
        // Ids run from 1 to 5 and names from IMG_1000.ARW to IMG_1004.ARW. The constructor only
        // counts the photos, so showing the dialog needs no such files.
        p.id = i + 1;
        const QString nom = QStringLiteral("IMG_%1.ARW").arg(1000 + i);
        p.file_name = nom.toStdString();
        p.file_path = (QStringLiteral("/tmp/") + nom).toStdString();
        photos.append(p);
    }
    return new MergeDialog(photos, merge::MergeMode::Hdr, nullptr);
}

// Offers the options that matter to the mode and discards the displayed preview, which was made
// for another one. A running preview is not stopped here: its callback compares modes, so its
// result stays hidden unless the user has come back to the launch mode by then.
void MergeDialog::onModeChanged() {
    const merge::MergeMode m = mode();
    recaler_->setEnabled(m != merge::MergeMode::Panorama);
    antiFantomes_->setEnabled(m != merge::MergeMode::Panorama);
    projection_->setEnabled(m != merge::MergeMode::Hdr);
    bords_->setEnabled(m != merge::MergeMode::Hdr);
    poses_->setVisible(m == merge::MergeMode::HdrPanorama);
    posesLibelle_->setVisible(m == merge::MergeMode::HdrPanorama);
    resume_->clear();
    // A QLabel holds either a picture or a text, and setPixmap drops the text, so the text has to
    // come second.
    apercu_->setPixmap(QPixmap());
    apercu_->setText(tr("Aperçu non calculé"));
}

// Speaks of the latest run only, since startPreview replaces the token.
bool MergeDialog::annulationDemandee() const { return arret_->cancelled(); }

// Ends the run at once from the dialog's side, without awaiting its final report. With enCours_
// down, a report that still arrives is ignored by the callback. The token is raised even when
// nothing runs, which is harmless because each start makes a new one.
void MergeDialog::stopPreview() {
    arret_->cancel();
    if (!enCours_) return;
    enCours_ = false;
    tache_->annuler();
    barre_->hide();
    finirApercu();
}

// The user's cancel, softer than stopPreview: enCours_ stays true and the run ends with its own
// final report, which onPreviewFailed then words as a cancel. The button is disabled meanwhile,
// until startPreview enables it again.
void MergeDialog::annulerApercu() {
    arret_->cancel();
    annuler_->setEnabled(false);
    apercu_->setPixmap(QPixmap());
    apercu_->setText(tr("Annulation en cours…"));
}

void MergeDialog::startPreview() {
    // Has to precede the replacement of arret_: it raises the token held by the previous merge.
    // Called afterwards, it would cancel the new run and leave the old one going.
    stopPreview();
    // A new stop for this run: the superseded merge keeps its own, raised.
    arret_ = std::make_shared<CancelToken>();
    // Qt deletes the effect installed on the bar, if there is one, so this run starts with a plain
    // bar.
    barre_->setGraphicsEffect(nullptr);
    barre_->show();
    barre_->demarrer();
    calculer_->setEnabled(false);
    annuler_->setEnabled(true);
    annuler_->show();
    resume_->clear();
    apercu_->setPixmap(QPixmap());
    apercu_->setText(tr("Calcul de l'aperçu…"));
    // Set before the launch because the callback drops reports while it is false.
    enCours_ = true;
    // enCours_ alone cannot reject a late report, as the new run has set it again: with run 2
    // active, a report of run 1 finds 1 != 2 and is dropped.
    const uint64_t generation = ++generation_;
    // Frozen here because the user may change the combo while the merge runs.
    const merge::MergeMode modeLance = mode();
    // The request is built now, on the interface thread, since the task must not read widgets. The
    // task also holds its own reference to the token, so replacing arret_ later neither frees it
    // nor changes which run it stops. The first lambda runs in the task, the second receives its
    // reports.
    tache_->lancerParEtapes<EtapeApercu>(
        [requete = buildRequest(true), arret = std::shared_ptr<const CancelToken>(arret_)](
            const CancelToken&, const taches::Envois<EtapeApercu>& envois) {
            MergePreviewWorker travailleur(requete, arret);
            // The direct connections call the lambdas inside run(), while the worker and envois
            // are still alive. Queued ones would need an event loop, which this task does not run.
            QObject::connect(&travailleur, &MergePreviewWorker::progress, &travailleur,
                             [&envois](const QString& etape, int fait, int total) {
                                 envois.envoyer(EtapeApercu{EtapeApercu::Progression, etape, fait, total, {}});
                             },
                             Qt::DirectConnection);
            QObject::connect(&travailleur, &MergePreviewWorker::ready, &travailleur,
                             [&envois](const QImage& image, const QString& resume) {
                                 envois.envoyer(EtapeApercu{EtapeApercu::Pret, resume, 0, 0, image});
                             },
                             Qt::DirectConnection);
            QObject::connect(&travailleur, &MergePreviewWorker::failed, &travailleur,
                             [&envois](const QString& erreur) {
                                 envois.envoyer(EtapeApercu{EtapeApercu::Echec, erreur, 0, 0, {}});
                             },
                             Qt::DirectConnection);
            // Blocks until the merge ends, and emits ready or failed just once as its last act;
            // the connections above must therefore exist first.
            travailleur.run();
        },
        [this, generation, modeLance](EtapeApercu e) {
            if (generation != generation_ || !enCours_) return;  // a superseded run
            if (modeLance != mode()) {
                // Made for the mode left since: its report ends the run unseen.
                if (e.genre == EtapeApercu::Progression) return;
                // The run still has to be closed, or the compute button would stay disabled.
                // Launched in HDR and finished under Panorama, it restores the controls without
                // showing its picture or error.
                enCours_ = false;
                barre_->hide();
                finirApercu();
                return;
            }
            switch (e.genre) {
            case EtapeApercu::Progression:
                onProgress(e.texte, e.fait, e.total);
                break;
            case EtapeApercu::Pret:
                enCours_ = false;
                // A merge that ended after the user cancelled stays cancelled.
                if (annulationDemandee())
                    onPreviewFailed(QString());
                else
                    onPreviewReady(e.image, e.texte);
                break;
            case EtapeApercu::Echec:
                enCours_ = false;
                // A merge stopped by the token can also end here; onPreviewFailed checks the token
                // to choose the wording.
                onPreviewFailed(e.texte);
                break;
            }
        },
        kPrioriteApercu);
}

// A total of zero or less leaves the bar as it was. After a cancel the bar may still advance, but
// the stage name no longer replaces the cancelling message.
void MergeDialog::onProgress(QString stage, int done, int total) {
    if (total > 0) {
        barre_->setRange(0, total);
        barre_->setValue(done);
    }
    if (!annulationDemandee()) {
        apercu_->setPixmap(QPixmap());
        apercu_->setText(tr("%1…").arg(stage));
    }
}

// The part common to every end of a run. The bar is left to the callers, because success completes
// and fades it while the other endings hide it.
void MergeDialog::finirApercu() {
    annuler_->hide();
    calculer_->setEnabled(true);
}

void MergeDialog::onPreviewReady(QImage img, QString info) {
    barre_->terminer();
    estomperProgression(barre_);
    finirApercu();
    // Scaled once, to the label's size at this moment, keeping proportions: a 3000×2000 picture in
    // a 360×200 label becomes 300×200.
    apercu_->setPixmap(QPixmap::fromImage(
        img.scaled(apercu_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    resume_->setText(info);
}

// Serves failures and cancels alike, told apart by the token. After a cancel the error text is
// ignored, which is why the callback can pass an empty one.
void MergeDialog::onPreviewFailed(QString error) {
    barre_->hide();
    finirApercu();
    apercu_->setPixmap(QPixmap());
    if (annulationDemandee()) {
        apercu_->setText(tr("Aperçu non calculé"));
        resume_->setText(tr("Calcul annulé."));
    } else {
        apercu_->setText(tr("Aperçu impossible"));
        resume_->setText(error);
    }
}

}  // namespace vantorel

#include "moc_merge_dialog.cpp"
