// The filter drawer's background work: the listing thread (newest request
// wins) and the visual family (model check, index count, indexing, deletion,
// installation).

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <unordered_map>
#include <unordered_set>

#include "ai/installation/model_installer.h"
#include "engine/proxy/proxy_store.h"
#include "people/recherche_visuelle.h"
#include "people/source_visuelle.h"
#include "ui/library/views/filter_drawer_p.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The least score and the greatest number of photos asked of the visual search in start(). With
// these values, a filter that lets 5000 photos through still asks for 200 ranked ones at most.
constexpr float kListeSeuilRessemblance = 0.26f;
constexpr int kListeMaxRessemblance = 200;
// The indexing runs behind the thumbnails on their pool.
constexpr int kPrioriteIndexation = -20;

// Clamps before narrowing, because the count and plural helpers take an int while the counts are
// kept in 64 bits. 3000000000 becomes 2147483647 instead of wrapping to a negative number.
int listeEntier(qint64 n) { return int(std::clamp<qint64>(n, INT32_MIN, INT32_MAX)); }

}  // namespace

// ---- Visual engine

std::shared_ptr<ai::EncodeurClip> FilterDrawer::Visuel::encodeurPartage(std::string* erreur) {
    // The lock is held through the creation, so a listing and an indexing that both need the
    // encoder at once create it a single time. A failed creation leaves the pointer null and the
    // next call tries again, which lets an encoder appear once its model is installed.
    std::lock_guard<std::mutex> lock(mutex);
    if (!encodeur) {
        std::string e;
        encodeur = ai::EncodeurClip::creer(ai::ModelStore(ai::racineMagasinVisuel()), &e);
        if (!encodeur && erreur) *erreur = e;
    }
    return encodeur;
}

bool FilterDrawer::Visuel::moteurTexte(Encodeur* encodeurTexte, std::string* empreinte, std::string* erreur) {
    std::shared_ptr<ai::EncodeurClip> e = encodeurPartage(erreur);
    if (!e) return false;
    if (empreinte) *empreinte = e->empreinteVision();
    // The function holds its own share of the encoder, so it stays usable after this call returns,
    // whatever happens to the member meanwhile.
    if (encodeurTexte)
        *encodeurTexte = [e](const std::string& texte, std::vector<float>* vecteur, std::string* err) {
            return e->encoderTexte(texte, vecteur, err);
        };
    return true;
}

// Wraps a text encoder with a memory of one entry, the last description and its vector. Changing
// another criterion while the description stays the same then costs no new encoding. The returned
// function keeps a plain pointer to this object, so it must not outlive it; in start() the job's
// shared pointer guarantees that.
FilterDrawer::Encodeur FilterDrawer::Visuel::avecMemoire(Encodeur encodeurTexte) {
    return [this, encodeurTexte = std::move(encodeurTexte)](const std::string& texte, std::vector<float>* vecteur,
                                                             std::string* erreur) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // An empty vector means that nothing has been remembered yet. Without that test, an
            // empty text would match the initial empty request and return no vector.
            if (texte == derniereRequete && !dernierVecteur.empty()) {
                if (vecteur) *vecteur = dernierVecteur;
                return true;
            }
        }
        std::vector<float> v;
        // The encoding runs outside the lock, which encodeurPartage also takes, so an indexing
        // that asks for the encoder does not wait for it. A failure returns here and leaves the
        // remembered pair as it was.
        if (!encodeurTexte(texte, &v, erreur)) return false;
        {
            // Text and vector are replaced under one lock, so a reader cannot pair the new text
            // with the old vector.
            std::lock_guard<std::mutex> lock(mutex);
            derniereRequete = texte;
            dernierVecteur = v;
        }
        if (vecteur) *vecteur = std::move(v);
        return true;
    };
}

// ---- Listing

quint64 FilterDrawer::requestList(const PhotoFilter& base) {
    // The context is set first because photoFilter below reads it back from d->context_. The
    // number returned is the one listReady will carry. When request 5 follows request 4 before 4
    // is received, the result of 4 is dropped and 5 alone is announced.
    setContext(base);
    auto job = std::make_shared<Job>();
    job->generation = ++d->lastGeneration_;
    job->filter = photoFilter(d->context_);
    for (Catalog::FilterField f : activeMissingFields(filter())) job->missingFields.push_back(f);
    // The description and the index path are copied here, on the interface thread, since the
    // listing thread must not read widgets. A job whose visuel stays null is a plain listing
    // without ranking.
    if (visualActive() && d->catalog_) {
        job->visuel = d->visuelle.visuel_;
        job->description = d->visuelle.visualDescription_->text().trimmed().toStdString();
        job->cheminIndex = cheminIndexVisuel().toStdString();
    }
    start(job);
    return job->generation;
}

void FilterDrawer::start(const std::shared_ptr<Job>& job) {
    // With no catalogue there is nothing to run: the pending listing is cancelled and an empty
    // result is received at once. listReady is then emitted before requestList has returned its
    // number, unlike the usual case, where it comes later.
    if (!d->catalog_) {
        d->listage_.annuler();
        d->listeEnVol_ = false;
        receive(job, std::make_shared<Result>());
        return;
    }
    d->listeEnVol_ = true;
    auto marque = std::make_shared<ListingMark>();
    // The work captures the catalogue handle, the job, and the previous listing with its mark, all
    // by value. It therefore reads nothing from the drawer, whose state may move on while the
    // listing runs. The new mark is shared with the completion step, which decides whether to keep
    // it.
    d->listage_.lancer(
        [catalogue = d->catalog_, job, precedente = d->derniereListe_, marquePrecedente = d->marqueListe_,
         marque](const CancelToken&) {
            // Whoever lets the result go last, the interface thread as a
            // rule, its records are freed on a pool thread.
            std::shared_ptr<Result> result(new Result,
                                           [](Result* r) { taches::detruireEnFond(std::unique_ptr<Result>(r)); });
            const std::vector<PhotoRecord> aucune;
            result->photos = listPhotosAfter(*catalogue, job->filter, precedente ? precedente->photos : aucune,
                                             marquePrecedente, marque.get());
            for (Catalog::FilterField f : job->missingFields)
                result->missingCounts[f] = catalogue->countWithoutValue(job->filter, f);
            if (!job->visuel) return result;
            result->visualAttempted = true;
            // The search receives the identifiers that passed the ordinary filter, so resemblance
            // narrows the other criteria and does not replace them. The catalogue listing must
            // therefore come before the search.
            std::unordered_set<long long> candidats;
            candidats.reserve(result->photos.size());
            for (const PhotoRecord& r : result->photos) candidats.insert(r.id);
            Encodeur encodeur;
            std::string empreinte;
            std::string erreur;
            bool ok = job->visuel->moteurTexte(&encodeur, &empreinte, &erreur);
            if (ok) {
                visuel::OptionsRecherche options;
                options.seuil = kListeSeuilRessemblance;
                options.limite = kListeMaxRessemblance;
                ok = visuel::rechercher(job->description, job->visuel->avecMemoire(encodeur), job->cheminIndex,
                                        empreinte, options, &candidats, &result->scores, &erreur);
            }
            // A failed ranking gives an empty listing with its message. Leaving the photos in
            // place would show the plain listing as if it had been ranked.
            if (!ok) {
                result->visualMessage = erreur;
                result->photos.clear();
                result->scores.clear();
                return result;
            }
            // Puts the records in the order of the scores through a map from identifier to
            // position, rather than a scan per score. For photos 7, 9, 12 and scores listing 12
            // then 7, the result is 12, 7: photo 9 has no score and drops out. A score whose photo
            // is not in the listing is skipped.
            std::unordered_map<std::int64_t, std::size_t> position;
            position.reserve(result->photos.size());
            for (std::size_t i = 0; i < result->photos.size(); ++i) position.emplace(result->photos[i].id, i);
            std::vector<PhotoRecord> classees;
            classees.reserve(result->scores.size());
            for (const visuel::ResultatVisuel& s : result->scores)
                if (const auto it = position.find(s.photoId); it != position.end())
                    classees.push_back(result->photos[it->second]);
            result->photos = std::move(classees);
            return result;
        },
        [this, job, marque](std::shared_ptr<Result> result) {
            d->listeEnVol_ = false;
            // Two conditions guard what the next listing may reuse. An outdated result is not
            // kept, and neither is a ranked one: its photos have been cut and reordered, so they
            // no longer match the mark taken on the full listing. After a ranked listing, the last
            // plain one remains the base for reuse.
            if (job->generation == d->lastGeneration_ && !result->visualAttempted) {
                d->derniereListe_ = result;
                d->marqueListe_ = *marque;
            }
            receive(job, result);
        });
}

void FilterDrawer::receive(const std::shared_ptr<Job>& job, const std::shared_ptr<Result>& result) {
    // Receives a result on the interface thread. Anything but the newest request stops here,
    // before a label or a count is touched, so a late result cannot overwrite the state of a newer
    // one.
    if (job->generation != d->lastGeneration_) return;
    // Cleared first, so that a field no longer among the requested ones does not keep a count from
    // the previous filter.
    d->countsWithoutValue_.clear();
    for (const auto& [champ, n] : result->missingCounts) d->countsWithoutValue_.insert(int(champ), n);
    refreshMissingLabels();
    if (result->visualAttempted) {
        if (!result->visualMessage.empty())
            d->visuelle.visualResultLabel_->setText(
                tr("Ressemblance non calculée%1: %2").arg(theme::kNbsp, QString::fromStdString(result->visualMessage)));
        else if (result->scores.empty())
            d->visuelle.visualResultLabel_->setText(tr("Aucune photo au-dessus du seuil de ressemblance."));
        else
            d->visuelle.visualResultLabel_->setText(
                tr("%1 au-dessus du seuil, de la plus ressemblante à la moins ressemblante.")
                    .arg(compteEtNom(int(result->scores.size()), tr("photo"))));
        d->visuelle.visualResultLabel_->show();
    } else {
        d->visuelle.visualResultLabel_->hide();
    }
    // The rows stay in the result, which the pointer keeps alive.
    std::shared_ptr<const std::vector<PhotoRecord>> photos(result, &result->photos);
    emit listReady(job->generation, job->filter, photos);
}

// The order matters: the indexing flag is raised before any wait, because the indexing reads it at
// its progress steps and would otherwise run on while the listing is waited for. Each task is then
// cancelled and waited for. The flag stays raised until startVisualIndexing lowers it.
void FilterDrawer::stopThreads(bool) {
    // What a stopped task produced belongs to an older generation: it is
    // not delivered. The running work is waited for.
    if (d->visuelle.visuel_) d->visuelle.visuel_->annuler = true;
    for (taches::DerniereTache* t : {&d->listage_, &d->indexation_, &d->decompte_}) {
        t->annuler();
        t->attendre();
    }
    // The completion steps that normally lower these flags do not run for a stopped task, so they
    // are lowered by hand. Otherwise startVisualIndexing would go on refusing to start.
    d->listeEnVol_ = false;
    d->visuelle.indexationEnCours_ = false;
    d->visuelle.compteEnCours_ = false;
}

FilterDrawer::~FilterDrawer() { stopThreads(true); }

// ---- Visual family

void FilterDrawer::construireFamilleVisuelle(QWidget* parent, QFormLayout* form) {
    // Held by shared pointer because listing jobs and the indexing each keep a share while they
    // work. It is created before the controls, whose handlers and refreshes rely on it.
    d->visuelle.visuel_ = std::make_shared<Visuel>();
    auto* boite = new QWidget(parent);
    boite->setObjectName(QStringLiteral("filterdrawer.visuel"));
    auto* v = new QVBoxLayout(boite);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    d->visuelle.visualSwitch_ = new QCheckBox(tr("Ressemblance visuelle\n(approximative)"), boite);
    d->visuelle.visualSwitch_->setObjectName(QStringLiteral("filterdrawer.visuel.interrupteur"));
    // Checked before the toggled signal is connected further down, so building the drawer does not
    // trigger a filter change.
    d->visuelle.visualSwitch_->setChecked(true);
    d->visuelle.visualSwitch_->setCursor(Qt::PointingHandCursor);
    d->visuelle.visualSwitch_->setToolTip(tr("Classe les photos par ressemblance avec la description."));
    d->visuelle.visualDescription_ = new QLineEdit(boite);
    d->visuelle.visualDescription_->setObjectName(QStringLiteral("filterdrawer.visuel.description"));
    d->visuelle.visualDescription_->setPlaceholderText(tr("Une plage, une église, un portrait…"));
    d->visuelle.visualDescription_->setClearButtonEnabled(true);
    d->visuelle.visualStatusLabel_ = new QLabel(boite);
    d->visuelle.visualStatusLabel_->setObjectName(QStringLiteral("filterdrawer.visuel.etat"));
    d->visuelle.visualStatusLabel_->setWordWrap(true);
    // The status can end with an error message or other notice; as plain text, characters such as
    // < in it are displayed literally.
    d->visuelle.visualStatusLabel_->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(d->visuelle.visualStatusLabel_,
                                [] { return QStringLiteral("color:%1;").arg(theme::detail::gJetons.txt.name()); });
    d->visuelle.visualMeasureLabel_ = new QLabel(boite);
    d->visuelle.visualMeasureLabel_->setObjectName(QStringLiteral("filterdrawer.visuel.mesure"));
    d->visuelle.visualMeasureLabel_->setWordWrap(true);
    d->visuelle.visualMeasureLabel_->setText(
        tr("Banc du 04/10/2026%1: sur dix descriptions en français, %2 des cinq premières "
           "photos étaient pertinentes.")
            .arg(theme::kNbsp, textePourcentage(58)));
    auto bouton = [boite](const char* cle, const QString& texte) {
        auto* b = new QPushButton(texte, boite);
        b->setObjectName(QStringLiteral("filterdrawer.visuel.") + QLatin1String(cle));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(26);
        return b;
    };
    d->visuelle.indexButton_ = bouton("indexer", tr("Indexer"));
    d->visuelle.indexButton_->setToolTip(
        tr("Indexe les photos pas encore analysées. L'indexation reprend où elle s'est arrêtée."));
    d->visuelle.cancelIndexButton_ = bouton("annuler", tr("Annuler"));
    d->visuelle.deleteIndexButton_ = bouton("supprimer", tr("Supprimer l'index"));
    d->visuelle.deleteIndexButton_->setToolTip(tr("Efface l'index de ressemblance, sans toucher aux photos."));
    d->visuelle.installButton_ = bouton("installer", tr("Installer le modèle"));
    d->visuelle.installButton_->setToolTip(tr("Télécharge une fois le modèle de ressemblance visuelle."));
    d->visuelle.visualResultLabel_ = new QLabel(boite);
    d->visuelle.visualResultLabel_->setObjectName(QStringLiteral("filterdrawer.visuel.resultat"));
    d->visuelle.visualResultLabel_->setWordWrap(true);
    d->visuelle.visualResultLabel_->setTextFormat(Qt::PlainText);
    // Stays hidden until receive() gets a result for which a ranking was attempted, and is hidden
    // again by the next plain listing.
    d->visuelle.visualResultLabel_->hide();

    auto* grille = new QGridLayout;
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setSpacing(4);
    grille->addWidget(d->visuelle.indexButton_, 0, 0);
    grille->addWidget(d->visuelle.cancelIndexButton_, 0, 1);
    grille->addWidget(d->visuelle.deleteIndexButton_, 1, 0, 1, 2);
    v->addWidget(d->visuelle.visualSwitch_);
    v->addWidget(d->visuelle.visualDescription_);
    v->addWidget(d->visuelle.visualStatusLabel_);
    v->addWidget(d->visuelle.visualMeasureLabel_);
    v->addLayout(grille);
    v->addWidget(d->visuelle.installButton_);
    v->addWidget(d->visuelle.visualResultLabel_);

    auto* titre = new QLabel(tr("Contenu visuel"), parent);
    titre->setObjectName(QStringLiteral("filterdrawer.visuel.titre"));
    form->addRow(titre);
    form->addRow(boite);

    // Typing goes through this compressor so that the search is not restarted on each keystroke.
    // Changes made while updating_ is set ask for nothing, since they come from the program and
    // not from the user.
    d->visuelle.visualCompresseur_ = std::make_unique<taches::Compresseur>(this, 500, [this] { onControlChanged(); });
    connect(d->visuelle.visualDescription_, &QLineEdit::textChanged, this, [this] {
        if (!d->updating_) d->visuelle.visualCompresseur_->demander();
    });
    connect(d->visuelle.visualDescription_, &QLineEdit::returnPressed, this, [this] {
        // Return applies the description at once. The pending request is dropped first, or the
        // same change would be applied a second time shortly after.
        d->visuelle.visualCompresseur_->abandonner();
        onControlChanged();
    });
    connect(d->visuelle.visualSwitch_, &QCheckBox::toggled, this, &FilterDrawer::onControlChanged);
    connect(d->visuelle.indexButton_, &QPushButton::clicked, this, &FilterDrawer::startVisualIndexing);
    connect(d->visuelle.cancelIndexButton_, &QPushButton::clicked, this, &FilterDrawer::cancelVisualIndexing);
    // Only the failure is handled here: on success deleteVisualIndex has already set its notice
    // and refreshed the controls.
    connect(d->visuelle.deleteIndexButton_, &QPushButton::clicked, this, [this] {
        QString erreur;
        if (!deleteVisualIndex(&erreur)) {
            d->visuelle.visualNotice_ = erreur;
            refreshVisualControls();
        }
    });
    connect(d->visuelle.installButton_, &QPushButton::clicked, this, &FilterDrawer::installModel);
    refreshVisualControls();
}

QString FilterDrawer::cheminIndexVisuel() const {
    if (!d->catalog_) return {};
    return QString::fromStdString(visuel::IndexVisuel::cheminPourCatalogue(d->catalog_->catalogPath()));
}

// Rereads which models are present, then recounts the indexed photos in the background. It must be
// called after whatever can change either answer: here the end of an indexing, a deletion or an
// installation. The controls are refreshed twice, at once with the known counts and again when the
// new ones arrive.
void FilterDrawer::refreshVisualState() {
    if (!d->visuelle.visuel_) return;
    const ai::ModelStore magasin(ai::racineMagasinVisuel());
    // Both halves are needed, the image model to index photos and the text model to encode the
    // description, so one alone counts as not installed.
    d->visuelle.modelAvailable_ = magasin.present(ai::kModeleClipImage) && magasin.present(ai::kModeleClipTexte);
    if (!d->catalog_) {
        refreshVisualControls();
        emit visualStateChanged();
        return;
    }
    std::shared_ptr<Catalog> catalogue = d->catalog_;
    const std::string chemin = cheminIndexVisuel().toStdString();
    // Noted now and compared on arrival, so a count started under another generation is not
    // stored. compteEnCours_ is lowered in both cases.
    const qint64 generation = d->visuelle.indexGeneration_;
    d->visuelle.compteEnCours_ = true;
    d->decompte_.lancer(
        [catalogue, chemin](const CancelToken&) {
            const std::vector<PhotoRecord> photos = catalogue->listPhotos(PhotoFilter{});
            visuel::IndexVisuel index;
            std::string erreur;
            qint64 indexees = 0;
            // An index that cannot be opened counts as zero photos, which also covers a catalogue
            // that was never indexed. The count walks the catalogue and not the index, so leftover
            // entries do not inflate it: with photos 1, 2, 3 and index entries 2, 3, 9, it gives 2
            // of 3.
            if (index.ouvrirLecture(chemin, &erreur)) {
                const auto ids = index.photosIndexees();
                for (const PhotoRecord& r : photos) indexees += ids.count(r.id);
            }
            return std::pair<qint64, qint64>(indexees, qint64(photos.size()));
        },
        [this, generation](std::pair<qint64, qint64> comptes) {
            d->visuelle.compteEnCours_ = false;
            if (generation == d->visuelle.indexGeneration_) {
                d->visuelle.indexedCount_ = comptes.first;
                d->visuelle.photoCount_ = comptes.second;
            }
            refreshVisualControls();
            emit visualStateChanged();
        });
    refreshVisualControls();
}

// Builds the status from the first case that applies, from the most blocking to the ordinary one.
// A missing model thus hides the counts, and a running indexing hides the totals it is changing.
// The notice of the last operation, if any, follows on its own line in every case.
QString FilterDrawer::visualStatusText() const {
    QString t;
    if (!d->catalog_) {
        t = tr("Aucun catalogue ouvert.");
    } else if (!d->visuelle.modelAvailable_) {
        t = tr("Modèle non installé. La ressemblance visuelle demande un modèle local, téléchargé une fois par le "
               "bouton Installer le modèle.");
    } else if (d->visuelle.indexationEnCours_) {
        t = tr("Indexation en cours%1: %2 sur %3.")
                .arg(theme::kNbsp)
                .arg(d->visuelle.progressDone_)
                .arg(compteEtNom(d->visuelle.progressTotal_, tr("photo")));
    } else if (d->visuelle.indexedCount_ < 0) {
        t = tr("Compte des photos indexées…");
    } else {
        const int n = listeEntier(d->visuelle.indexedCount_);
        t = tr("%1 %2 sur %3")
                .arg(compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("indexée")))
                .arg(d->visuelle.photoCount_);
        // The remainder is written only when there is one: 120 indexed out of 200 adds 80 not
        // indexed, while 200 out of 200 adds nothing.
        if (d->visuelle.indexedCount_ < d->visuelle.photoCount_) {
            const int reste = listeEntier(d->visuelle.photoCount_ - d->visuelle.indexedCount_);
            t += QStringLiteral(", %1 %2").arg(reste).arg(accorderAdjectif(reste, tr("non indexée")));
        }
        t += QLatin1Char('.');
    }
    if (!d->visuelle.visualNotice_.isEmpty()) t += QLatin1Char('\n') + d->visuelle.visualNotice_;
    return t;
}

// Derives the state of all the visual controls from the stored fields, so callers change the
// fields first and then call this. It does nothing until the family has been built.
void FilterDrawer::refreshVisualControls() {
    if (!d->visuelle.visualSwitch_) return;
    d->visuelle.visualSwitch_->setEnabled(d->visuelle.modelAvailable_);
    d->visuelle.visualDescription_->setEnabled(d->visuelle.modelAvailable_);
    d->visuelle.indexButton_->setEnabled(d->visuelle.modelAvailable_ && d->catalog_ && !d->visuelle.indexationEnCours_);
    d->visuelle.cancelIndexButton_->setEnabled(d->visuelle.indexationEnCours_);
    // Compared with zero and not tested as positive: while the count is still unknown, hence
    // negative, deletion remains possible.
    d->visuelle.deleteIndexButton_->setEnabled(d->catalog_ && !d->visuelle.indexationEnCours_ &&
                                               d->visuelle.indexedCount_ != 0);
    d->visuelle.installButton_->setVisible(!d->visuelle.modelAvailable_);
    d->visuelle.installButton_->setEnabled(!(d->visuelle.modelInstaller_ && d->visuelle.modelInstaller_->enCours()));
    d->visuelle.visualStatusLabel_->setText(visualStatusText());
    // Comes after the general status is written, which would otherwise replace this more precise
    // text.
    if (!d->visuelle.modelAvailable_ &&
        ModelInstaller::retenirSiNonInstallable(ai::kModeleClipImage, d->visuelle.installButton_))
        d->visuelle.visualStatusLabel_->setText(tr("Modèle non installé. %1").arg(ModelInstaller::texteNonInstallable()));
    // Skipped while this drawer's own installer is running, since its progress then reaches the
    // status through the notice.
    if (!d->visuelle.modelAvailable_ && d->catalog_ &&
        !(d->visuelle.modelInstaller_ && d->visuelle.modelInstaller_->enCours()))
        ServiceInstallation::instance()->habiller(ai::kModeleClipImage, d->visuelle.visualStatusLabel_,
                                                  d->visuelle.installButton_, [this] { refreshVisualState(); });
}

// True means that the indexing was launched, not that it succeeded: the outcome arrives later
// through the notice and visualStateChanged. False means that one is already running, or that the
// catalogue or the model is missing, and nothing has changed.
bool FilterDrawer::startVisualIndexing() {
    if (d->visuelle.indexationEnCours_ || !d->catalog_ || !d->visuelle.modelAvailable_) return false;
    // An earlier cancellation or stopThreads leaves this flag raised; without the reset, the new
    // run would end before its first photo.
    d->visuelle.visuel_->annuler = false;
    d->visuelle.progressDone_ = 0;
    d->visuelle.progressTotal_ = 0;
    d->visuelle.visualNotice_.clear();
    // The work fills these two and the completion step reads them once the work is over. The
    // shared pointers keep them alive between the two, after this method has returned.
    auto bilan = std::make_shared<visuel::BilanIndexation>();
    auto erreur = std::make_shared<std::string>();
    const qint64 generation = d->visuelle.indexGeneration_;
    std::shared_ptr<Catalog> catalogue = d->catalog_;
    std::shared_ptr<Visuel> moteur = d->visuelle.visuel_;
    const std::string chemin = cheminIndexVisuel().toStdString();
    const std::string cheminCatalogue = d->catalog_->catalogPath();
    QPointer<FilterDrawer> tiroir(this);
    // Raised before the launch, so a second call made before the work begins is already refused.
    d->visuelle.indexationEnCours_ = true;
    auto travail = [tiroir, generation, catalogue, moteur, chemin, cheminCatalogue, bilan, erreur](const CancelToken& jeton) {
        visuel::IndexVisuel index;
        if (!index.ouvrir(chemin, erreur.get())) return;
        std::shared_ptr<ai::EncodeurClip> encodeur = moteur->encodeurPartage(erreur.get());
        if (!encodeur) return;
        visuel::AnalyseurVisuel analyseur(*encodeur, proxy::magasinPourCatalogue(cheminCatalogue));
        // The model's fingerprint is fixed before the indexed photos are read, so the photos to
        // skip are those the index holds after that step.
        if (!index.fixerModele(encodeur->empreinteVision(), 512, erreur.get())) return;
        const auto deja = index.photosIndexees();
        // Keeps the photos absent from the index, which is how an interrupted run resumes. With
        // photos 1 to 5 and 1 and 2 already indexed, three entries remain, and the progress is
        // counted over those 3, not over 5.
        std::vector<visuel::EntreeVisuelle> entrees;
        for (const PhotoRecord& r : catalogue->listPhotos(PhotoFilter{}))
            if (!deja.count(r.id)) entrees.push_back({r.id, r.file_path.str()});
        const int total = int(entrees.size());
        // Progress is queued to the interface thread, because the work must not touch the widgets.
        // The drawer and the generation are checked again when the message runs, as either may
        // have changed while it waited.
        auto poster = [tiroir, generation](int fait, int tout, bool avecFait) {
            QMetaObject::invokeMethod(
                tiroir.data(),
                [tiroir, generation, fait, tout, avecFait] {
                    if (!tiroir || tiroir->d->visuelle.indexGeneration_ != generation) return;
                    if (avecFait) tiroir->d->visuelle.progressDone_ = fait;
                    tiroir->d->visuelle.progressTotal_ = tout;
                    tiroir->refreshVisualControls();
                    emit tiroir->visualStateChanged();
                },
                Qt::QueuedConnection);
        };
        poster(0, total, false);
        // Catches a cancellation made while the encoder was loading or the photos were being
        // listed, before any photo is handed over.
        if (moteur->annuler) {
            bilan->interrompu = true;
            return;
        }
        visuel::IndexeurVisuel indexeur(index, analyseur.source());
        *bilan = indexeur.indexer(entrees, [&](int fait, int tout) {
            // Cancellation is noticed at the progress steps, from either source: the user's flag
            // or the task's own token. The indexer is asked to stop and still returns its tally,
            // so the work already done is reported.
            if (moteur->annuler || jeton.cancelled()) indexeur.arret = true;
            poster(fait, tout, true);
        });
    };
    d->indexation_.lancer(
        std::move(travail),
        [this, bilan, erreur, generation] {
            // Lowered before the generation test, so that an outdated outcome, although not
            // displayed, does not block later runs.
            d->visuelle.indexationEnCours_ = false;
            if (generation != d->visuelle.indexGeneration_) return;
            // Attached and computed photos both count as indexed: 30 attached and 12 computed are
            // announced as 42. Failures are told apart, and only for a run that reached its end.
            const int n = bilan->rattachees + bilan->calculees;
            if (!erreur->empty()) {
                d->visuelle.visualNotice_ =
                    tr("Indexation impossible%1: %2").arg(theme::kNbsp, QString::fromStdString(*erreur));
            } else if (!bilan->interrompu) {
                d->visuelle.visualNotice_ =
                    tr("Indexation terminée%1: %2 %3")
                        .arg(theme::kNbsp, compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("indexée")));
                if (bilan->echecs > 0)
                    d->visuelle.visualNotice_ += tr(", %1 en échec (image illisible)").arg(bilan->echecs);
                d->visuelle.visualNotice_ += QLatin1Char('.');
            } else {
                d->visuelle.visualNotice_ =
                    tr("Indexation annulée après %1 %2. La reprise saute les photos déjà indexées.")
                        .arg(compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("indexée")));
            }
            refreshVisualState();
            // The current ranking was made with the index as it stood before, so a filter change
            // is announced to have the listing redone.
            if (visualActive()) emit filterChanged(filter());
            emit visualStateChanged();
        },
        kPrioriteIndexation);
    refreshVisualControls();
    emit visualStateChanged();
    return true;
}

// Raises the flag and returns without waiting. The indexing still counts as running, and its
// buttons keep that state, until the work has stopped and its completion step has run.
void FilterDrawer::cancelVisualIndexing() {
    if (d->visuelle.visuel_) d->visuelle.visuel_->annuler = true;
}

bool FilterDrawer::deleteVisualIndex(QString* erreur) {
    if (d->visuelle.indexationEnCours_) {
        if (erreur) *erreur = tr("Annulez d'abord l'indexation en cours.");
        return false;
    }
    if (!d->catalog_) {
        if (erreur) *erreur = tr("Aucun catalogue ouvert.");
        return false;
    }
    // The count and the listing both read the index, so they must be finished before its file is
    // removed. The indexing, which writes it, was ruled out above. These waits hold up the calling
    // thread.
    d->decompte_.attendre();
    d->listage_.attendre();
    std::string e;
    if (!visuel::IndexVisuel::supprimerIndex(cheminIndexVisuel().toStdString(), &e)) {
        if (erreur) *erreur = tr("Suppression impossible%1: %2").arg(theme::kNbsp, QString::fromStdString(e));
        return false;
    }
    d->visuelle.visualNotice_ = tr("Index supprimé. Le catalogue n'a pas changé.");
    // Set without waiting for the recount, so the delete button is disabled at once. The notice is
    // set before the refresh for the same reason: the refresh is what displays it.
    d->visuelle.indexedCount_ = 0;
    refreshVisualState();
    if (visualActive()) emit filterChanged(filter());
    emit visualStateChanged();
    return true;
}

void FilterDrawer::installModel() {
    // Created on first use and then kept, so its signals are connected once. Connecting on each
    // call would make every later step arrive several times.
    if (!d->visuelle.modelInstaller_) {
        d->visuelle.modelInstaller_ = new ModelInstaller(this);
        connect(d->visuelle.modelInstaller_, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 fait, qint64 total) {
                    // A total below 1 means that the size is unknown, and the label is shown
                    // alone. Otherwise bytes are divided by a million and rounded down: 350900000
                    // of 600000000 reads 350 of 600.
                    d->visuelle.visualNotice_ = total < 1 ? tr("%1…").arg(libelle)
                                                          : tr("%1%2: %3 Mo sur %4 Mo")
                                                                .arg(libelle, theme::kNbsp)
                                                                .arg(fait / 1000000)
                                                                .arg(total / 1000000);
                    refreshVisualControls();
                });
        connect(d->visuelle.modelInstaller_, &ModelInstaller::termine, this, [this](bool ok, const QString& erreur) {
            // Three outcomes from two values: success, failure with a message, and failure with an
            // empty message, which stands for a cancellation.
            d->visuelle.visualNotice_ = ok ? tr("Modèle installé.")
                                        : !erreur.isEmpty()
                                            ? tr("Installation impossible%1: %2").arg(theme::kNbsp, erreur)
                                            : tr("Installation annulée.");
            ModelInstaller::habiller(d->visuelle.modelInstaller_, d->visuelle.installButton_, tr("Installer le modèle"),
                                     tr("Télécharge une fois le modèle de ressemblance visuelle."));
            refreshVisualState();
        });
    }
    // If the installer declines to start, the previous notice stays as it was.
    if (d->visuelle.modelInstaller_->lancer(ai::kModeleClipImage)) {
        d->visuelle.visualNotice_ = tr("Installation du modèle en cours…");
        refreshVisualControls();
    }
}

}  // namespace vantorel
