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
#include "ui/library/views/filter_drawer.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

constexpr float kListeSeuilRessemblance = 0.26f;
constexpr int kListeMaxRessemblance = 200;
// The indexing runs behind the thumbnails on their pool.
constexpr int kPrioriteIndexation = -20;

int listeEntier(qint64 n) { return int(std::clamp<qint64>(n, INT32_MIN, INT32_MAX)); }

}  // namespace

// ---- Visual engine

std::shared_ptr<ai::EncodeurClip> FilterDrawer::Visuel::encodeurPartage(std::string* erreur) {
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
    if (encodeurTexte)
        *encodeurTexte = [e](const std::string& texte, std::vector<float>* vecteur, std::string* err) {
            return e->encoderTexte(texte, vecteur, err);
        };
    return true;
}

FilterDrawer::Encodeur FilterDrawer::Visuel::avecMemoire(Encodeur encodeurTexte) {
    return [this, encodeurTexte = std::move(encodeurTexte)](const std::string& texte, std::vector<float>* vecteur,
                                                             std::string* erreur) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (texte == derniereRequete && !dernierVecteur.empty()) {
                if (vecteur) *vecteur = dernierVecteur;
                return true;
            }
        }
        std::vector<float> v;
        if (!encodeurTexte(texte, &v, erreur)) return false;
        {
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
    setContext(base);
    auto job = std::make_shared<Job>();
    job->generation = ++lastGeneration_;
    job->filter = photoFilter(context_);
    for (Catalog::FilterField f : activeMissingFields(filter())) job->missingFields.push_back(f);
    if (visualActive() && catalog_) {
        job->visuel = visuel_;
        job->description = visualDescription_->text().trimmed().toStdString();
        job->cheminIndex = cheminIndexVisuel().toStdString();
    }
    start(job);
    return job->generation;
}

void FilterDrawer::start(const std::shared_ptr<Job>& job) {
    if (!catalog_) {
        listage_.annuler();
        listeEnVol_ = false;
        receive(job, std::make_shared<Result>());
        return;
    }
    listeEnVol_ = true;
    listage_.lancer(
        [catalogue = catalog_, job](const CancelToken&) {
            auto result = std::make_shared<Result>();
            result->photos = catalogue->listPhotos(job->filter);
            for (Catalog::FilterField f : job->missingFields)
                result->missingCounts[f] = catalogue->countWithoutValue(job->filter, f);
            if (!job->visuel) return result;
            result->visualAttempted = true;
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
            if (!ok) {
                result->visualMessage = erreur;
                result->photos.clear();
                result->scores.clear();
                return result;
            }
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
        [this, job](std::shared_ptr<Result> result) {
            listeEnVol_ = false;
            receive(job, result);
        });
}

void FilterDrawer::receive(const std::shared_ptr<Job>& job, const std::shared_ptr<Result>& result) {
    if (job->generation != lastGeneration_) return;
    countsWithoutValue_.clear();
    for (const auto& [champ, n] : result->missingCounts) countsWithoutValue_.insert(int(champ), n);
    refreshMissingLabels();
    if (result->visualAttempted) {
        if (!result->visualMessage.empty())
            visualResultLabel_->setText(
                tr("Ressemblance non calculée%1: %2").arg(theme::kNbsp, QString::fromStdString(result->visualMessage)));
        else if (result->scores.empty())
            visualResultLabel_->setText(tr("Aucune photo au-dessus du seuil de ressemblance."));
        else
            visualResultLabel_->setText(
                tr("%1 au-dessus du seuil, de la plus ressemblante à la moins ressemblante.")
                    .arg(compteEtNom(int(result->scores.size()), tr("photo"))));
        visualResultLabel_->show();
    } else {
        visualResultLabel_->hide();
    }
    // The rows stay in the result, which the pointer keeps alive.
    std::shared_ptr<const std::vector<PhotoRecord>> photos(result, &result->photos);
    emit listReady(job->generation, job->filter, photos);
}

void FilterDrawer::stopThreads(bool) {
    // What a stopped task produced belongs to an older generation: it is
    // not delivered. The running work is waited for.
    if (visuel_) visuel_->annuler = true;
    for (taches::DerniereTache* t : {&listage_, &indexation_, &decompte_}) {
        t->annuler();
        t->attendre();
    }
    listeEnVol_ = false;
    indexationEnCours_ = false;
    compteEnCours_ = false;
}

FilterDrawer::~FilterDrawer() { stopThreads(true); }

// ---- Visual family

void FilterDrawer::construireFamilleVisuelle(QWidget* parent, QFormLayout* form) {
    visuel_ = std::make_shared<Visuel>();
    auto* boite = new QWidget(parent);
    boite->setObjectName(QStringLiteral("filterdrawer.visuel"));
    auto* v = new QVBoxLayout(boite);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    visualSwitch_ = new QCheckBox(tr("Ressemblance visuelle\n(approximative)"), boite);
    visualSwitch_->setObjectName(QStringLiteral("filterdrawer.visuel.interrupteur"));
    visualSwitch_->setChecked(true);
    visualSwitch_->setCursor(Qt::PointingHandCursor);
    visualSwitch_->setToolTip(tr("Classe les photos par ressemblance avec la description."));
    visualDescription_ = new QLineEdit(boite);
    visualDescription_->setObjectName(QStringLiteral("filterdrawer.visuel.description"));
    visualDescription_->setPlaceholderText(tr("Une plage, une église, un portrait…"));
    visualDescription_->setClearButtonEnabled(true);
    visualStatusLabel_ = new QLabel(boite);
    visualStatusLabel_->setObjectName(QStringLiteral("filterdrawer.visuel.etat"));
    visualStatusLabel_->setWordWrap(true);
    visualStatusLabel_->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(visualStatusLabel_,
                                [] { return QStringLiteral("color:%1;").arg(theme::detail::gJetons.txt.name()); });
    visualMeasureLabel_ = new QLabel(boite);
    visualMeasureLabel_->setObjectName(QStringLiteral("filterdrawer.visuel.mesure"));
    visualMeasureLabel_->setWordWrap(true);
    visualMeasureLabel_->setText(tr("Banc du 04/10/2026%1: sur dix descriptions en français, %2 des cinq premières "
                                    "photos étaient pertinentes.")
                                     .arg(theme::kNbsp, textePourcentage(58)));
    auto bouton = [boite](const char* cle, const QString& texte) {
        auto* b = new QPushButton(texte, boite);
        b->setObjectName(QStringLiteral("filterdrawer.visuel.") + QLatin1String(cle));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(26);
        return b;
    };
    indexButton_ = bouton("indexer", tr("Indexer"));
    indexButton_->setToolTip(tr("Indexe les photos pas encore analysées. L'indexation reprend où elle s'est arrêtée."));
    cancelIndexButton_ = bouton("annuler", tr("Annuler"));
    deleteIndexButton_ = bouton("supprimer", tr("Supprimer l'index"));
    deleteIndexButton_->setToolTip(tr("Efface l'index de ressemblance, sans toucher aux photos."));
    installButton_ = bouton("installer", tr("Installer le modèle"));
    installButton_->setToolTip(tr("Télécharge une fois le modèle de ressemblance visuelle."));
    visualResultLabel_ = new QLabel(boite);
    visualResultLabel_->setObjectName(QStringLiteral("filterdrawer.visuel.resultat"));
    visualResultLabel_->setWordWrap(true);
    visualResultLabel_->setTextFormat(Qt::PlainText);
    visualResultLabel_->hide();

    auto* grille = new QGridLayout;
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setSpacing(4);
    grille->addWidget(indexButton_, 0, 0);
    grille->addWidget(cancelIndexButton_, 0, 1);
    grille->addWidget(deleteIndexButton_, 1, 0, 1, 2);
    v->addWidget(visualSwitch_);
    v->addWidget(visualDescription_);
    v->addWidget(visualStatusLabel_);
    v->addWidget(visualMeasureLabel_);
    v->addLayout(grille);
    v->addWidget(installButton_);
    v->addWidget(visualResultLabel_);

    auto* titre = new QLabel(tr("Contenu visuel"), parent);
    titre->setObjectName(QStringLiteral("filterdrawer.visuel.titre"));
    form->addRow(titre);
    form->addRow(boite);

    visualCompresseur_ = std::make_unique<taches::Compresseur>(this, 500, [this] { onControlChanged(); });
    connect(visualDescription_, &QLineEdit::textChanged, this, [this] {
        if (!updating_) visualCompresseur_->demander();
    });
    connect(visualDescription_, &QLineEdit::returnPressed, this, [this] {
        visualCompresseur_->abandonner();
        onControlChanged();
    });
    connect(visualSwitch_, &QCheckBox::toggled, this, &FilterDrawer::onControlChanged);
    connect(indexButton_, &QPushButton::clicked, this, &FilterDrawer::startVisualIndexing);
    connect(cancelIndexButton_, &QPushButton::clicked, this, &FilterDrawer::cancelVisualIndexing);
    connect(deleteIndexButton_, &QPushButton::clicked, this, [this] {
        QString erreur;
        if (!deleteVisualIndex(&erreur)) {
            visualNotice_ = erreur;
            refreshVisualControls();
        }
    });
    connect(installButton_, &QPushButton::clicked, this, &FilterDrawer::installModel);
    refreshVisualControls();
}

QString FilterDrawer::cheminIndexVisuel() const {
    if (!catalog_) return {};
    return QString::fromStdString(visuel::IndexVisuel::cheminPourCatalogue(catalog_->catalogPath()));
}

void FilterDrawer::refreshVisualState() {
    if (!visuel_) return;
    const ai::ModelStore magasin(ai::racineMagasinVisuel());
    modelAvailable_ = magasin.present(ai::kModeleClipImage) && magasin.present(ai::kModeleClipTexte);
    if (!catalog_) {
        refreshVisualControls();
        emit visualStateChanged();
        return;
    }
    std::shared_ptr<Catalog> catalogue = catalog_;
    const std::string chemin = cheminIndexVisuel().toStdString();
    const qint64 generation = indexGeneration_;
    compteEnCours_ = true;
    decompte_.lancer(
        [catalogue, chemin](const CancelToken&) {
            const std::vector<PhotoRecord> photos = catalogue->listPhotos(PhotoFilter{});
            visuel::IndexVisuel index;
            std::string erreur;
            qint64 indexees = 0;
            if (index.ouvrirLecture(chemin, &erreur)) {
                const auto ids = index.photosIndexees();
                for (const PhotoRecord& r : photos) indexees += ids.count(r.id);
            }
            return std::pair<qint64, qint64>(indexees, qint64(photos.size()));
        },
        [this, generation](std::pair<qint64, qint64> comptes) {
            compteEnCours_ = false;
            if (generation == indexGeneration_) {
                indexedCount_ = comptes.first;
                photoCount_ = comptes.second;
            }
            refreshVisualControls();
            emit visualStateChanged();
        });
    refreshVisualControls();
}

QString FilterDrawer::visualStatusText() const {
    QString t;
    if (!catalog_) {
        t = tr("Aucun catalogue ouvert.");
    } else if (!modelAvailable_) {
        t = tr("Modèle non installé. La ressemblance visuelle demande un modèle local, téléchargé une fois par le "
               "bouton Installer le modèle.");
    } else if (indexationEnCours_) {
        t = tr("Indexation en cours%1: %2 sur %3.")
                .arg(theme::kNbsp)
                .arg(progressDone_)
                .arg(compteEtNom(progressTotal_, tr("photo")));
    } else if (indexedCount_ < 0) {
        t = tr("Compte des photos indexées…");
    } else {
        const int n = listeEntier(indexedCount_);
        t = tr("%1 %2 sur %3").arg(compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("indexée"))).arg(photoCount_);
        if (indexedCount_ < photoCount_) {
            const int reste = listeEntier(photoCount_ - indexedCount_);
            t += QStringLiteral(", %1 %2").arg(reste).arg(accorderAdjectif(reste, tr("non indexée")));
        }
        t += QLatin1Char('.');
    }
    if (!visualNotice_.isEmpty()) t += QLatin1Char('\n') + visualNotice_;
    return t;
}

void FilterDrawer::refreshVisualControls() {
    if (!visualSwitch_) return;
    visualSwitch_->setEnabled(modelAvailable_);
    visualDescription_->setEnabled(modelAvailable_);
    indexButton_->setEnabled(modelAvailable_ && catalog_ && !indexationEnCours_);
    cancelIndexButton_->setEnabled(indexationEnCours_);
    deleteIndexButton_->setEnabled(catalog_ && !indexationEnCours_ && indexedCount_ != 0);
    installButton_->setVisible(!modelAvailable_);
    installButton_->setEnabled(!(modelInstaller_ && modelInstaller_->enCours()));
    visualStatusLabel_->setText(visualStatusText());
    if (!modelAvailable_ && catalog_ && !(modelInstaller_ && modelInstaller_->enCours()))
        ServiceInstallation::instance()->habiller(ai::kModeleClipImage, visualStatusLabel_, installButton_,
                                                  [this] { refreshVisualState(); });
}

bool FilterDrawer::startVisualIndexing() {
    if (indexationEnCours_ || !catalog_ || !modelAvailable_) return false;
    visuel_->annuler = false;
    progressDone_ = 0;
    progressTotal_ = 0;
    visualNotice_.clear();
    auto bilan = std::make_shared<visuel::BilanIndexation>();
    auto erreur = std::make_shared<std::string>();
    const qint64 generation = indexGeneration_;
    std::shared_ptr<Catalog> catalogue = catalog_;
    std::shared_ptr<Visuel> moteur = visuel_;
    const std::string chemin = cheminIndexVisuel().toStdString();
    const std::string cheminCatalogue = catalog_->catalogPath();
    QPointer<FilterDrawer> tiroir(this);
    indexationEnCours_ = true;
    auto travail = [tiroir, generation, catalogue, moteur, chemin, cheminCatalogue, bilan, erreur](const CancelToken& jeton) {
        visuel::IndexVisuel index;
        if (!index.ouvrir(chemin, erreur.get())) return;
        std::shared_ptr<ai::EncodeurClip> encodeur = moteur->encodeurPartage(erreur.get());
        if (!encodeur) return;
        visuel::AnalyseurVisuel analyseur(*encodeur, proxy::magasinPourCatalogue(cheminCatalogue));
        if (!index.fixerModele(encodeur->empreinteVision(), 512, erreur.get())) return;
        const auto deja = index.photosIndexees();
        std::vector<visuel::EntreeVisuelle> entrees;
        for (const PhotoRecord& r : catalogue->listPhotos(PhotoFilter{}))
            if (!deja.count(r.id)) entrees.push_back({r.id, r.file_path.str()});
        const int total = int(entrees.size());
        auto poster = [tiroir, generation](int fait, int tout, bool avecFait) {
            QMetaObject::invokeMethod(
                tiroir.data(),
                [tiroir, generation, fait, tout, avecFait] {
                    if (!tiroir || tiroir->indexGeneration_ != generation) return;
                    if (avecFait) tiroir->progressDone_ = fait;
                    tiroir->progressTotal_ = tout;
                    tiroir->refreshVisualControls();
                    emit tiroir->visualStateChanged();
                },
                Qt::QueuedConnection);
        };
        poster(0, total, false);
        if (moteur->annuler) {
            bilan->interrompu = true;
            return;
        }
        visuel::IndexeurVisuel indexeur(index, analyseur.source());
        *bilan = indexeur.indexer(entrees, [&](int fait, int tout) {
            if (moteur->annuler || jeton.cancelled()) indexeur.arret = true;
            poster(fait, tout, true);
        });
    };
    indexation_.lancer(std::move(travail), [this, bilan, erreur, generation] {
        indexationEnCours_ = false;
        if (generation != indexGeneration_) return;
        const int n = bilan->rattachees + bilan->calculees;
        if (!erreur->empty()) {
            visualNotice_ = tr("Indexation impossible%1: %2").arg(theme::kNbsp, QString::fromStdString(*erreur));
        } else if (!bilan->interrompu) {
            visualNotice_ = tr("Indexation terminée%1: %2 %3")
                                .arg(theme::kNbsp, compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("indexée")));
            if (bilan->echecs > 0) visualNotice_ += tr(", %1 en échec (image illisible)").arg(bilan->echecs);
            visualNotice_ += QLatin1Char('.');
        } else {
            visualNotice_ = tr("Indexation annulée après %1 %2. La reprise saute les photos déjà indexées.")
                                .arg(compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("indexée")));
        }
        refreshVisualState();
        if (visualActive()) emit filterChanged(filter());
        emit visualStateChanged();
    }, kPrioriteIndexation);
    refreshVisualControls();
    emit visualStateChanged();
    return true;
}

void FilterDrawer::cancelVisualIndexing() {
    if (visuel_) visuel_->annuler = true;
}

bool FilterDrawer::deleteVisualIndex(QString* erreur) {
    if (indexationEnCours_) {
        if (erreur) *erreur = tr("Annulez d'abord l'indexation en cours.");
        return false;
    }
    if (!catalog_) {
        if (erreur) *erreur = tr("Aucun catalogue ouvert.");
        return false;
    }
    decompte_.attendre();
    listage_.attendre();
    std::string e;
    if (!visuel::IndexVisuel::supprimerIndex(cheminIndexVisuel().toStdString(), &e)) {
        if (erreur) *erreur = tr("Suppression impossible%1: %2").arg(theme::kNbsp, QString::fromStdString(e));
        return false;
    }
    visualNotice_ = tr("Index supprimé. Le catalogue n'a pas changé.");
    indexedCount_ = 0;
    refreshVisualState();
    if (visualActive()) emit filterChanged(filter());
    emit visualStateChanged();
    return true;
}

void FilterDrawer::installModel() {
    if (!modelInstaller_) {
        modelInstaller_ = new ModelInstaller(this);
        connect(modelInstaller_, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 fait, qint64 total) {
                    visualNotice_ = total < 1 ? tr("%1…").arg(libelle)
                                              : tr("%1%2: %3 Mo sur %4 Mo")
                                                    .arg(libelle, theme::kNbsp)
                                                    .arg(fait / 1000000)
                                                    .arg(total / 1000000);
                    refreshVisualControls();
                });
        connect(modelInstaller_, &ModelInstaller::termine, this, [this](bool ok, const QString& erreur) {
            visualNotice_ = ok                  ? tr("Modèle installé.")
                            : !erreur.isEmpty() ? tr("Installation impossible%1: %2").arg(theme::kNbsp, erreur)
                                                : tr("Installation annulée.");
            ModelInstaller::habiller(modelInstaller_, installButton_, tr("Installer le modèle"),
                                     tr("Télécharge une fois le modèle de ressemblance visuelle."));
            refreshVisualState();
        });
    }
    if (modelInstaller_->lancer(ai::kModeleClipImage)) {
        visualNotice_ = tr("Installation du modèle en cours…");
        refreshVisualControls();
    }
}

}  // namespace vantorel
