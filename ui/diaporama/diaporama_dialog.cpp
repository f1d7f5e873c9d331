/*
 * Edits a slideshow project in a dialog and previews the chosen view beside the next one. projet_
 * is the reference: an edit changes it first, then the list, the panel and the status line are
 * refreshed from it. The photos of resolution_ are read by entry index, so a new order has to be
 * resolved again before previews are drawn. Previews come from a process-wide cache or from a
 * background job, whose result carries a generation number telling whether it is still wanted. The
 * duration, transition and format fields are refreshed with their signals blocked, so that a
 * refresh is not taken for an edit.
 */
#include "ui/diaporama/diaporama_dialog.h"
#include "ui/diaporama/diaporama_dialog_p.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "diaporama/diaporama_fichiers.h"
#include "metadata/formulation_comptes.h"
#include "platform/fil_calcul.h"
#include "print/print_render.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// No-break space that the French texts take through an argument before a colon or semicolon, so
// that the punctuation does not wrap onto a line of its own.
const QChar kInsecableDialogue(0x00A0);
constexpr int kLargeurApercu = 248;
constexpr int kHauteurApercu = 139;
constexpr int kCoteRenduApercu = 480;
constexpr int kMaxApercus = 96;

// The process-wide previews by photo key; interface thread only.
QHash<QString, QImage>& cacheApercus() {
    static QHash<QString, QImage> cache;
    return cache;
}

void stockerApercu(const QString& cle, const QImage& image) {
    QHash<QString, QImage>& cache = cacheApercus();
    // Past the limit the whole cache is emptied, since QHash keeps no order of insertion from
    // which to pick the oldest entry. A dropped preview is simply rendered again at the next
    // request.
    if (cache.size() > kMaxApercus) cache.clear();
    cache.insert(cle, image);
}

// The error colour of the theme mode current on the interface thread.
QColor couleurErreurDuTheme() {
    // The callers read the colour on the interface thread and hand it to the rendering by value; a
    // background job must not call this itself.
    switch (theme::detail::gTheme) {
    case 1: return QColor(255, 69, 58);
    case 2: return QColor(255, 59, 48);
    default: return QColor(196, 46, 46);
    }
}

QStringList extensionsAudio() {
    // The one list behind both the file chooser's filter and the check in ecouter(). The entries
    // stay in lower case because that check lowers the suffix before it compares.
    return {QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("wav"), QStringLiteral("mp3"),
            QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("flac"), QStringLiteral("caf")};
}

QString filtreAudio() {
    QStringList motifs;
    // Gives a single string of patterns separated by spaces, "*.aiff *.aif *.wav" and so on, the
    // form a Qt file filter expects between its parentheses.
    for (const QString& e : extensionsAudio()) motifs << QStringLiteral("*.") + e;
    return motifs.join(QLatin1Char(' '));
}

QImage texteSurNoir(QImage image, const QString& texte, const QFont& police, const QColor& couleur) {
    QPainter p(&image);
    p.setFont(police);
    p.setPen(couleur);
    p.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, texte);
    return image;
}

// One photo's framed preview; any thread (it reads nothing shared).
ApercuDiaporama rendreUnApercu(const PhotoRecord& photo, const diaporama::SourceImages& source, const QFont& police,
                           const QColor& erreur) {
    const QSize cadre(kLargeurApercu, kHauteurApercu);
    // A negative id marks an entry without a photo in the catalogue. The false returned with its
    // picture keeps the message out of the cache, where photos are keyed by id.
    if (photo.id < 0)
        return {texteSurNoir(diaporama::diaporamaImageCadree(QImage(), cadre),
                             QCoreApplication::translate("vantorel::DiaporamaDialog", "Photo introuvable dans le catalogue"),
                             police, erreur),
                false};
    QString raison;
    // An image source set on the dialog replaces the normal developed render. Both get the same
    // size and fill the same reason, so what follows does not depend on which one ran.
    const QImage rendu = source ? source(photo, kCoteRenduApercu, &raison, nullptr)
                                : print::renderDevelopedFullRes(photo, kCoteRenduApercu, &raison, nullptr);
    QImage cadree = diaporama::diaporamaImageCadree(rendu, cadre);
    // A failed render is shown with its reason but is not storable: the next request for this
    // photo tries again instead of finding the failure in the cache.
    if (rendu.isNull())
        return {texteSurNoir(cadree,
                             QCoreApplication::translate("vantorel::DiaporamaDialog", "Aperçu impossible%1: %2")
                                 .arg(kInsecableDialogue, raison),
                             police, erreur),
                false};
    return {cadree, true};
}

QPixmap fondNoir() {
    QPixmap p(kLargeurApercu, kHauteurApercu);
    p.fill(Qt::black);
    return p;
}

}  // namespace

DiaporamaDialog::DiaporamaDialog(QWidget* parent)
    : QDialog(parent),
      tachesApercu_(std::make_unique<taches::GroupeTaches>(this, taches::Pool::RendusInteractifs)),
      tacheExport_(std::make_unique<taches::DerniereTache>(this, taches::Pool::Exports)) {
    // The widgets have to exist before rechargerTout(), which writes to nearly all of them.
    construireInterface();
    projet_.nom = QStringLiteral("Diaporama sans titre");
    diaporama::diaporamaNormaliser(projet_);
    rechargerTout();
}

DiaporamaDialog::~DiaporamaDialog() {
    // The preview job tests this token and not the one its task group hands it. Without this
    // cancel, the wait below could last for two renders instead of the one in progress.
    if (annulationApercu_) annulationApercu_->cancel();
    if (etatExport_) etatExport_->annule.cancel();
    // The task objects cancel and wait for their work before anything else goes.
    tacheExport_.reset();
    tachesApercu_.reset();
}

void DiaporamaDialog::construireInterface() {
    setWindowTitle(tr("Diaporama"));
    resize(920, 560);
    const QChar nb = kInsecableDialogue;

    auto* groupePhotos = new QGroupBox(tr("Photos"), this);
    auto* colonnePhotos = new QVBoxLayout(groupePhotos);
    liste_ = new QListWidget(groupePhotos);
    liste_->setObjectName(QStringLiteral("diaporamaListe"));
    liste_->setDragDropMode(QAbstractItemView::InternalMove);
    liste_->setDefaultDropAction(Qt::MoveAction);
    liste_->setSelectionMode(QAbstractItemView::SingleSelection);
    liste_->setAlternatingRowColors(true);
    colonnePhotos->addWidget(liste_);
    auto* boutons = new QHBoxLayout;
    monter_ = new QPushButton(tr("Monter"), groupePhotos);
    monter_->setToolTip(tr("Remonte la vue choisie d'un cran dans le diaporama"));
    descendre_ = new QPushButton(tr("Descendre"), groupePhotos);
    descendre_->setToolTip(tr("Descend la vue choisie d'un cran dans le diaporama"));
    boutons->addWidget(monter_);
    boutons->addWidget(descendre_);
    boutons->addStretch();
    colonnePhotos->addLayout(boutons);
    auto* formeDuree = new QFormLayout;
    auto* ligneDuree = new QHBoxLayout;
    duree_ = new QDoubleSpinBox(groupePhotos);
    duree_->setObjectName(QStringLiteral("diaporamaDuree"));
    duree_->setRange(0.5, 60);
    duree_->setSingleStep(0.5);
    duree_->setDecimals(1);
    duree_->setValue(4);
    duree_->setSuffix(QStringLiteral(" s"));
    duree_->setToolTip(tr("Durée d'affichage de la vue choisie, fondue exclue"));
    appliquerToutes_ = new QPushButton(tr("Appliquer à toutes les vues"), groupePhotos);
    appliquerToutes_->setToolTip(tr("Donne à toutes les vues la durée affichée ci-dessus"));
    ligneDuree->addWidget(duree_, 1);
    ligneDuree->addWidget(appliquerToutes_);
    auto* libelleDuree = new QLabel(tr("Durée de la vue%1:").arg(nb), groupePhotos);
    libelleDuree->setToolTip(tr("Chaque vue reste affichée cette durée, puis fond vers la suivante"));
    formeDuree->addRow(libelleDuree, ligneDuree);
    colonnePhotos->addLayout(formeDuree);

    auto* groupeReglages = new QGroupBox(tr("Réglages"), this);
    auto* forme = new QFormLayout(groupeReglages);
    nom_ = new QLineEdit(groupeReglages);
    nom_->setObjectName(QStringLiteral("diaporamaNom"));
    nom_->setToolTip(tr("Le nom du projet sert aussi de nom de fichier à l'enregistrement."));
    forme->addRow(tr("Nom%1:").arg(nb), nom_);
    format_ = new QComboBox(groupeReglages);
    format_->setObjectName(QStringLiteral("diaporamaFormat"));
    // The id travels as item data: changerFormat() finds the size by it, and the label serves for
    // display only.
    for (const diaporama::DiaporamaFormat& f : diaporama::diaporamaFormats()) format_->addItem(f.libelle, f.id);
    format_->setToolTip(tr("Fixe la taille de la vidéo exportée (1 920 × 1 080 ou 3 840 × 2 160)."));
    forme->addRow(tr("Format%1:").arg(nb), format_);
    transition_ = new QDoubleSpinBox(groupeReglages);
    transition_->setObjectName(QStringLiteral("diaporamaTransition"));
    transition_->setRange(0, 3);
    transition_->setSingleStep(0.1);
    transition_->setDecimals(1);
    transition_->setValue(0.5);
    transition_->setSuffix(QStringLiteral(" s"));
    transition_->setToolTip(tr("Règle la durée du fondu croisé entre deux vues (0 s = coupure franche)."));
    forme->addRow(tr("Transition%1:").arg(nb), transition_);
    auto* ligneSon = new QHBoxLayout;
    choisirSon_ = new QPushButton(tr("Choisir un fichier audio…"), groupeReglages);
    ecouter_ = new QPushButton(tr("Écouter"), groupeReglages);
    ecouter_->setObjectName(QStringLiteral("diaporamaEcouter"));
    ecouter_->setToolTip(tr("Ouvre le fichier audio choisi dans le lecteur du système"));
    ecouter_->setEnabled(false);
    retirer_ = new QPushButton(tr("Retirer"), groupeReglages);
    retirer_->setObjectName(QStringLiteral("diaporamaRetirer"));
    retirer_->setToolTip(tr("Enlève la piste sonore%1: la vidéo exportée sera muette").arg(nb));
    retirer_->setEnabled(false);
    ligneSon->addWidget(choisirSon_);
    ligneSon->addWidget(ecouter_);
    ligneSon->addWidget(retirer_);
    forme->addRow(tr("Piste sonore%1:").arg(nb), ligneSon);
    nomPiste_ = new QLabel(groupeReglages);
    nomPiste_->setObjectName(QStringLiteral("diaporamaNomPiste"));
    nomPiste_->setToolTip(
        tr("Aucun son n'est joué ici%1; « Écouter » ouvre le fichier dans le lecteur du système.").arg(nb));
    forme->addRow(QString(), nomPiste_);

    auto* groupeApercu = new QGroupBox(tr("Aperçu"), this);
    auto* ligneApercus = new QHBoxLayout(groupeApercu);
    // The label pointer is taken by reference, so each call fills a member. The waiting indicator
    // below has apercuCourant_ as its parent and therefore has to be created after the first call.
    const auto colonneApercu = [&](QLabel*& apercu, const char* nomObjet, const QString& bulle, const QString& legende) {
        auto* colonne = new QVBoxLayout;
        apercu = new QLabel(groupeApercu);
        apercu->setObjectName(QLatin1String(nomObjet));
        apercu->setFixedSize(kLargeurApercu, kHauteurApercu);
        apercu->setAlignment(Qt::AlignCenter);
        apercu->setToolTip(bulle);
        auto* texte = new QLabel(legende, groupeApercu);
        colonne->addWidget(apercu);
        colonne->addWidget(texte, 0, Qt::AlignHCenter);
        ligneApercus->addLayout(colonne);
    };
    colonneApercu(apercuCourant_, "diaporamaApercuCourant", tr("La vue choisie, telle qu'elle remplira le cadre de la vidéo"),
                  tr("Vue courante"));
    colonneApercu(apercuSuivant_, "diaporamaApercuSuivant",
                  tr("C'est la vue suivante%1: la vue choisie fondra vers elle.").arg(nb), tr("Vue suivante"));
    ligneApercus->addStretch();
    attente_ = new AttenteRonde(tr("Rendu de l'aperçu"), apercuCourant_, 14);
    attente_->setObjectName(QStringLiteral("diaporamaAttenteApercu"));
    attente_->move(117, 62);
    attente_->hide();

    auto* ligneBoutons = new QHBoxLayout;
    auto* enregistrerBouton = new QPushButton(tr("Enregistrer le projet"), this);
    enregistrerBouton->setToolTip(tr("Enregistre le projet en JSON à côté du catalogue"));
    auto* ouvrirBouton = new QPushButton(tr("Ouvrir un projet"), this);
    ouvrirBouton->setToolTip(tr("Rouvre un projet enregistré%1; les photos disparues du catalogue sont signalées.").arg(nb));
    auto* exporterBouton = new QPushButton(tr("Exporter en vidéo…"), this);
    exporterBouton->setToolTip(tr("Compose la vidéo avec sa piste sonore et l'écrit en MP4."));
    ligneBoutons->addWidget(enregistrerBouton);
    ligneBoutons->addWidget(ouvrirBouton);
    ligneBoutons->addStretch();
    ligneBoutons->addWidget(exporterBouton);

    etat_ = new QLabel(this);
    etat_->setObjectName(QStringLiteral("diaporamaEtat"));
    etat_->setWordWrap(true);

    auto* droite = new QVBoxLayout;
    droite->addWidget(groupeReglages);
    droite->addWidget(groupeApercu);
    droite->addStretch();
    auto* haut = new QHBoxLayout;
    haut->addWidget(groupePhotos, 3);
    haut->addLayout(droite, 2);
    auto* tout = new QVBoxLayout(this);
    tout->addLayout(haut);
    tout->addLayout(ligneBoutons);
    tout->addWidget(etat_);

    // The connections come last on purpose. The setValue() and addItem() calls above emit change
    // signals, and connected earlier they would run the edit methods on a half-built dialog:
    // changerFormat() ends in rechargerEtat(), which writes to etat_, the last label created.
    connect(liste_->model(), &QAbstractItemModel::rowsMoved, this, [this] { relireOrdreDepuisListe(); });
    connect(liste_, &QListWidget::currentRowChanged, this, [this](int r) {
        // A row of -1 means that nothing is selected; the panel and the previews then keep the
        // last view.
        if (r < 0) return;
        indexVue_ = r;
        rechargerPanneau();
        rechargerApercu();
    });
    connect(monter_, &QPushButton::clicked, this, [this] { monterVue(); });
    connect(descendre_, &QPushButton::clicked, this, [this] { descendreVue(); });
    connect(duree_, &QDoubleSpinBox::valueChanged, this, [this](double v) { changerDureeVue(v); });
    connect(appliquerToutes_, &QPushButton::clicked, this, [this] { appliquerDureeAToutes(duree_->value()); });
    connect(format_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) changerFormat(format_->itemData(i).toString());
    });
    connect(transition_, &QDoubleSpinBox::valueChanged, this, [this](double v) { changerTransition(v); });
    connect(choisirSon_, &QPushButton::clicked, this, [this] {
        const QString chemin = QFileDialog::getOpenFileName(
            this, tr("Choisir la piste sonore"), QStandardPaths::writableLocation(QStandardPaths::MusicLocation),
            tr("Audio (%1)").arg(filtreAudio()));
        // A cancelled file dialog returns an empty path, and choisirAudio() takes an empty path as
        // the removal of the track.
        if (!chemin.isEmpty()) choisirAudio(chemin);
    });
    connect(ecouter_, &QPushButton::clicked, this, [this] { ecouter(); });
    connect(retirer_, &QPushButton::clicked, this, [this] { choisirAudio(QString()); });
    connect(enregistrerBouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    connect(ouvrirBouton, &QPushButton::clicked, this, [this] { ouvrir(); });
    connect(exporterBouton, &QPushButton::clicked, this, [this] { exporter(); });
}

void DiaporamaDialog::setContexte(const QString& cheminCatalogue, const QList<PhotoRecord>& photos) {
    cheminCatalogue_ = cheminCatalogue;
    photosContexte_ = photos;
    diaporama::DiaporamaProjet p;
    p.nom = QStringLiteral("Diaporama sans titre");
    for (const PhotoRecord& r : photos)
        p.entrees.append({r.id, r.file_size, QString::fromStdString(r.file_path.str()),
                          QString::fromStdString(r.file_name.str()), 4});
    diaporama::diaporamaNormaliser(p);
    projet_ = p;
    fichierProjet_.clear();
    // -1 stands for no view. It has to be set here, because reconstruireListe() leaves indexVue_
    // alone when the list is empty, and rechargerApercu() relies on it to blacken both previews.
    indexVue_ = photos.isEmpty() ? -1 : 0;
    rechargerTout();
}

int DiaporamaDialog::vueCourante() const { return liste_->currentRow(); }

void DiaporamaDialog::choisirVue(int i) {
    if (i >= 0 && i < liste_->count()) liste_->setCurrentRow(i);
}

void DiaporamaDialog::monterVue() {
    const int r = liste_->currentRow();
    // The upper bound matters as well as r > 0: the row comes from the list, while the swap is
    // made in the project.
    if (!(r > 0 && r < projet_.entrees.size())) return;
    projet_.entrees.swapItemsAt(r, r - 1);
    // Resolved again before the list is rebuilt: rebuilding reloads the previews, which read
    // resolution_.photos by entry index and would otherwise show the photos in their former order.
    rechargerEtat();
    reconstruireListe();
    // The rebuilt list selects the old row again, so the selection has to follow the moved view.
    // From row 2, entries 1 and 2 are swapped, row 2 is selected by the rebuild, then row 1 here.
    choisirVue(r - 1);
}

void DiaporamaDialog::descendreVue() {
    const int r = liste_->currentRow();
    if (!(r >= 0 && r + 1 < projet_.entrees.size())) return;
    projet_.entrees.swapItemsAt(r, r + 1);
    rechargerEtat();
    reconstruireListe();
    choisirVue(r + 1);
}

void DiaporamaDialog::ecouter() {
    if (projet_.audio.isEmpty()) return;
    // The path may come from a project file: only a sound file is handed to the desktop.
    const QFileInfo info(projet_.audio);
    // The suffix is what follows the last dot, lowered before the comparison: "Theme.MP3" passes
    // as mp3, and a name without a suffix is refused.
    if (!info.isFile() || !extensionsAudio().contains(info.suffix().toLower())) {
        etat_->setText(tr("Fichier audio introuvable%1: %2").arg(kInsecableDialogue, projet_.audio));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

QString DiaporamaDialog::texteEntree(int i) const {
    const diaporama::DiaporamaEntree& e = projet_.entrees[i];
    // The three arguments go into one arg() call, which replaces them in a single pass. With
    // chained calls a file name containing "%3" would have its own text replaced by the duration.
    return QStringLiteral("%1. %2 · %3 s").arg(QString::number(i + 1), e.nom, QLocale().toString(e.duree_s, 'f', 1));
}

void DiaporamaDialog::reconstruireListe() {
    const int avant = liste_->currentRow();
    {
        // clear() changes the current row. Unblocked, it would reload the panel and the previews
        // in the middle of the rebuild, for rows about to disappear.
        const QSignalBlocker bloque(liste_);
        liste_->clear();
        for (int i = 0; i < projet_.entrees.size(); ++i) {
            auto* item = new QListWidgetItem(texteEntree(i), liste_);
            // Each item remembers the index of its entry, which lets relireOrdreDepuisListe()
            // recover the order after a drag.
            item->setData(Qt::UserRole, i);
        }
    }
    // The former row is kept if it still exists, otherwise the first one is taken: after row 5 of
    // a long list, a project of three views starts at row 0.
    const int ligne = avant >= 0 && avant < liste_->count() ? avant : 0;
    if (liste_->count() > 0) {
        // setCurrentRow() emits nothing when the row does not change, so in that case the work of
        // the currentRowChanged handler is done by hand.
        if (liste_->currentRow() == ligne) {
            indexVue_ = ligne;
            rechargerPanneau();
            rechargerApercu();
        } else {
            liste_->setCurrentRow(ligne);
        }
    }
}

void DiaporamaDialog::relireOrdreDepuisListe() {
    // A list and a project of different lengths cannot be matched; giving up here avoids dropping
    // or doubling entries.
    if (liste_->count() != projet_.entrees.size()) return;
    QList<diaporama::DiaporamaEntree> ordre;
    for (int r = 0; r < liste_->count(); ++r) {
        // The stored index is the entry's place before the drag. With A, B, C and C dragged to the
        // top, the items read 2, 0, 1 and the new order is C, A, B. It is built aside, so a bad
        // index leaves the project untouched.
        const int i = liste_->item(r)->data(Qt::UserRole).toInt();
        if (i < 0 || i >= projet_.entrees.size()) return;
        ordre.append(projet_.entrees[i]);
    }
    projet_.entrees = ordre;
    // Numbered afresh from 0, or the next drag would read places that belong to the previous
    // order.
    for (int r = 0; r < liste_->count(); ++r) liste_->item(r)->setData(Qt::UserRole, r);
    rechargerEtat();
}

void DiaporamaDialog::rechargerTout() {
    resolution_ = diaporama::diaporamaResoudrePhotos(projet_, photosContexte_);
    // The field has to receive the project's name before any rechargerEtat(), which copies the
    // field back into the project; otherwise the former title would overwrite the new one.
    nom_->setText(projet_.nom);
    reconstruireListe();
    rechargerPanneau();
    // With a filled list the rebuild has already asked for these previews, and this call finds the
    // same request in flight or cached. With an empty list it is the only one that clears them.
    rechargerApercu();
    rechargerEtat();
}

void DiaporamaDialog::rechargerEtat() {
    resolution_ = diaporama::diaporamaResoudrePhotos(projet_, photosContexte_);
    // The name field has no edit signal connected here; its text enters the project at each
    // refresh of the status.
    projet_.nom = nom_->text();
    QString texte;
    const QChar nb = kInsecableDialogue;
    if (projet_.entrees.isEmpty()) {
        texte = tr("Aucune photo%1: ouvrez un projet ou relancez le diaporama depuis une sélection de photos.").arg(nb);
    } else {
        // The totals are computed on a normalised copy, so that showing the status changes no
        // entry of the project.
        diaporama::DiaporamaProjet p = projet_;
        diaporama::diaporamaNormaliser(p);
        texte = tr("%1 · %2 s · %3 images%4")
                    .arg(compteEtNom(int(p.entrees.size()), tr("vue")))
                    .arg(QLocale().toString(diaporama::diaporamaDureeTotale(p), 'f', 1))
                    .arg(diaporama::diaporamaNombreImages(p))
                    .arg(p.audio.isEmpty() ? QString() : tr(" · avec piste sonore"));
    }
    if (!resolution_.manquantes.isEmpty())
        texte += QLatin1Char('\n') +
                 tr("Photos introuvables dans le catalogue%1: %2 (elles seront sautées à l'export, jamais remplacées)")
                     .arg(nb, resolution_.manquantes.join(QStringLiteral(", ")));
    etat_->setText(texte);
}

void DiaporamaDialog::rechargerPanneau() {
    if (indexVue_ >= 0 && indexVue_ < projet_.entrees.size()) {
        // Without the blocker, selecting a view would count as an edit of its duration and come
        // back through changerDureeVue(). The transition and the format below are protected in the
        // same way.
        const QSignalBlocker b(duree_);
        duree_->setValue(projet_.entrees[indexVue_].duree_s);
    }
    {
        const QSignalBlocker b(transition_);
        transition_->setValue(projet_.transition_s);
    }
    {
        const QSignalBlocker b(format_);
        // The extra item of an earlier project goes first. The loop runs backwards because
        // removing an item shifts down the indexes of those after it.
        for (int i = format_->count() - 1; i >= 0; --i)
            if (format_->itemData(i).toString() == QStringLiteral("autre")) format_->removeItem(i);
        int choisi = -1;
        const QList<diaporama::DiaporamaFormat> formats = diaporama::diaporamaFormats();
        for (int i = 0; i < format_->count(); ++i)
            for (const diaporama::DiaporamaFormat& f : formats)
                if (f.id == format_->itemData(i).toString() && f.taille == diaporama::diaporamaTailleCadre(projet_))
                    choisi = i;
        // A project may have a frame size that no listed format offers. If 1280 x 720 is not among
        // them, an item "Autre (1280 × 720)" is added and selected, so the box does not announce a
        // size the project does not have.
        if (choisi < 0) {
            format_->addItem(tr("Autre (%1 × %2)").arg(projet_.largeur).arg(projet_.hauteur), QStringLiteral("autre"));
            choisi = format_->count() - 1;
        }
        format_->setCurrentIndex(choisi);
    }
    nomPiste_->setText(projet_.audio.isEmpty() ? tr("Aucune piste sonore choisie") : QFileInfo(projet_.audio).fileName());
    ecouter_->setEnabled(!projet_.audio.isEmpty());
    retirer_->setEnabled(!projet_.audio.isEmpty());
}

void DiaporamaDialog::rechargerApercu() {
    // Cancels the running job and forgets its request. The key has to be cleared with the token,
    // since the two together tell whether a job can be reused.
    const auto arreterVol = [this] {
        if (annulationApercu_) {
            annulationApercu_->cancel();
            annulationApercu_.reset();
        }
        demandeEnVol_.clear();
    };
    const QPixmap noir = fondNoir();
    const int n = int(projet_.entrees.size());
    if (indexVue_ < 0 || indexVue_ >= n) {
        // A new generation makes any result still on its way out of date, so that it cannot paint
        // over the black frames.
        ++generationApercu_;
        arreterVol();
        apercuCourant_->setPixmap(noir);
        apercuSuivant_->setPixmap(noir);
        attente_->hide();
        return;
    }
    // An index beyond the resolved photos gives a default record instead of reading past the end
    // of the list.
    const auto photoA = [&](int i) { return i < resolution_.photos.size() ? resolution_.photos[i] : PhotoRecord{}; };
    const PhotoRecord courante = photoA(indexVue_);
    const bool aSuivante = indexVue_ + 1 < n;
    const PhotoRecord suivante = aSuivante ? photoA(indexVue_ + 1) : PhotoRecord{};
    const auto chercher = [](const PhotoRecord& p, QImage* image) {
        if (p.id < 0) return false;
        const auto it = cacheApercus().constFind(cleApercu(p));
        if (it == cacheApercus().constEnd()) return false;
        *image = *it;
        return true;
    };
    QImage imageC, imageS;
    const bool trouveC = chercher(courante, &imageC);
    // On the last view there is no next photo, which counts as found: nothing has to be rendered
    // for it and its frame stays black.
    const bool trouveS = !aSuivante || chercher(suivante, &imageS);
    apercuCourant_->setPixmap(trouveC ? QPixmap::fromImage(imageC) : noir);
    apercuSuivant_->setPixmap(aSuivante && trouveS ? QPixmap::fromImage(imageS) : noir);
    if (trouveC && trouveS) {
        // The cache answered for both photos. The generation still moves on, or the late result of
        // an earlier selection would replace the pictures just shown.
        ++generationApercu_;
        arreterVol();
        attente_->hide();
        return;
    }
    // Only the current view has a waiting indicator; the next one stays black until its picture
    // arrives.
    attente_->setVisible(!trouveC);
    if (!trouveC) attente_->raise();
    // A job for exactly these photos is still running: its result is this
    // request's.
    const QString demande = (trouveC ? QString() : cleApercu(courante)) + QChar(u'\n') +
                            (aSuivante && !trouveS ? cleApercu(suivante) : QString());
    // Returns before the generation changes, so that the running job's result is still accepted.
    // The request holds only the missing keys: with the current photo cached, it is a line feed
    // followed by the next photo's key.
    if (annulationApercu_ && !annulationApercu_->cancelled() && demande == demandeEnVol_) return;
    const std::uint64_t g = ++generationApercu_;
    arreterVol();
    auto annulation = std::make_shared<CancelToken>();
    annulationApercu_ = annulation;
    demandeEnVol_ = demande;
    QFont police = font();
    police.setPixelSize(10);
    const QColor erreur = couleurErreurDuTheme();
    // Everything the job needs is captured by value, so it reads no member of the dialog, which
    // may change meanwhile. Only the second function, which receives the result, touches the
    // widgets and the cache.
    tachesApercu_->lancer(
        [annulation, g, courante, suivante, aSuivante, trouveC, trouveS, source = source_, police,
         erreur](const CancelToken&) {
            reglages::marquerFilDeFond();
            ResultatApercu r;
            r.generation = g;
            r.courante = courante;
            r.suivante = suivante;
            // The token is tested again before each photo, so a cancelled job skips what it has
            // not started. A skipped or already cached photo leaves a null image, which
            // recevoirApercu() ignores.
            if (!trouveC && !annulation->cancelled()) r.imageCourante = rendreUnApercu(courante, source, police, erreur);
            if (aSuivante && !trouveS && !annulation->cancelled())
                r.imageSuivante = rendreUnApercu(suivante, source, police, erreur);
            return r;
        },
        [this](ResultatApercu r) { recevoirApercu(r); });
}

void DiaporamaDialog::recevoirApercu(const ResultatApercu& r) {
    // Stored before the generation test: a result that came too late for the screen is still a
    // correct preview of its own photo, and saves a render when the user returns to it.
    if (r.imageCourante.stockable) stockerApercu(cleApercu(r.courante), r.imageCourante.image);
    if (r.imageSuivante.stockable) stockerApercu(cleApercu(r.suivante), r.imageSuivante.image);
    // Has to precede the resets below. An outdated result would otherwise drop the token of the
    // newer job, which could then no longer be cancelled or recognised as running.
    if (r.generation != generationApercu_) return;
    annulationApercu_.reset();
    demandeEnVol_.clear();
    // A message for a missing or failed photo is an image too, so it is shown and ends the wait
    // even though it was not stored.
    if (!r.imageCourante.image.isNull()) {
        apercuCourant_->setPixmap(QPixmap::fromImage(r.imageCourante.image));
        attente_->hide();
    }
    if (!r.imageSuivante.image.isNull()) apercuSuivant_->setPixmap(QPixmap::fromImage(r.imageSuivante.image));
}

QImage DiaporamaDialog::rendreApercu(const PhotoRecord& photo) const {
    // Renders on the calling thread and returns only when done, with the same cache and key as the
    // background job. A record with a negative id skips the lookup, since its message is never
    // stored.
    if (photo.id >= 0) {
        const auto it = cacheApercus().constFind(cleApercu(photo));
        if (it != cacheApercus().constEnd()) return *it;
    }
    QFont police = font();
    police.setPixelSize(10);
    const ApercuDiaporama r = rendreUnApercu(photo, source_, police, couleurErreurDuTheme());
    if (r.stockable) stockerApercu(cleApercu(photo), r.image);
    return r.image;
}

void DiaporamaDialog::changerDureeVue(double v) {
    const int r = liste_->currentRow();
    if (r < 0 || r >= projet_.entrees.size()) return;
    projet_.entrees[r].duree_s = v;
    // Normalised before the row's text is made, so that the list shows the duration the project
    // keeps. Only this row is rewritten: a rebuild would reload the previews for a change of time.
    diaporama::diaporamaNormaliser(projet_);
    if (QListWidgetItem* item = liste_->item(r)) item->setText(texteEntree(r));
    rechargerEtat();
}

void DiaporamaDialog::appliquerDureeAToutes(double v) {
    for (diaporama::DiaporamaEntree& e : projet_.entrees) e.duree_s = v;
    diaporama::diaporamaNormaliser(projet_);
    // Every row shows its duration, so the whole list is rebuilt; this also refreshes the spin box
    // of the chosen view.
    reconstruireListe();
    rechargerEtat();
}

void DiaporamaDialog::changerTransition(double v) {
    projet_.transition_s = v;
    diaporama::diaporamaNormaliser(projet_);
    // With a filled list the rebuild also passes through rechargerPanneau(), which writes the
    // normalised transition back into its field without emitting a signal.
    reconstruireListe();
    rechargerEtat();
}

void DiaporamaDialog::changerFormat(const QString& id) {
    // An id that no listed format has, such as that of an added "Autre" item, leaves the frame
    // size unchanged.
    for (const diaporama::DiaporamaFormat& f : diaporama::diaporamaFormats())
        if (f.id == id) {
            projet_.largeur = f.taille.width();
            projet_.hauteur = f.taille.height();
            rechargerEtat();
            return;
        }
}

void DiaporamaDialog::choisirAudio(const QString& chemin) {
    projet_.audio = chemin;
    // Refreshes the track's name and enables the listen and remove buttons, or disables them when
    // the path is empty.
    rechargerPanneau();
    rechargerEtat();
}

int DiaporamaDialog::nombreApercusEnCache() { return int(cacheApercus().size()); }

void DiaporamaDialog::viderCacheApercus() { cacheApercus().clear(); }

QString DiaporamaDialog::cleApercu(const PhotoRecord& photo) {
    const std::string& reglages = photo.develop_params.str();
    // The develop settings enter the key as a fingerprint, so an edited photo gets a new key and
    // its former preview is no longer found; nothing has to be invalidated. The 40 hexadecimal
    // digits of the hash are cut to 16 to keep the key short.
    const QByteArray empreinte =
        QCryptographicHash::hash(QByteArrayView(reglages.data(), qsizetype(reglages.size())), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QStringLiteral("%1:%2:%3").arg(photo.id).arg(photo.file_size).arg(QString::fromLatin1(empreinte));
}

void DiaporamaDialog::reject() {
    // Escape and the window's close button come through here too. The export is only asked to
    // stop, without a wait that would hold up the closing; the wait takes place in the destructor.
    if (etatExport_) etatExport_->annule.cancel();
    QDialog::reject();
}

}  // namespace vantorel

#include "moc_diaporama_dialog.cpp"
