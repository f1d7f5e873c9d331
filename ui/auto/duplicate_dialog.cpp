/*
 * Shows groups of duplicate photos as cards, and lets the user stack a group in the catalog or
 * ignore it. The constructor connects the signals, then builds the cards; each thumbnail takes a
 * token, its index in three parallel vectors of labels, resources and generation numbers. A
 * background task renders the preview, and its result is kept only if the generations have not
 * moved meanwhile, then reaches the label through a signal. A file watcher raises those numbers
 * when a watched file changes, which discards renders under way and withdraws pictures already
 * shown. The destructor empties the task queue and waits before the shared state goes away.
 */
#include "ui/auto/duplicate_dialog.h"

#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/compute/image_rgb.h"
#include "engine/preview/faithful_preview.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/tasks/taches.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <cstdio>

namespace vantorel {

namespace {

constexpr int kCoteVignette = 104;
// Limits what a card displays, not what it stacks: a group of 11 shows 8 thumbnails and "+3…", and
// empiler still sends all 11.
constexpr int kVignettesParCarte = 8;
// The previews asked of the cache: enough for a sharp 104-pixel thumbnail.
constexpr int kCoteApercu = 512;
constexpr int kRendusSimultanes = 2;

// A preview from the cache as a Qt picture.
QImage doublonsImage(const ImageRgb& rgb) {
    if (rgb.isNull()) return {};
    // The QImage only wraps the buffer of rgb, so copy() gives it pixels of its own before that
    // buffer can go. The row length is passed because these rows are packed: 101 pixels take 303
    // bytes, where QImage would otherwise assume rows aligned to 4 bytes, that is 304.
    if (rgb.bits == 8)
        return QImage(rgb.rgb8.data(), rgb.width, rgb.height, qsizetype(rgb.width) * 3, QImage::Format_RGB888).copy();
    // Any depth other than 8 is read as four 16-bit channels, 8 bytes per pixel. The conversion
    // allocates a new image, so no separate copy is needed here.
    const QImage profonde(reinterpret_cast<const uchar*>(rgb.rgbx16.data()), rgb.width, rgb.height,
                          qsizetype(rgb.width) * 8, QImage::Format_RGBX64);
    return profonde.convertToFormat(QImage::Format_RGB32);
}

// What a thumbnail task hands back.
struct VignetteDoublon {
    QImage image;
    // A text here means refusal and takes precedence over the image.
    QString erreur;
    // Generation of the resources as reported by the render, compared on return with their current
    // one.
    unsigned long long generationRessources = 0;
};

}  // namespace

// State shared by the cards and the thumbnail tasks. libelles, ressources and generations grow
// together, and tasks keep tokens that index all three: removing or reordering entries would send
// a result to another photo.
struct DuplicateDialog::Prive {
    Prive(QObject* receveur) : vignettes(receveur, taches::Pool::Vignettes) {
        vignettes.limiter(kRendusSimultanes);
    }

    // The buttons and status of one card.
    struct Carte {
        QLabel* etat = nullptr;
        QPushButton* ignorer = nullptr;
        QPushButton* empiler = nullptr;
    };

    // Null in the demonstration, where empiler then stops before touching any stack.
    Catalog* catalogue = nullptr;
    std::vector<DuplicateGroupView> groupes;
    QVBoxLayout* cartes = nullptr;
    // Same order as groupes: one index, held by the buttons of a card, reads both.
    std::vector<Carte> etatsCartes;
    // By thumbnail token, in card order.
    std::vector<QPointer<QLabel>> libelles;
    // An entry is null for a photo without resources, so that the positions still match the
    // tokens.
    std::vector<std::shared_ptr<const resources::CatalogResources>> ressources;
    // The dialog's own counters, raised on a file change; distinct from the generation the
    // resources themselves report.
    std::vector<std::uint64_t> generations;
    int piles = 0;
    QFileSystemWatcher* surveillance = nullptr;
    // Paths already handed to the watcher, since several photos may share a file or a resource.
    QSet<QString> surveilles;
    bool surveillanceEnDefaut = false;
    // At most two previews at a time for the whole dialog; the dialog's
    // destructor empties its queue and waits for those running.
    taches::GroupeTaches vignettes;
};

// Order matters: buildUi registers files with the watcher and launches previews, so the groups,
// the watcher and the connections must exist before it runs.
DuplicateDialog::DuplicateDialog(Catalog* catalog, std::vector<DuplicateGroupView> groups, QWidget* parent)
    : QDialog(parent), d(std::make_unique<Prive>(this)) {
    d->catalogue = catalog;
    d->groupes = std::move(groups);
    setWindowTitle(tr("Doublons par contenu"));
    resize(720, 560);
    d->surveillance = new QFileSystemWatcher(this);
    connect(d->surveillance, &QFileSystemWatcher::fileChanged, this, &DuplicateDialog::ressourcesChangees);
    connect(d->surveillance, &QFileSystemWatcher::directoryChanged, this, &DuplicateDialog::ressourcesChangees);
    connect(this, &DuplicateDialog::thumbReady, this, &DuplicateDialog::onThumbReady);
    connect(this, &DuplicateDialog::thumbRefuse, this, [this](int token, const QString& erreur) {
        if (token < 0 || std::size_t(token) >= d->libelles.size() || d->libelles[std::size_t(token)].isNull()) return;
        QLabel* libelle = d->libelles[std::size_t(token)];
        // A QLabel holds either a picture or a text, and setting one clears the other. The text
        // must therefore come last, or the message would be lost.
        libelle->setPixmap(QPixmap());
        libelle->setText(tr("Rendu indisponible"));
        libelle->setToolTip(erreur);
    });
    buildUi();
}

// The queue is emptied first, so that no waiting preview starts when a running one ends. The wait
// comes last, while d still exists, because the tasks' second function reads the dialog's state.
DuplicateDialog::~DuplicateDialog() {
    d->vignettes.retirerEnAttente();
    d->vignettes.annuler();
    d->vignettes.attendre();
}

int DuplicateDialog::stacksCreated() const { return d->piles; }

void DuplicateDialog::buildUi() {
    auto* mise = new QVBoxLayout(this);
    const int n = int(d->groupes.size());
    auto* entete = new QLabel(this);
    entete->setObjectName(QStringLiteral("enteteDoublons"));
    entete->setWordWrap(true);
    if (n == 0) {
        entete->setText(tr("Aucun doublon proposé\u00a0: les photos analysées sont toutes distinctes (ou la "
                           "sélection est trop petite)."));
    } else {
        entete->setText(tr("%1 de doublons %2.").arg(compteEtNom(n, tr("groupe")), accorderAdjectif(n, tr("proposé"))));
        poserAideWidget(entete, tr("Validez chaque groupe pour l'empiler, ou ignorez-le."));
    }
    mise->addWidget(entete);

    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    auto* contenu = new QWidget(defilement);
    d->cartes = new QVBoxLayout(contenu);
    d->cartes->setSpacing(12);
    // Cards must be built in group order, because buildGroupCard appends its buttons to
    // etatsCartes and later finds them by this index.
    for (int i = 0; i < n; ++i) d->cartes->addWidget(buildGroupCard(i, d->groupes[std::size_t(i)]));
    d->cartes->addStretch();
    defilement->setWidget(contenu);
    mise->addWidget(defilement, 1);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    boutons->button(QDialogButtonBox::Close)->setText(tr("Fermer"));
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The Close button carries the reject role, so this is the connection it fires: closing with
    // it counts as accepting. Callers learn what was done from stacksCreated.
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    mise->addWidget(boutons);
}

// Builds one card and registers its thumbnails and buttons in the shared state. Call it once per
// group, with index equal to the number of cards already built.
QGroupBox* DuplicateDialog::buildGroupCard(int index, const DuplicateGroupView& group) {
    const int compte = int(group.photos.size());
    auto* carte = new QGroupBox(tr("Groupe %1, %2").arg(index + 1).arg(compteEtNom(compte, tr("photo"))));
    carte->setObjectName(QStringLiteral("carteDoublons"));
    auto* colonne = new QVBoxLayout(carte);

    auto* rangee = new QHBoxLayout;
    for (int i = 0; i < std::min(compte, kVignettesParCarte); ++i) {
        const DuplicatePhotoView& photo = group.photos[std::size_t(i)];
        auto* libelle = new QLabel(carte);
        libelle->setObjectName(QStringLiteral("vignetteDoublon"));
        libelle->setFixedSize(kCoteVignette, kCoteVignette);
        libelle->setAlignment(Qt::AlignCenter);
        libelle->setFrameShape(QFrame::StyledPanel);
        // Stands in until the picture arrives, cut to 10 characters: "DSC05755 (copie).ARW" shows
        // as "DSC05755 (". The tooltip keeps the full name.
        libelle->setText(photo.fileName.left(10));
        libelle->setToolTip(photo.fileName);
        // The token is the position about to be filled, counted across all cards: after a first
        // card of 2 photos, the second starts at 2. The three insertions must precede
        // requestThumb, which rejects a token beyond the vector.
        const int token = int(d->libelles.size());
        d->libelles.emplace_back(libelle);
        d->ressources.push_back(photo.resources);
        d->generations.push_back(0);
        // Without resources nothing is watched, not even the photo's own file.
        if (photo.resources) surveiller(photo);
        rangee->addWidget(libelle);
        requestThumb(token, photo.filePath, kCoteVignette, photo.developJson, photo.resources, photo.id);
    }
    if (compte > kVignettesParCarte) {
        auto* plus = new QLabel(tr("+%1…").arg(compte - kVignettesParCarte), carte);
        plus->setObjectName(QStringLiteral("plusDoublons"));
        rangee->addWidget(plus);
    }
    rangee->addStretch();
    colonne->addLayout(rangee);

    auto* actions = new QHBoxLayout;
    Prive::Carte etat;
    etat.etat = new QLabel(carte);
    etat.etat->setObjectName(QStringLiteral("etatGroupe"));
    etat.ignorer = new QPushButton(tr("Ignorer"), carte);
    etat.ignorer->setObjectName(QStringLiteral("ignorerGroupe"));
    etat.empiler = new QPushButton(tr("Empiler (valider)"), carte);
    etat.empiler->setObjectName(QStringLiteral("empilerGroupe"));
    // Return closes the dialog: it never stacks or ignores a group.
    etat.ignorer->setAutoDefault(false);
    etat.empiler->setAutoDefault(false);
    actions->addWidget(etat.etat, 1);
    actions->addWidget(etat.ignorer);
    actions->addWidget(etat.empiler);
    colonne->addLayout(actions);
    d->etatsCartes.push_back(etat);

    // The lambda keeps the index and not the address of the card's entry, because etatsCartes may
    // move its contents as further cards are added.
    connect(etat.empiler, &QPushButton::clicked, this, [this, index] { empiler(index); });
    connect(etat.ignorer, &QPushButton::clicked, this, [this, index] {
        const Prive::Carte& c = d->etatsCartes[std::size_t(index)];
        // Ignoring writes nothing to the catalog: it only locks the two buttons of this card.
        c.etat->setText(tr("Ignoré"));
        c.ignorer->setEnabled(false);
        c.empiler->setEnabled(false);
    });
    return carte;
}

// Watches the files the resources depend on, plus the photo itself. photo.resources must not be
// null; buildGroupCard tests it before calling.
void DuplicateDialog::surveiller(const DuplicatePhotoView& photo) {
    std::vector<std::string> chemins = photo.resources->watchedFiles();
    chemins.push_back(photo.filePath.toStdString());
    for (const std::string& c : chemins) {
        const QString chemin = QString::fromStdString(c);
        // A missing file is skipped without being recorded, so a later photo naming the same path
        // can still have it watched.
        if (d->surveilles.contains(chemin) || !QFileInfo::exists(chemin)) continue;
        d->surveilles.insert(chemin);
        // Over the watch limit only the live withdrawal is lost: said once.
        if (!d->surveillance->addPath(chemin) && !d->surveillanceEnDefaut) {
            d->surveillanceEnDefaut = true;
            std::fprintf(stderr, "Doublons : surveillance impossible de %s (limite inotify atteinte ?) ; les "
                                 "vignettes ne suivront pas les changements des ressources\n",
                         chemin.toLocal8Bit().constData());
        }
    }
}

void DuplicateDialog::requestThumb(int token, const QString& path, int size, const std::string& developJson,
                                   std::shared_ptr<const resources::CatalogResources> resources, long long photoId) {
    if (token < 0 || std::size_t(token) >= d->generations.size()) return;
    // Number at launch time, compared again on return. If it was 0 and a watched file changes
    // during the render, the counter reads 1 and the late result is dropped.
    const std::uint64_t demande = d->generations[std::size_t(token)];
    // The first function works in the background on its own copies and does not touch the dialog;
    // the second alone uses this. It hands back a QImage, since a QPixmap belongs to the interface
    // thread.
    d->vignettes.lancer(
        [chemin = path.toStdString(), reglages = developJson, resources, photoId, size](const CancelToken&) {
            VignetteDoublon v;
            std::string erreur;
            const ImageRgb apercu = apercuFideleEnCache(chemin, reglages, kCoteApercu, std::string(), &erreur,
                                                        resources, photoId, &v.generationRessources);
            v.image = doublonsImage(apercu);
            // Reduced in the task to spare the interface thread: a 512 by 341 preview becomes 104
            // by 69.
            if (!v.image.isNull())
                v.image = v.image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            v.erreur = QString::fromStdString(erreur);
            return v;
        },
        [this, token, demande, resources](VignetteDoublon v) {
            if (token < 0 || std::size_t(token) >= d->generations.size()) return;
            if (d->generations[std::size_t(token)] != demande) return;
            // Catches a change the watcher has not signalled yet: the resources have moved on
            // since the render read them. The label then keeps what it was showing.
            if (resources && resources->generation() != v.generationRessources) return;
            if (!v.erreur.isEmpty())
                emit thumbRefuse(token, v.erreur);
            else
                emit thumbReady(token, v.image);
        });
}

void DuplicateDialog::onThumbReady(int token, const QImage& image) {
    // A render that gave neither an image nor an error ends here, and the file name stays in the
    // label.
    if (token < 0 || std::size_t(token) >= d->libelles.size() || image.isNull()) return;
    QLabel* libelle = d->libelles[std::size_t(token)];
    if (libelle == nullptr) return;
    libelle->setText(QString());
    libelle->setPixmap(QPixmap::fromImage(image));
}

// The watcher's path is not used: a change to any watched file withdraws the thumbnails of all
// photos that have resources. Those without keep their picture.
void DuplicateDialog::ressourcesChangees() {
    for (std::size_t t = 0; t < d->ressources.size(); ++t) {
        if (!d->ressources[t]) continue;
        d->ressources[t]->generation();
        // Raised for this token so that a preview already under way, launched with the former
        // number, cannot replace the message shown next. No new preview is requested here.
        ++d->generations[t];
        emit thumbRefuse(int(t), tr("Ressource restaurée modifiée, nouvelle préparation requise"));
    }
}

// Stacks one whole group in the catalog. The buttons lock only on success, so after a failure the
// user can try again or ignore the group.
void DuplicateDialog::empiler(int index) {
    const Prive::Carte& c = d->etatsCartes[std::size_t(index)];
    if (d->catalogue == nullptr) {
        c.etat->setText(tr("Démonstration\u00a0: mise en pile inactive"));
        return;
    }
    std::vector<std::int64_t> ids;
    // Goes through all photos of the group, including those beyond the thumbnails displayed.
    for (const DuplicatePhotoView& p : d->groupes[std::size_t(index)].photos) ids.push_back(p.id);
    std::string erreur;
    if (!d->catalogue->createStack(ids, &erreur)) {
        c.etat->setText(tr("Échec\u00a0: %1").arg(QString::fromUtf8(erreur.data(), qsizetype(erreur.size()))));
        return;
    }
    // Counted after createStack has succeeded, so stacksCreated reports real stacks and not
    // attempts.
    ++d->piles;
    c.etat->setText(tr("Empilées"));
    c.ignorer->setEnabled(false);
    c.empiler->setEnabled(false);
}

// Sample dialog without a catalog. When a test file is present, it appears several times under
// different ids and names, so its previews can really be rendered; otherwise fictitious paths fill
// the cards. These photos have no resources, so nothing is watched. The dialog has no parent: the
// caller must delete it.
DuplicateDialog* DuplicateDialog::demo() {
    const QString dossier = QStringLiteral("test-assets/local/");
    auto photo = [](std::int64_t id, const QString& chemin, const QString& nom) {
        DuplicatePhotoView p;
        p.id = id;
        p.filePath = chemin;
        p.fileName = nom;
        return p;
    };
    std::vector<DuplicateGroupView> groupes(2);
    const QString premier = dossier + QStringLiteral("DSC05755.ARW");
    if (QFileInfo::exists(premier)) {
        groupes[0].photos = {photo(1, premier, QStringLiteral("DSC05755.ARW")),
                             photo(2, premier, QStringLiteral("DSC05755 (copie).ARW"))};
    } else {
        groupes[0].photos = {photo(1, QStringLiteral("/photos/IMG_0001.arw"), QStringLiteral("IMG_0001.arw")),
                             photo(2, QStringLiteral("/photos/IMG_0001-2.arw"), QStringLiteral("IMG_0001-2.arw"))};
    }
    const QString second = dossier + QStringLiteral("DSC05756.ARW");
    if (QFileInfo::exists(second)) {
        groupes[1].photos = {photo(3, second, QStringLiteral("DSC05756.ARW")),
                             photo(4, second, QStringLiteral("DSC05756-1.ARW")),
                             photo(5, second, QStringLiteral("DSC05756-2.ARW"))};
    } else {
        groupes[1].photos = {photo(3, QStringLiteral("/photos/IMG_0042.arw"), QStringLiteral("IMG_0042.arw")),
                             photo(4, QStringLiteral("/photos/IMG_0042-2.arw"), QStringLiteral("IMG_0042-2.arw"))};
    }
    return new DuplicateDialog(nullptr, std::move(groupes), nullptr);
}

}  // namespace vantorel

#include "moc_duplicate_dialog.cpp"
