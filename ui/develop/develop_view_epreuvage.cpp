// Soft proofing in the develop view: the current target and its options,
// the transforms built in the background (the last four kept), the images
// proofed off the paint (the last four kept), and the floating button that
// names the target, shows the out-of-gamut share and, while hovered, lets the
// working render show through.

#include "ui/develop/develop_view.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QLocale>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The proof button: reports the pointer entering and leaving it and its
// font or style changing.
class BoutonEpreuvage final : public QToolButton {
public:
    BoutonEpreuvage(QWidget* parent, std::function<void(QEvent::Type)> suivi)
        : QToolButton(parent), suivi_(std::move(suivi)) {}

protected:
    bool event(QEvent* e) override {
        const QEvent::Type t = e->type();
        const bool resultat = QToolButton::event(e);
        if (t == QEvent::Enter || t == QEvent::Leave || t == QEvent::FontChange || t == QEvent::StyleChange ||
            t == QEvent::Resize)
            if (suivi_) suivi_(t);
        return resultat;
    }

private:
    std::function<void(QEvent::Type)> suivi_;
};

bool formatEpreuvable(QImage::Format f) {
    switch (f) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return true;
    default:
        return false;
    }
}

QByteArray cleEpreuveDe(const std::shared_ptr<const EpreuvageEcran>& e) {
    return e ? QByteArray::fromStdString(e->cleEpreuve()) : QByteArray();
}

// The proofed copy of one picture (any thread): RGB888, the source's pixel
// ratio and resolution kept; a null image when the transform refuses it.
DevelopView::ImageEpreuvee epreuverImageQt(const QImage& source, const EpreuvageEcran& epreuve) {
    DevelopView::ImageEpreuvee r;
    r.cleSource = source.cacheKey();
    r.taille = source.size();
    const QImage rgb = source.format() == QImage::Format_RGB888 ? source
                                                                 : source.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    if (w <= 0 || h <= 0) return r;
    ImageRgb entree;
    entree.width = w;
    entree.height = h;
    entree.bits = 8;
    entree.dotsPerMeterX = source.dotsPerMeterX();
    entree.dotsPerMeterY = source.dotsPerMeterY();
    const size_t ligne = size_t(w) * 3;
    entree.rgb8.resize(ligne * size_t(h));
    for (int y = 0; y < h; ++y) std::memcpy(entree.rgb8.data() + ligne * size_t(y), rgb.constScanLine(y), ligne);
    long long horsGamut = 0;
    const ImageRgb sortie = epreuve.appliquer(entree, &horsGamut);
    if (sortie.isNull() || sortie.bits != 8 || sortie.width != w || sortie.height != h) return r;
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), sortie.rgb8.data() + ligne * size_t(y), ligne);
    image.setDevicePixelRatio(source.devicePixelRatio());
    image.setDotsPerMeterX(source.dotsPerMeterX());
    image.setDotsPerMeterY(source.dotsPerMeterY());
    r.image = image;
    r.horsGamut = horsGamut;
    return r;
}

}  // namespace

void DevelopView::construireEpreuvage() {
    auto* bouton = new BoutonEpreuvage(this, [this](QEvent::Type t) {
        if (t == QEvent::Enter || t == QEvent::Leave) {
            surSurvolEpreuvage(t == QEvent::Enter);
            return;
        }
        QTimer::singleShot(0, this, [this] {
            if (!boutonEpreuvage_ || !epreuvageActif_ || survolEpreuvage_) return;
            largeurBoutonEpreuvage_ = boutonEpreuvage_->sizeHint().width();
            placerEpreuvage();
            update();
        });
    });
    boutonEpreuvage_ = bouton;
    bouton->setObjectName(QStringLiteral("epreuvageEcran"));
    bouton->setCheckable(true);
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::NoFocus);
    bouton->setCursor(Qt::PointingHandCursor);
    const QString aide = tr("Montre le rendu du profil réglé dans les Préférences. Laissez la souris ici pour revoir "
                            "le rendu de travail. Clic\u00a0: éteint l'épreuvage.");
    bouton->setProperty("aideBase", aide);
    bouton->setToolTip(aide);
    theme::reappliquerApparence(bouton, [] {
        const theme::Jetons& j = theme::detail::gJetons;
        return QStringLiteral("QToolButton{background:transparent;border:none;color:%1;padding:0 6px;margin:0;"
                              "min-height:0;min-width:0;}QToolButton:hover{color:%2;}QToolButton:checked{color:%3;"
                              "background:%4;border-radius:%5px;}")
            .arg(j.txtdim.name(), j.txt.name(), j.txt.name(), j.hoverbg.name())
            .arg(j.rayonpetit);
    });
    connect(bouton, &QToolButton::toggled, this, &DevelopView::activerEpreuvage);
    bouton->hide();
    connect(&epreuveImageWatcher_, &QFutureWatcherBase::finished, this, &DevelopView::surEpreuveImage);
    relireReglagesEpreuvage();
}

void DevelopView::relireReglagesEpreuvage() {
    fichierIccEpreuvage_ = QSettings().value(QStringLiteral("epreuvage/fichier")).toString();
    const epreuvage::Cible cible = epreuvage::cibleRetenue();
    const bool ok = cible == 5 ? choisirFichierIccEpreuvage(fichierIccEpreuvage_) : choisirCibleEpreuvage(cible);
    if (!ok) choisirCibleEpreuvage(0);
    erreurEpreuvage_.clear();
    majCommandesEpreuvage();
    placerEpreuvage();
}

bool DevelopView::choisirCibleEpreuvage(epreuvage::Cible cible, QString* erreur) {
    QString message;
    const std::optional<epreuvage::ProfilCible> profil = epreuvage::profilDeCible(cible, fichierIccEpreuvage_, &message);
    if (!profil) {
        erreurEpreuvage_ = message;
        if (erreur) *erreur = message;
        majCommandesEpreuvage();
        return false;
    }
    cibleEpreuvage_ = cible;
    profilEpreuvage_ = profil->icc;
    nomCibleEpreuvage_ = profil->nom;
    cleCibleEpreuvage_ = epreuvage::cleDeCible(cible, profil->chemin);
    const EpreuvageEcran::CapacitePapier capacite = EpreuvageEcran::capacitePapier(
        std::vector<uint8_t>(profilEpreuvage_.cbegin(), profilEpreuvage_.cend()));
    capacitePapierEpreuvage_.possible = capacite.possible;
    capacitePapierEpreuvage_.raison = QString::fromStdString(capacite.explication);
    erreurEpreuvage_.clear();
    QSettings().setValue(QStringLiteral("epreuvage/cible"), cible);
    reglagesCibleEpreuvage_ = epreuvage::lireReglagesCible(cleCibleEpreuvage_);
    majCommandesEpreuvage();
    majEpreuvage();
    return true;
}

bool DevelopView::choisirFichierIccEpreuvage(const QString& chemin, QString* erreur) {
    std::string message;
    if (!ColorTransform::lireProfilEpreuve(chemin.toStdString(), &message)) {
        erreurEpreuvage_ = QString::fromStdString(message);
        if (erreur) *erreur = erreurEpreuvage_;
        majCommandesEpreuvage();
        return false;
    }
    fichierIccEpreuvage_ = chemin;
    QSettings().setValue(QStringLiteral("epreuvage/fichier"), chemin);
    return choisirCibleEpreuvage(5, erreur);
}

void DevelopView::sauverReglagesEpreuvage() const {
    if (cleCibleEpreuvage_.isEmpty()) return;
    epreuvage::ecrireReglagesCible(cleCibleEpreuvage_, reglagesCibleEpreuvage_);
}

EpreuvageEcran::Options DevelopView::optionsEpreuvage() const {
    EpreuvageEcran::Options o;
    o.profil.assign(profilEpreuvage_.cbegin(), profilEpreuvage_.cend());
    o.intention = ColorTransform::IntentionRendu(reglagesCibleEpreuvage_.intention);
    o.alerteGamut = reglagesCibleEpreuvage_.alerte;
    o.simulerPapier = reglagesCibleEpreuvage_.papier && capacitePapierEpreuvage_.possible;
    return o;
}

void DevelopView::reglerIntentionEpreuvage(int intention) {
    if (reglagesCibleEpreuvage_.intention == intention) return;
    reglagesCibleEpreuvage_.intention = intention;
    sauverReglagesEpreuvage();
    majCommandesEpreuvage();
    majEpreuvage();
}

void DevelopView::reglerAlerteGamut(bool alerte) {
    if (reglagesCibleEpreuvage_.alerte == alerte) return;
    reglagesCibleEpreuvage_.alerte = alerte;
    sauverReglagesEpreuvage();
    majCommandesEpreuvage();
    majEpreuvage();
}

void DevelopView::reglerSimulationPapier(bool papier) {
    if (reglagesCibleEpreuvage_.papier == papier) return;
    reglagesCibleEpreuvage_.papier = papier;
    sauverReglagesEpreuvage();
    majCommandesEpreuvage();
    majEpreuvage();
}

void DevelopView::majEpreuvage() {
    if (!epreuvageActif_ || profilEpreuvage_.isEmpty()) return;
    const EpreuvageEcran::Options options = optionsEpreuvage();
    const QByteArray cle = QByteArray::fromStdString(EpreuvageEcran::cle(options));
    if (epreuveCourante_ && cleEpreuveDe(epreuveCourante_) == cle && !epreuvePreparation_) return;
    if (const auto it = cacheEpreuves_.constFind(cle); it != cacheEpreuves_.constEnd()) {
        ++serieEpreuvage_;
        epreuvePreparation_ = false;
        epreuveCourante_ = it.value();
        majCommandesEpreuvage();
        update();
        return;
    }
    const quint64 serie = ++serieEpreuvage_;
    epreuvePreparation_ = true;
    ++constructionsEpreuve_;
    QtConcurrent::run(QThreadPool::globalInstance(),
                      [options] {
                          std::string message;
                          std::shared_ptr<const EpreuvageEcran> e = EpreuvageEcran::construire(options, &message);
                          return std::make_pair(e, QString::fromStdString(message));
                      })
        .then(this, [this, serie, cle](const std::pair<std::shared_ptr<const EpreuvageEcran>, QString>& r) {
            surEpreuveConstruite(serie, cle, r.first, r.second);
        });
    majCommandesEpreuvage();
}

void DevelopView::surEpreuveConstruite(quint64 serie, const QByteArray& cle,
                                       const std::shared_ptr<const EpreuvageEcran>& epreuve, const QString& message) {
    if (serie != serieEpreuvage_) return;
    epreuvePreparation_ = false;
    if (epreuve) {
        erreurEpreuvage_.clear();
        cacheEpreuves_.insert(cle, epreuve);
        ordreCacheEpreuves_.removeAll(cle);
        ordreCacheEpreuves_.append(cle);
        while (ordreCacheEpreuves_.size() >= 5) cacheEpreuves_.remove(ordreCacheEpreuves_.takeFirst());
        epreuveCourante_ = epreuve;
    } else {
        erreurEpreuvage_ = message;
        epreuveCourante_.reset();
    }
    majCommandesEpreuvage();
    update();
}

QImage DevelopView::versEcran(const QImage& image, bool mesurer) const {
    if (!epreuvageActif_ || survolEpreuvage_ || !epreuveCourante_ || epreuvePreparation_ || image.isNull() ||
        !formatEpreuvable(image.format()))
        return image;
    const qint64 cle = image.cacheKey();
    const QByteArray transformation = cleEpreuveDe(epreuveCourante_);
    for (const ImageEpreuvee& slot : imagesEpreuvees_) {
        if (slot.image.isNull() || slot.cleSource != cle || slot.cleTransformation != transformation ||
            slot.taille != image.size())
            continue;
        if (slot.image.cacheKey() == cle) return image;  // the transform refused it: shown unproofed
        if (mesurer) {
            const qint64 aire = qint64(slot.taille.width()) * slot.taille.height();
            const double part =
                epreuveCourante_->options().alerteGamut && aire > 0 ? double(slot.horsGamut) / double(aire) : -1.0;
            if (part != partHorsGamut_) {
                partHorsGamut_ = part;
                auto* vue = const_cast<DevelopView*>(this);
                QMetaObject::invokeMethod(vue, [vue] { vue->majCommandesEpreuvage(); }, Qt::QueuedConnection);
            }
        }
        return slot.image;
    }
    // Not proofed yet: the proof runs off the paint and repaints when done.
    TravailEpreuve travail;
    travail.source = image;
    travail.cleSource = cle;
    travail.cleTransformation = transformation;
    travail.epreuve = epreuveCourante_;
    travail.mesurer = mesurer;
    lancerEpreuveImage(std::move(travail));
    // Meanwhile a whole image keeps the previous proofed whole image when it
    // has the same shape, so a new render does not flash unproofed.
    if (mesurer && !derniereImageEpreuvee_.isNull() && cleDerniereImageEpreuvee_ == transformation &&
        std::abs(double(derniereImageEpreuvee_.width()) * image.height() -
                 double(derniereImageEpreuvee_.height()) * image.width()) <=
            0.01 * double(image.width()) * derniereImageEpreuvee_.height())
        return derniereImageEpreuvee_;
    return image;
}

void DevelopView::lancerEpreuveImage(TravailEpreuve travail) const {
    const auto meme = [&](const std::optional<TravailEpreuve>& t) {
        return t && t->cleSource == travail.cleSource && t->cleTransformation == travail.cleTransformation;
    };
    if (meme(travailEpreuveEnCours_) || meme(travailEpreuveSuivant_)) return;
    if (travailEpreuveEnCours_) {
        travailEpreuveSuivant_ = std::move(travail);  // only the newest waiting request is kept
        return;
    }
    travailEpreuveEnCours_ = travail;
    epreuveImageWatcher_.setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(), [source = travail.source, epreuve = travail.epreuve] {
            return rendu::sansEpuisement([&] { return epreuverImageQt(source, *epreuve); }, ImageEpreuvee{});
        }));
}

void DevelopView::surEpreuveImage() {
    std::optional<TravailEpreuve> travail = std::move(travailEpreuveEnCours_);
    travailEpreuveEnCours_.reset();
    ImageEpreuvee r = epreuveImageWatcher_.future().resultCount() > 0 ? epreuveImageWatcher_.result() : ImageEpreuvee{};
    if (travail && epreuvageActif_ && travail->cleTransformation == cleEpreuveDe(epreuveCourante_)) {
        r.cleSource = travail->cleSource;
        r.taille = travail->source.size();
        r.cleTransformation = travail->cleTransformation;
        if (r.image.isNull()) {
            r.image = travail->source;  // refused: remembered so that it is not tried again
            r.horsGamut = 0;
        } else if (travail->mesurer) {
            derniereImageEpreuvee_ = r.image;
            cleDerniereImageEpreuvee_ = r.cleTransformation;
        }
        imagesEpreuvees_[std::size_t(prochaineImageEpreuvee_)] = r;
        prochaineImageEpreuvee_ = (prochaineImageEpreuvee_ + 1) % 4;
        ++imagesEpreuveesFaites_;
        update();
    }
    if (travailEpreuveSuivant_) {
        TravailEpreuve suivant = std::move(*travailEpreuveSuivant_);
        travailEpreuveSuivant_.reset();
        lancerEpreuveImage(std::move(suivant));
    }
}

void DevelopView::activerEpreuvage(bool actif) {
    if (actif == epreuvageActif_) return;
    epreuvageActif_ = actif;
    if (boutonEpreuvage_ && boutonEpreuvage_->isChecked() != actif) {
        const QSignalBlocker bloque(boutonEpreuvage_);
        boutonEpreuvage_->setChecked(actif);
    }
    if (!actif) {
        for (ImageEpreuvee& slot : imagesEpreuvees_) slot = ImageEpreuvee{};
        derniereImageEpreuvee_ = QImage();
        cleDerniereImageEpreuvee_.clear();
        partHorsGamut_ = -1.0;
        survolEpreuvage_ = false;
    }
    majEpreuvage();
    majCommandesEpreuvage();
    update();
    emit epreuvageActiveChanged(actif);
}

void DevelopView::surSurvolEpreuvage(bool dedans) {
    if (survolEpreuvage_ == dedans) return;
    survolEpreuvage_ = dedans;
    majCommandesEpreuvage();
    update();
}

void DevelopView::majCommandesEpreuvage() {
    if (!boutonEpreuvage_) return;
    QString texte;
    if (survolEpreuvage_) {
        texte = tr("Rendu de travail");
    } else {
        QString nom = nomCibleEpreuvage_;
        if (nom.size() >= 25) nom = nom.left(23) + QChar(0x2026);
        texte = tr("Épreuve  ·  %1").arg(nom);
        if (epreuvePreparation_)
            texte += tr("  ·  préparation…");
        else if (epreuveCourante_ && epreuveCourante_->options().alerteGamut && partHorsGamut_ >= 0.0)
            texte += tr("  ·  %1 % hors gamut").arg(QLocale().toString(partHorsGamut_ * 100.0, 'f', 1));
        else if (!epreuveCourante_ && !erreurEpreuvage_.isEmpty())
            texte += tr("  ·  indisponible");
    }
    const QString aide = boutonEpreuvage_->property("aideBase").toString();
    boutonEpreuvage_->setToolTip(erreurEpreuvage_.isEmpty() ? aide : erreurEpreuvage_ + QLatin1Char(' ') + aide);
    boutonEpreuvage_->setVisible(epreuvageActif_);
    if (epreuvageActif_) {
        if (texte == boutonEpreuvage_->text()) return;
        // A width kept for an earlier, longer text would leave a wide empty button.
        boutonEpreuvage_->setMinimumWidth(0);
        boutonEpreuvage_->setText(texte);
        if (!survolEpreuvage_) largeurBoutonEpreuvage_ = boutonEpreuvage_->sizeHint().width();
    } else {
        largeurBoutonEpreuvage_ = 0;
    }
    placerEpreuvage();
    update();
}

bool DevelopView::epreuvePretePourTest() const {
    return epreuvageActif_ && epreuveCourante_ && !epreuvePreparation_ &&
           cleEpreuveDe(epreuveCourante_) == QByteArray::fromStdString(EpreuvageEcran::cle(optionsEpreuvage()));
}

void DevelopView::survolEpreuvagePourTest(bool entrer) {
    if (!boutonEpreuvage_) return;
    if (entrer) {
        const QPointF centre = QRectF(boutonEpreuvage_->rect()).center();
        QEnterEvent e(centre, centre, boutonEpreuvage_->mapToGlobal(centre));
        QCoreApplication::sendEvent(boutonEpreuvage_, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(boutonEpreuvage_, &e);
    }
}

void DevelopView::placerEpreuvage() {
    if (!boutonEpreuvage_) return;
    // A minimum width (the studio look keeps one per text) widens the button
    // from its right edge, which stays inside the zone.
    const int w = std::max({boutonEpreuvage_->sizeHint().width(), largeurBoutonEpreuvage_,
                            boutonEpreuvage_->minimumWidth()});
    const QRect z = imageZone();
    const QRect g(QPoint(z.right() - w - 3, z.top() + 2), QPoint(z.right() - 4, z.top() + 23));
    if (boutonEpreuvage_->geometry() != g) boutonEpreuvage_->setGeometry(g);
    if (epreuvageActif_) ordonnerSurcouches();
}

}  // namespace vantorel
