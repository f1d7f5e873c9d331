/*
 * Finds the bracketed series in a selection, merges them as one batch on a pool task and reports
 * on each. The constructor builds series_, taches_, fusionnees_ and the list rows in the same
 * order, so one index designates a series in all four. lancer() sends only the series not yet
 * merged and notes their indices in enCoursDeLot_, which conclure() uses to bring each result back
 * to its series. A shared stop token links the dialog to the worker, and enCours_ marks the time
 * between launch and final message.
 */
#include "ui/merge/hdr_batch_dialog.h"

#include <QFileInfo>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/merge/fondu_progression.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// One delivery of the run: a progress step, or its end with the results.
struct EtapeLotHdr {
    bool fin = false;
    int fait = 0;
    int total = 0;
    std::string texte;
    std::vector<merge::ResultatHdr> resultats;
};

// A merge renders behind what the photographer watches.
constexpr int kPrioriteLot = -10;

}  // namespace

// Falls back to the last part of the path when the record holds no file name. The focus-stacking
// dialog uses it too.
QString nomAffichePhoto(const PhotoRecord& p) {
    if (!p.file_name.empty()) return QString::fromStdString(p.file_name.str());
    return QFileInfo(QString::fromStdString(p.file_path.str())).fileName();
}

// Gives one candidate per photo, in selection order and with none skipped. The constructor depends
// on this: it uses the positions found in the candidates as positions in the selection.
std::vector<merge::CandidatSerie> candidatsSerie(const QList<PhotoRecord>& selection) {
    std::vector<merge::CandidatSerie> candidats;
    candidats.reserve(std::size_t(selection.size()));
    for (const PhotoRecord& p : selection) {
        merge::CandidatSerie c;
        c.id = p.id;
        c.chemin = p.file_path.str();
        c.dateCapture = p.captured_at.str();
        // Make and model form a single string, so equal model names from two makers stay distinct.
        // If both are empty the result is one space, not an empty string.
        c.boitier = p.camera_make.str() + " " + p.camera_model.str();
        c.vitesse = p.shutter;
        c.ouverture = p.aperture;
        c.iso = p.iso;
        candidats.push_back(std::move(c));
    }
    return candidats;
}

HdrBatchDialog::HdrBatchDialog(const QList<PhotoRecord>& selection, QWidget* parent)
    : QDialog(parent), arret_(std::make_shared<CancelToken>()) {
    tache_ = std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs);
    photos_ = int(selection.size());
    const std::vector<merge::CandidatSerie> candidats = candidatsSerie(selection);
    std::vector<std::string> reserves;
    // The 2.0 goes with the two-second interval quoted in the summary text further down; change
    // them together.
    for (const std::vector<int>& serie : merge::detecterSeriesHdr(candidats, 2.0)) {
        QList<PhotoRecord> photos;
        merge::TacheHdr t;
        for (int i : serie) {
            photos.append(selection[i]);
            t.sources.push_back(selection[i].file_path.str());
        }
        // Output paths given to earlier series may not exist on disk yet, so they are passed along
        // in reserves for the naming to take into account.
        t.sortie = merge::cheminSortieHdr(t.sources.front(), reserves);
        reserves.push_back(t.sortie);
        series_.append(photos);
        taches_.push_back(std::move(t));
    }
    // One flag per series, kept from run to run. A flag set after a successful merge is never
    // lowered, and that keeps the series out of later batches.
    fusionnees_.assign(taches_.size(), false);
    const int s = int(taches_.size());

    setWindowTitle(tr("Fusionner les séries HDR"));
    setMinimumWidth(520);
    auto* colonne = new QVBoxLayout(this);
    resume_ = new QLabel(this);
    resume_->setObjectName(QStringLiteral("hdrLotResume"));
    resume_->setWordWrap(true);
    if (s >= 1)
        resume_->setText(tr("%1 %2 dans ces %3. Chacune devient un DNG HDR, empilé avec ses sources.")
                             .arg(compteEtNom(s, tr("série")), accorderAdjectif(s, tr("détectée")),
                                  compteEtNom(photos_, tr("photo"))));
    else
        resume_->setText(tr("Aucune série de bracketing dans ces %1%2: il faut des photos du même boîtier, prises à "
                            "moins de 2%3s d'intervalle, d'expositions différentes.")
                             .arg(compteEtNom(photos_, tr("photo")), theme::kNbsp, theme::kNbsp));
    colonne->addWidget(resume_);

    liste_ = new QListWidget(this);
    liste_->setObjectName(QStringLiteral("hdrLotSeries"));
    // Row i stands for series i, and conclure() finds rows by that index. Sorting or filtering
    // this list would mark the wrong series as merged.
    for (const QList<PhotoRecord>& serie : series_)
        liste_->addItem(tr("%1 à %2 · %3")
                            .arg(nomAffichePhoto(serie.first()), nomAffichePhoto(serie.last()),
                                 compteEtNom(int(serie.size()), tr("photo"))));
    liste_->setVisible(s >= 1);
    colonne->addWidget(liste_, 1);

    auto* rangee = new QWidget(this);
    rangee->setFixedHeight(18);
    auto* rangeeColonne = new QVBoxLayout(rangee);
    rangeeColonne->setContentsMargins(0, 0, 0, 0);
    progression_ = new QProgressBar(rangee);
    progression_->setObjectName(QStringLiteral("hdrLotProgression"));
    progression_->setRange(0, std::max(s, 1));
    progression_->setValue(0);
    progression_->hide();
    rangeeColonne->addWidget(progression_, 0, Qt::AlignVCenter);
    colonne->addWidget(rangee);

    etat_ = new QLabel(this);
    etat_->setObjectName(QStringLiteral("hdrLotEtat"));
    etat_->setWordWrap(true);
    colonne->addWidget(etat_);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    arreter_ = new QPushButton(tr("Annuler"), this);
    arreter_->setObjectName(QStringLiteral("hdrLotArreter"));
    arreter_->setProperty("arAnnuler", true);
    poserAideWidget(arreter_, tr("Arrête après l'étape en cours%1; les séries déjà fusionnées restent.").arg(theme::kNbsp));
    arreter_->hide();
    fermer_ = new QPushButton(tr("Fermer"), this);
    fermer_->setObjectName(QStringLiteral("hdrLotFermer"));
    fusionner_ = new QPushButton(texteBouton(s), this);
    fusionner_->setObjectName(QStringLiteral("hdrLotFusionner"));
    poserAideWidget(fusionner_, tr("Fusionne chaque série en un DNG HDR retouchable."));
    fusionner_->setEnabled(s >= 1);
    fusionner_->setDefault(s >= 1);
    boutons->addWidget(arreter_);
    boutons->addWidget(fermer_);
    boutons->addWidget(fusionner_);
    colonne->addLayout(boutons);
    connect(fusionner_, &QPushButton::clicked, this, &HdrBatchDialog::lancer);
    connect(arreter_, &QPushButton::clicked, this, &HdrBatchDialog::arreter);
    connect(fermer_, &QPushButton::clicked, this, &QDialog::reject);
}

// As the worker listens to arret_ and not to the task's own token, the stop has to be raised first
// or the wait could last for the whole batch.
HdrBatchDialog::~HdrBatchDialog() {
    arret_->cancel();
    tache_.reset();  // cancels its deliveries and waits for the merge
}

// Zero series gives the bare verb, which covers both an empty selection and a dialog where
// everything is merged.
QString HdrBatchDialog::texteBouton(int restantes) const {
    return restantes == 0 ? tr("Fusionner") : tr("Fusionner %1").arg(compteEtNom(restantes, tr("série")));
}

void HdrBatchDialog::lancer() {
    if (enCours_) return;
    std::vector<merge::TacheHdr> copie;
    enCoursDeLot_.clear();
    // Positions in the batch differ from series indices once something is merged. With three
    // series and the second already done, copie holds tasks 0 and 2 and enCoursDeLot_ is {0, 2},
    // so result 1 belongs to series 2.
    for (std::size_t i = 0; i < taches_.size(); ++i) {
        if (fusionnees_[i]) continue;
        copie.push_back(taches_[i]);
        enCoursDeLot_.push_back(int(i));
    }
    if (copie.empty()) return;
    const int k = int(copie.size());
    // Lowers the stop left by a cancelled run; it comes after the early returns, so a refused
    // launch cannot undo a stop requested for the current run.
    arret_->reset();
    fusionner_->setEnabled(false);
    fermer_->setEnabled(false);
    arreter_->setEnabled(true);
    arreter_->show();
    progression_->setRange(0, k);
    progression_->setValue(0);
    progression_->setGraphicsEffect(nullptr);
    progression_->show();
    etat_->setText(tr("Fusion de la série 1 sur %1…").arg(k));
    enCours_ = true;
    // The batch, the merge step and the stop token are captured by value, so the worker reads no
    // member of the dialog while the interface thread goes on using it.
    tache_->lancerParEtapes<EtapeLotHdr>(
        [copie = std::move(copie), etape = etapeFusion, arret = arret_](const CancelToken&,
                                                                        const taches::Envois<EtapeLotHdr>& envois) {
            EtapeLotHdr fin;
            fin.fin = true;
            fin.resultats = merge::fusionnerSeriesHdr(
                copie, merge::HdrOptions{},
                [&](int fait, int total, const std::string& texte) {
                    envois.envoyer(EtapeLotHdr{false, fait, total, texte, {}});
                },
                arret.get(), etape);
            envois.envoyer(std::move(fin));
        },
        [this](EtapeLotHdr e) {
            // The run is marked as over before conclure() emits its signals, so a connected slot
            // may start the next one.
            if (e.fin) {
                enCours_ = false;
                conclure(e.resultats);
            } else {
                avancer(e.fait, e.total, QString::fromStdString(e.texte));
            }
        },
        kPrioriteLot);
}

void HdrBatchDialog::arreter() {
    if (!enCours_) return;
    arret_->cancel();
    arreter_->setEnabled(false);
    etat_->setText(tr("Annulation en cours…"));
}

void HdrBatchDialog::avancer(int fait, int total, const QString& etape) {
    // A step already on its way when the stop is asked for would otherwise replace the cancelling
    // text.
    if (!enCours_ || arret_->cancelled()) return;
    progression_->setValue(fait);
    // Once all series are done there is no next one to name: 3 of 3 would read as series 4 of 3.
    if (fait >= total) return;
    if (etape.isEmpty())
        etat_->setText(tr("Fusion de la série %1 sur %2…").arg(fait + 1).arg(total));
    else
        etat_->setText(tr("Fusion de la série %1 sur %2%3: %4…").arg(fait + 1).arg(total).arg(theme::kNbsp, etape));
}

void HdrBatchDialog::conclure(const std::vector<merge::ResultatHdr>& resultats) {
    int reussies = 0, echecs = 0;
    bool annule = false;
    QStringList erreurs;
    // The loop stops at the shorter of the two lists. A series without a result counts as neither
    // merged nor failed; its flag stays false and it is offered again.
    for (std::size_t i = 0; i < resultats.size() && i < enCoursDeLot_.size(); ++i) {
        const int s = enCoursDeLot_[i];
        const merge::ResultatHdr& r = resultats[i];
        if (r.ok) {
            fusionnees_[std::size_t(s)] = true;
            if (QListWidgetItem* item = liste_->item(s)) {
                // The suffix is added to the current text, which is right only because a merged
                // series never runs twice. Clearing the enabled flag greys the row.
                item->setText(tr("%1 · fusionnée").arg(item->text()));
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            }
            emit serieFusionnee(QString::fromStdString(r.sortie), series_[s]);
            ++reussies;
        } else if (r.annule) {
            // A cancelled series is not a failure: it adds no error line and stays available for
            // the next run.
            annule = true;
        } else {
            erreurs << tr("%1%2: %3").arg(nomAffichePhoto(series_[s].first()), theme::kNbsp,
                                          QString::fromStdString(r.erreur));
            ++echecs;
        }
    }
    enCoursDeLot_.clear();
    arreter_->hide();
    fermer_->setEnabled(true);
    fermer_->setDefault(true);
    // The full bar and its fade are kept for a run without failure or stop; otherwise the bar
    // would show a completion that did not happen.
    if (echecs > 0 || annule) progression_->hide();
    else estomperProgression(progression_);
    // Counts what remains over all the series of the dialog, not just this batch, since earlier
    // runs may have merged some.
    int restantes = 0;
    for (bool f : fusionnees_) restantes += f ? 0 : 1;
    fusionner_->setText(texteBouton(restantes));
    // Merging is offered again only when something remains after a failure or a stop. With three
    // series and one failure, restantes is 1 and the button is enabled for that one alone.
    fusionner_->setEnabled(restantes >= 1 && (echecs > 0 || annule));
    QString texte = tr("%1 %2.").arg(compteEtNom(reussies, tr("série")), accorderAdjectif(reussies, tr("fusionnée")));
    if (annule) texte += QLatin1Char(' ') + tr("Annulé avant la fin.");
    if (echecs > 0)
        texte += QLatin1Char(' ') + tr("Échec%1: %2").arg(theme::kNbsp, erreurs.join(theme::kNbsp + QStringLiteral("; ")));
    etat_->setText(texte);
    // These totals cover this run only. Each success has already been announced by its own
    // serieFusionnee, so a listener gets the files before the summary.
    emit termine(reussies, echecs, annule);
}

}  // namespace vantorel

#include "moc_hdr_batch_dialog.cpp"
