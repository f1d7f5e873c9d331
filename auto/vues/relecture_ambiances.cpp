/*
 * Sorts photos into groups by the tone and colour of small previews, then lets the user look at
 * one sample per group before choosing where to go next. The constructor requests a measuring
 * preview of each photo; mesureRecue collects the answers and, at the last one, builds the groups
 * and selects the first. That selection runs choisirAmbiance, then choisirPhoto, which requests
 * the larger preview shown by imageRecue. Groups hold positions in photos_, and stats_ runs
 * parallel to it, so the order of both must stay fixed. The choice buttons end in fermerAvec,
 * which records the outcome.
 */
#include "auto/vues/relecture_ambiances.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "metadata/formulation_comptes.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// These free functions have no tr() of their own, so their texts are looked up under this context
// name and need their translations filed there, apart from the dialog's.
QString trAmbiance(const char* texte) { return QCoreApplication::translate("RelectureAmbiances", texte); }

using CleAmbiance = std::array<int, 4>;  // tone, cast, saturated, mixed

CleAmbiance cleDe(const autoedit::ImageStats& s) {
    // The -1 keeps unmeasured photos away from the measured ones, and sorts their group ahead of
    // the others in the map.
    if (!s.valid) return {-1, 0, 0, 0};
    // The percentile is a base-2 logarithm, brought back to a linear value here: -3 gives 0.125,
    // dark, and -1 gives 0.5, middle. Exactly 0.2 or 0.7 counts as middle.
    const double m = std::exp2(s.logLumaPercentiles[4]);
    const int ton = m < 0.2 ? 0 : (m > 0.7 ? 2 : 1);
    int dominante = 0;
    // Green and magenta are tested first and win over warm and cold: 0.6 here with a red-blue
    // value of 0.9 gives 3, not 1. At exactly 0.5 the red-blue tests decide.
    if (std::abs(s.logGreenMagenta) > 0.5)
        dominante = s.logGreenMagenta > 0 ? 3 : 4;
    else if (s.logRedBlue > 0.4)
        dominante = 1;
    else if (s.logRedBlue < -0.4)
        dominante = 2;
    const int saturee = s.meanSaturation > 0.5 ? 1 : 0;
    const auto [bas, haut] = std::minmax_element(s.quadrantLogRedBlue.begin(), s.quadrantLogRedBlue.end());
    // Needs one quadrant clearly cold and another clearly warm. Values of -0.5, 0, 0.1 and 0.5
    // count as mixed; 0.1, 0.5, 0.6 and 0.9 do not, being warm throughout.
    const int mixte = *bas < -0.4 && *haut > 0.4 ? 1 : 0;
    return {ton, dominante, saturee, mixte};
}

// Neutral parts are left out: the key {1, 0, 0, 0} gives the middle-tones text alone, while {0, 1,
// 1, 0} gives three parts. Different keys therefore yield different labels in the source language.
QString libelleDe(const CleAmbiance& k) {
    if (k[0] < 0) return trAmbiance("Aperçus indisponibles");
    QStringList parts;
    parts << (k[0] == 0 ? trAmbiance("Tons sombres") : k[0] == 2 ? trAmbiance("Tons clairs") : trAmbiance("Tons moyens"));
    switch (k[1]) {
    case 1: parts << trAmbiance("dominante chaude"); break;
    case 2: parts << trAmbiance("dominante froide"); break;
    case 3: parts << trAmbiance("dominante verte"); break;
    case 4: parts << trAmbiance("dominante magenta"); break;
    default: break;
    }
    if (k[2] != 0) parts << trAmbiance("couleurs saturées");
    if (k[3] != 0) parts << trAmbiance("dominantes mixtes");
    return parts.join(QStringLiteral(" · "));
}

// The four values compared when choosing a representative, with luma left on its logarithmic
// scale. Invalid stats give zeros, so in their group all distances are equal and the first photo
// is taken.
std::array<double, 4> valeurs(const autoedit::ImageStats& s) {
    if (!s.valid) return {0, 0, 0, 0};
    return {s.logLumaPercentiles[4], s.logRedBlue, s.logGreenMagenta, s.meanSaturation};
}

}  // namespace

// Groups by equal key, not by nearness, so two similar photos on either side of a threshold are
// separated. Each input position lands in exactly one group; groups follow key order and members
// keep input order.
std::vector<GroupeAmbiance> regrouperAmbiancesAuto(const std::vector<autoedit::ImageStats>& stats) {
    std::vector<GroupeAmbiance> groupes;
    if (stats.empty()) return groupes;
    std::map<CleAmbiance, QList<int>> parCle;
    for (int i = 0; i < int(stats.size()); ++i) parCle[cleDe(stats[size_t(i)])].append(i);
    groupes.reserve(parCle.size());
    for (const auto& [cle, membres] : parCle) {
        std::array<double, 4> moyenne{};
        for (int i : membres) {
            const std::array<double, 4> v = valeurs(stats[size_t(i)]);
            for (size_t c = 0; c < 4; ++c) moyenne[c] += v[c];
        }
        // A key enters the map only together with its first member, so the divisor is at least 1.
        for (double& m : moyenne) m /= double(membres.size());
        int meilleur = membres.front();
        // The mean seldom matches a real photo, so the member nearest to it stands for the group.
        // The -1 means no distance yet. If only luma differs, at -2, -1.5 and -1.3, the mean is
        // -1.6 and the squared distances are 0.16, 0.01 and 0.09, so the second is chosen.
        double distance = -1;
        for (int i : membres) {
            const std::array<double, 4> v = valeurs(stats[size_t(i)]);
            double d = 0;
            for (size_t c = 0; c < 4; ++c) d += (v[c] - moyenne[c]) * (v[c] - moyenne[c]);
            // The strict comparison keeps the earliest member on a tie.
            if (distance < 0 || d < distance) {
                distance = d;
                meilleur = i;
            }
        }
        groupes.push_back({libelleDe(cle), membres, meilleur});
    }
    return groupes;
}

RelectureAutoDialog::RelectureAutoDialog(std::vector<PhotoRecord> photos, QWidget* parent)
    : QDialog(parent), photos_(std::move(photos)), stats_(photos_.size()) {
    setWindowTitle(tr("Relire les résultats Auto"));
    setObjectName(QStringLiteral("autoRelectureAmbiances"));
    resize(1060, 720);
    auto* disposition = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Commencez par une photo de chaque ambiance, puis vérifiez la série en grille."), this);
    intro->setWordWrap(true);
    disposition->addWidget(intro);

    auto* rangee = new QHBoxLayout;
    listeGroupes_ = new QListWidget(this);
    listeGroupes_->setObjectName(QStringLiteral("autoAmbiances"));
    listeGroupes_->setWordWrap(true);
    listeGroupes_->setMinimumWidth(240);
    listeGroupes_->setMaximumWidth(320);
    rangee->addWidget(listeGroupes_);
    auto* colonne = new QVBoxLayout;
    comboPhoto_ = new QComboBox(this);
    comboPhoto_->setObjectName(QStringLiteral("autoAmbiancePhoto"));
    comboPhoto_->setEnabled(false);
    colonne->addWidget(comboPhoto_);
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("autoAmbianceImage"));
    image_->setAlignment(Qt::AlignCenter);
    image_->setMinimumSize(320, 260);
    // Without Ignored, the pixmap's size would feed the label's size hint, and the preview would
    // push back against the layout that it is scaled to fit.
    image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    colonne->addWidget(image_, 1);
    auto* etatPhoto = new QWidget(this);
    etatPhoto->setMinimumHeight(18);
    auto* ligneEtat = new QHBoxLayout(etatPhoto);
    ligneEtat->setContentsMargins(0, 0, 0, 0);
    ligneEtat->setSpacing(6);
    attente_ = new AttenteRonde(tr("Chargement de l’aperçu"), etatPhoto, 14);
    attente_->setObjectName(QStringLiteral("autoAmbianceAttente"));
    QSizePolicy garde = attente_->sizePolicy();
    // Keeps the spinner's place reserved while it is hidden, so the caption beside it does not
    // move when loading starts or ends.
    garde.setRetainSizeWhenHidden(true);
    attente_->setSizePolicy(garde);
    attente_->hide();
    legende_ = new QLabel(etatPhoto);
    legende_->setWordWrap(true);
    ligneEtat->addWidget(attente_);
    ligneEtat->addWidget(legende_, 1);
    colonne->addWidget(etatPhoto);
    rangee->addLayout(colonne, 1);
    disposition->addLayout(rangee, 1);

    etat_ = new QLabel(this);
    etat_->setObjectName(QStringLiteral("autoAmbianceEtat"));
    etat_->setWordWrap(true);
    disposition->addWidget(etat_);
    auto* explication = new QLabel(tr("Groupes proposés d’après les tons et les couleurs des aperçus. Vérifiez "
                                      "particulièrement les scènes sombres, les couleurs saturées et les "
                                      "changements d’éclairage."),
                                   this);
    explication->setWordWrap(true);
    disposition->addWidget(explication);

    auto* boutons = new QHBoxLayout;
    boutonGrille_ = new QPushButton(tr("Voir cette ambiance en grille"), this);
    boutonGrille_->setObjectName(QStringLiteral("autoAmbianceGrille"));
    boutonGrille_->setEnabled(false);
    boutonStandard_ = new QPushButton(tr("Corriger dans Standard"), this);
    boutonStandard_->setObjectName(QStringLiteral("autoAmbianceStandard"));
    boutonStandard_->setEnabled(false);
    auto* serie = new QPushButton(tr("Voir toute la série en grille"), this);
    serie->setObjectName(QStringLiteral("autoAmbianceSerie"));
    auto* fermer = new QPushButton(tr("Fermer"), this);
    for (QPushButton* b : {boutonGrille_, boutonStandard_, serie, fermer}) boutons->addWidget(b);
    disposition->addLayout(boutons);

    connect(listeGroupes_, &QListWidget::currentRowChanged, this, &RelectureAutoDialog::choisirAmbiance);
    connect(comboPhoto_, &QComboBox::currentIndexChanged, this, &RelectureAutoDialog::choisirPhoto);
    // Needs no group, so the whole series can be opened while the analysis is still running.
    connect(serie, &QPushButton::clicked, this, [this] {
        QList<qint64> ids;
        for (const PhotoRecord& p : photos_) ids << p.id;
        fermerAvec(1, ids);
    });
    connect(boutonGrille_, &QPushButton::clicked, this, [this] {
        // idsDuGroupe indexes groupes_ with groupeCourant_ unchecked, so a negative value has to
        // be stopped here.
        if (groupeCourant_ >= 0) fermerAvec(1, idsDuGroupe());
    });
    connect(boutonStandard_, &QPushButton::clicked, this, [this] {
        if (groupeCourant_ >= 0) fermerAvec(2, idsDuGroupe());
    });
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);

    // Two loaders, because choisirPhoto discards the pending requests of its own; with a single
    // one, that would also throw away measurements the grouping waits for.
    chargeurMesures_ = new ThumbnailLoader(this, 2, QString());
    chargeurImage_ = new ThumbnailLoader(this, 1, QString());
    connect(chargeurMesures_, &ThumbnailLoader::thumbnailReady, this,
            [this](qint64 id, const QImage& i, quint64) { mesureRecue(id, i); });
    // A failed preview is passed on as a null image so that it still counts; otherwise the total
    // would never be reached and no groups would appear.
    connect(chargeurMesures_, &ThumbnailLoader::echecVignette, this,
            [this](qint64 id, int) { mesureRecue(id, QImage()); });
    connect(chargeurImage_, &ThumbnailLoader::thumbnailReady, this,
            [this](qint64 id, const QImage& i, quint64) { imageRecue(id, i); });
    connect(chargeurImage_, &ThumbnailLoader::echecVignette, this, [this](qint64 id, int) { imageEchouee(id); });

    etat_->setText(tr("Analyse des ambiances%1: %2 / %3").arg(theme::kNbsp).arg(0).arg(photos_.size()));
    // Requested only after the connections are in place, so no answer can arrive unheard.
    for (const PhotoRecord& p : photos_)
        chargeurMesures_->request(p.id, QString::fromStdString(p.file_path.str()), 128,
                                  QString::fromStdString(p.develop_params.str()), nullptr);
}

RelectureAutoDialog::~RelectureAutoDialog() {
    // Done here rather than left to QObject's child cleanup, which runs after this class's members
    // are destroyed. Disconnecting first keeps a late answer from reaching a dialog being torn
    // down. std::ref makes the loop work on the members themselves, so they really become null.
    for (ThumbnailLoader*& c : {std::ref(chargeurMesures_), std::ref(chargeurImage_)}) {
        disconnect(c, nullptr, this, nullptr);
        delete c;
        c = nullptr;
    }
}

// Requires groupeCourant_ to be a valid index. Members are positions in photos_, turned into photo
// ids here.
QList<qint64> RelectureAutoDialog::idsDuGroupe() const {
    QList<qint64> ids;
    for (int k : groupes_[size_t(groupeCourant_)].membres) ids << photos_[size_t(k)].id;
    return ids;
}

// Stores the result before accept(), which signals the end of the dialog, so whoever reacts to it
// finds the values set. A choice of 1 stands for the grid and 2 for Standard.
void RelectureAutoDialog::fermerAvec(int choix, const QList<qint64>& ids) {
    photosChoisies_ = ids;
    choix_ = choix;
    accept();
}

void RelectureAutoDialog::mesureRecue(qint64 id, const QImage& image) {
    // Only the first answer for an id counts, so a repeat can neither advance the count nor
    // rebuild the groups. Completion compares the number of ids with the number of photos, which
    // relies on the ids being distinct.
    if (idsMesures_.contains(id)) return;
    const auto it = std::find_if(photos_.begin(), photos_.end(), [id](const PhotoRecord& p) { return p.id == id; });
    if (it == photos_.end()) return;
    idsMesures_.insert(id);
    // A null image leaves this photo's stats as they were constructed, but its id is already
    // counted.
    if (!image.isNull()) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        // The line length is passed because QImage pads rows to 4 bytes: a width of 127 takes 381
        // bytes of pixels but 384 per row. The iterator's offset gives the matching slot in
        // stats_.
        stats_[size_t(it - photos_.begin())] =
            autoedit::computeStats(rgb.constBits(), rgb.width(), rgb.height(), (unsigned long)rgb.bytesPerLine());
    }
    etat_->setText(
        tr("Analyse des ambiances%1: %2 / %3").arg(theme::kNbsp).arg(idsMesures_.size()).arg(photos_.size()));
    if (idsMesures_.size() != qsizetype(photos_.size())) return;
    groupes_ = regrouperAmbiancesAuto(stats_);
    const QFontMetrics mesure(listeGroupes_->font());
    // The viewport may still be narrow before layout, so at least 204 is assumed, leaving 180 for
    // the text; a viewport of 300 leaves 276.
    const int largeur = std::max(listeGroupes_->viewport()->width(), 204) - 24;
    for (const GroupeAmbiance& g : groupes_) {
        const QString texte = g.libelle + QLatin1Char('\n') + compteEtNom(int(g.membres.size()), tr("photo"));
        auto* item = new QListWidgetItem(texte, listeGroupes_);
        // Measures the wrapped text so that a long label gets a row tall enough for its lines,
        // plus 16 of spacing.
        const QRect boite = mesure.boundingRect(QRect(0, 0, largeur, 600), Qt::TextWordWrap, texte);
        item->setSizeHint(QSize(240, boite.height() + 16));
    }
    etat_->setText(tr("%1. Chaque groupe commence par une photo représentative.")
                       .arg(compteEtNom(int(groupes_.size()), tr("ambiance"))));
    setProperty("analyseTerminee", true);
    // Changing the row fires currentRowChanged, which fills the photo list and starts loading the
    // first representative.
    if (!groupes_.empty()) listeGroupes_->setCurrentRow(0);
}

void RelectureAutoDialog::choisirAmbiance(int ligne) {
    // Rows were added in the order of groupes_, so a row number is also a group index; the list
    // reports -1 when no row is current.
    if (ligne < 0 || ligne >= int(groupes_.size())) return;
    groupeCourant_ = ligne;
    const GroupeAmbiance& g = groupes_[size_t(ligne)];
    // Clearing and filling the combo would otherwise trigger choisirPhoto on a half-built list.
    // The photo is chosen by one direct call below, and the earlier blocking state is then
    // restored.
    const bool bloque = comboPhoto_->blockSignals(true);
    comboPhoto_->clear();
    int position = -1;
    for (int k : g.membres) {
        if (k == g.representante) position = comboPhoto_->count();
        // The item data holds the position in photos_, which differs from the combo row: with
        // members 4 and 9, row 1 carries 9.
        comboPhoto_->addItem(QFileInfo(QString::fromStdString(photos_[size_t(k)].file_path.str())).fileName(), k);
    }
    if (position < 0) position = 0;
    comboPhoto_->setCurrentIndex(position);
    comboPhoto_->setEnabled(true);
    boutonGrille_->setEnabled(true);
    choisirPhoto(position);
    comboPhoto_->blockSignals(bloque);
}

void RelectureAutoDialog::choisirPhoto(int indexCombo) {
    if (indexCombo < 0 || groupeCourant_ < 0) return;
    const int k = comboPhoto_->itemData(indexCombo).toInt();
    const PhotoRecord& p = photos_[size_t(k)];
    // Set before the request, since imageRecue and imageEchouee compare against it to recognise
    // the answer they should show.
    photoCourante_ = p.id;
    // Dropped at once, so a resize during loading cannot paint the previous photo over the waiting
    // text.
    imageCourante_ = QImage();
    image_->clear();
    image_->setProperty("imagePrete", false);
    image_->setText(tr("Chargement de l’aperçu…"));
    attente_->show();
    legende_->setText(k == groupes_[size_t(groupeCourant_)].representante
                          ? tr("Photo représentative de cette ambiance. Les autres photos restent accessibles dans la "
                               "liste.")
                          : tr("Photo du même groupe, à comparer à sa représentante."));
    boutonStandard_->setEnabled(true);
    // Keeps quick browsing from queuing up previews nobody will see. An earlier request may still
    // answer, and is then rejected by its id.
    chargeurImage_->jeterDemandesEnAttente();
    chargeurImage_->request(p.id, QString::fromStdString(p.file_path.str()), 768,
                            QString::fromStdString(p.develop_params.str()), nullptr);
}

void RelectureAutoDialog::imageRecue(qint64 id, const QImage& image) {
    if (id != photoCourante_) return;
    attente_->hide();
    // Kept at full size so that each resize scales from the original and does not degrade an
    // already reduced picture.
    imageCourante_ = image;
    image_->setProperty("imagePrete", !image.isNull());
    afficherImage();
}

void RelectureAutoDialog::imageEchouee(qint64 id) {
    // A failure for a photo that has since been left must not replace the text or stop the spinner
    // of the current one.
    if (id != photoCourante_) return;
    attente_->hide();
    image_->setText(tr("Aperçu indisponible. Vous pouvez retrouver la photo en grille."));
}

void RelectureAutoDialog::afficherImage() {
    if (imageCourante_.isNull()) return;
    image_->setPixmap(QPixmap::fromImage(imageCourante_)
                          .scaled(image_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void RelectureAutoDialog::resizeEvent(QResizeEvent* evenement) {
    QDialog::resizeEvent(evenement);
    // Also runs before any preview has arrived; afficherImage then returns on the null image and
    // leaves the label's text alone.
    afficherImage();
}

}  // namespace vantorel

#include "moc_relecture_ambiances.cpp"
