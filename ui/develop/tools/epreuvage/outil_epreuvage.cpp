// Soft proofing of the develop page: targets, transforms built in the
// background, images proofed off the paint and the floating button.

#include "ui/develop/tools/epreuvage/outil_epreuvage.h"

#include <QEnterEvent>
#include <QEvent>
#include <QLocale>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "engine/color/color_transform.h"
#include "engine/compute/row_pool.h"
#include "ui/develop/develop_session.h"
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
        // The base class handles the event first, so the callback finds the button already in its
        // new state.
        const bool resultat = QToolButton::event(e);
        if (t == QEvent::Enter || t == QEvent::Leave || t == QEvent::FontChange || t == QEvent::StyleChange ||
            t == QEvent::Resize)
            if (suivi_) suivi_(t);
        return resultat;
    }

private:
    std::function<void(QEvent::Type)> suivi_;
};

// Formats with 8 bits per channel. versEcran hands back an image in any other format unchanged.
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

// No transform gives an empty key, so callers can compare keys without testing the pointer.
QByteArray cleEpreuveDe(const std::shared_ptr<const EpreuvageEcran>& e) {
    return e ? QByteArray::fromStdString(e->cleEpreuve()) : QByteArray();
}

// The proofed copy of one picture (any thread): RGB888, the source's pixel
// ratio and resolution kept; a null image when the transform refuses it.
OutilEpreuvage::ImageEpreuvee epreuverImageQt(const QImage& source, const EpreuvageEcran& epreuve) {
    OutilEpreuvage::ImageEpreuvee r;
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
    // Copied row by row because QImage pads its lines to 4 bytes while the buffer is packed: at
    // 101 pixels a line holds 303 bytes of colour but takes 304.
    for (int y = 0; y < h; ++y) std::memcpy(entree.rgb8.data() + ligne * size_t(y), rgb.constScanLine(y), ligne);
    long long horsGamut = 0;
    const ImageRgb sortie = epreuve.appliquer(entree, &horsGamut);
    // The image stays null here, which surEpreuveImage takes as a refusal and remembers.
    if (sortie.isNull() || sortie.bits != 8 || sortie.width != w || sortie.height != h) return r;
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), sortie.rgb8.data() + ligne * size_t(y), ligne);
    // Without the source's pixel ratio the copy would be painted at another size on a high-density
    // screen.
    image.setDevicePixelRatio(source.devicePixelRatio());
    image.setDotsPerMeterX(source.dotsPerMeterX());
    image.setDotsPerMeterY(source.dotsPerMeterY());
    r.image = image;
    r.horsGamut = horsGamut;
    return r;
}

}  // namespace

OutilEpreuvage::OutilEpreuvage(DevelopSession& session, QWidget* hote)
    : OutilDeveloppement(session, hote),
      tacheConstruction_(this, taches::Pool::RendusInteractifs),
      tacheImage_(this, taches::Pool::RendusInteractifs) {
    construireBouton(hote);
}

OutilEpreuvage::~OutilEpreuvage() = default;

void OutilEpreuvage::construireBouton(QWidget* hote) {
    // The button may outlive the tool while their owner is being destroyed.
    QPointer<OutilEpreuvage> soi(this);
    auto* bouton = new BoutonEpreuvage(hote, [this, soi](QEvent::Type t) {
        // The guard is tested before anything touches `this`, which may already be gone.
        if (!soi) return;
        if (t == QEvent::Enter || t == QEvent::Leave) {
            surSurvol(t == QEvent::Enter);
            return;
        }
        // Measured once the event is over. By then the proof may be off or the pointer over the
        // button, hence the repeated tests; hovering shows another text, whose width must not be
        // kept.
        QTimer::singleShot(0, this, [this] {
            if (!bouton_ || !actif_ || survol_) return;
            largeurBouton_ = bouton_->sizeHint().width();
            emit placementDemande();
            emit repeindre();
        });
    });
    bouton_ = bouton;
    bouton->setObjectName(QStringLiteral("epreuvageEcran"));
    bouton->setCheckable(true);
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::NoFocus);
    bouton->setCursor(Qt::PointingHandCursor);
    const QString aide = QCoreApplication::translate(
        "vantorel::DevelopView",
        "Montre le rendu du profil réglé dans les Préférences. Laissez la souris ici pour revoir "
        "le rendu de travail. Clic\u00a0: éteint l'épreuvage.");
    // Keeps the plain help text, to which majCommandes prepends an error and returns once the
    // error is gone.
    bouton->setProperty("aideBase", aide);
    bouton->setToolTip(aide);
    // The colours are read inside the lambda, so each run of it takes the current ones.
    theme::reappliquerApparence(bouton, [] {
        const theme::Jetons& j = theme::detail::gJetons;
        return QStringLiteral("QToolButton{background:transparent;border:none;color:%1;padding:0 6px;margin:0;"
                              "min-height:0;min-width:0;}QToolButton:hover{color:%2;}QToolButton:checked{color:%3;"
                              "background:%4;border-radius:%5px;}")
            .arg(j.txtdim.name(), j.txt.name(), j.txt.name(), j.hoverbg.name())
            .arg(j.rayonpetit);
    });
    connect(bouton, &QToolButton::toggled, this, &OutilEpreuvage::activer);
    bouton->hide();
}

QToolButton* OutilEpreuvage::bouton() const { return bouton_.data(); }

// Restores the file path before the target, since target 5 needs it. When the saved target cannot
// be resolved, target 0 takes its place and is saved as the current one, and the error is cleared
// rather than shown.
void OutilEpreuvage::relireReglages() {
    fichierIcc_ = QSettings().value(QStringLiteral("epreuvage/fichier")).toString();
    const epreuvage::Cible cible = epreuvage::cibleRetenue();
    const bool ok = cible == 5 ? choisirFichierIcc(fichierIcc_) : choisirCible(cible);
    if (!ok) choisirCible(0);
    erreur_.clear();
    majCommandes();
    emit placementDemande();
}

// On failure only the error changes: the previous target, profile and options stay in use. On
// success the order matters, because the options are read under the new key and majEpreuve then
// builds from them.
bool OutilEpreuvage::choisirCible(epreuvage::Cible cible, QString* erreur) {
    QString message;
    const std::optional<epreuvage::ProfilCible> profil = epreuvage::profilDeCible(cible, fichierIcc_, &message);
    if (!profil) {
        erreur_ = message;
        if (erreur) *erreur = message;
        majCommandes();
        return false;
    }
    cible_ = cible;
    profil_ = profil->icc;
    nomCible_ = profil->nom;
    // Uses the path that was resolved, not fichierIcc_, because target 4 takes its path from the
    // print setting.
    cleCible_ = epreuvage::cleDeCible(cible, profil->chemin);
    const EpreuvageEcran::CapacitePapier capacite =
        EpreuvageEcran::capacitePapier(std::vector<uint8_t>(profil_.cbegin(), profil_.cend()));
    capacitePapier_.possible = capacite.possible;
    capacitePapier_.raison = QString::fromStdString(capacite.explication);
    erreur_.clear();
    QSettings().setValue(QStringLiteral("epreuvage/cible"), cible);
    reglages_ = epreuvage::lireReglagesCible(cleCible_);
    majCommandes();
    majEpreuve();
    return true;
}

bool OutilEpreuvage::choisirFichierIcc(const QString& chemin, QString* erreur) {
    std::string message;
    // The file is read once before anything is stored, so an unreadable profile never replaces the
    // remembered path. choisirCible then reads it again through fichierIcc_, which must therefore
    // be set first.
    if (!ColorTransform::lireProfilEpreuve(chemin.toStdString(), &message)) {
        erreur_ = QString::fromStdString(message);
        if (erreur) *erreur = erreur_;
        majCommandes();
        return false;
    }
    fichierIcc_ = chemin;
    QSettings().setValue(QStringLiteral("epreuvage/fichier"), chemin);
    return choisirCible(5, erreur);
}

void OutilEpreuvage::sauverReglages() const {
    // The key is empty until a first target has been resolved.
    if (cleCible_.isEmpty()) return;
    epreuvage::ecrireReglagesCible(cleCible_, reglages_);
}

EpreuvageEcran::Options OutilEpreuvage::options() const {
    EpreuvageEcran::Options o;
    o.profil.assign(profil_.cbegin(), profil_.cend());
    o.intention = ColorTransform::IntentionRendu(reglages_.intention);
    o.alerteGamut = reglages_.alerte;
    // The user's wish for paper simulation stays saved even when this profile cannot do it; it is
    // only left out of the transform.
    o.simulerPapier = reglages_.papier && capacitePapier_.possible;
    return o;
}

void OutilEpreuvage::reglerIntention(int intention) {
    // An unchanged value returns before any write to the settings or any rebuild. The two setters
    // below follow the same pattern.
    if (reglages_.intention == intention) return;
    reglages_.intention = intention;
    sauverReglages();
    majCommandes();
    majEpreuve();
}

void OutilEpreuvage::reglerAlerteGamut(bool alerte) {
    if (reglages_.alerte == alerte) return;
    reglages_.alerte = alerte;
    sauverReglages();
    majCommandes();
    majEpreuve();
}

void OutilEpreuvage::reglerSimulationPapier(bool papier) {
    if (reglages_.papier == papier) return;
    reglages_.papier = papier;
    sauverReglages();
    majCommandes();
    majEpreuve();
}

// Brings the transform in line with the options in one of three ways: the current one already
// fits, a cached one is taken at once, or a build is started in the background. While the proof is
// off nothing is built; activer calls this again when it comes on.
void OutilEpreuvage::majEpreuve() {
    if (!actif_ || profil_.isEmpty()) return;
    const EpreuvageEcran::Options opts = options();
    const QByteArray cle = QByteArray::fromStdString(EpreuvageEcran::cle(opts));
    // A build in progress must not stop here. If A is current, B is being built and the user goes
    // back to A, the code goes on so that the build of B is superseded.
    if (epreuveCourante_ && cleEpreuveDe(epreuveCourante_) == cle && !preparation_) return;
    if (const auto it = cacheEpreuves_.constFind(cle); it != cacheEpreuves_.constEnd()) {
        // Raising the number makes the result of a running build stale, so it cannot replace the
        // transform chosen here.
        ++serie_;
        preparation_ = false;
        epreuveCourante_ = it.value();
        majCommandes();
        emit repeindre();
        return;
    }
    const quint64 serie = ++serie_;
    preparation_ = true;
    ++constructions_;
    tacheConstruction_.lancer(
        [opts](const CancelToken& jeton) {
            std::string message;
            std::shared_ptr<const EpreuvageEcran> e;
            // A newer request raises the token: its gamut table stops, as
            // its result would be dropped.
            try {
                const engine::ScopedRowCancel arret(&jeton);
                e = EpreuvageEcran::construire(opts, &message);
            } catch (const engine::RowsCancelled&) {
                e.reset();
            }
            // A cancelled build returns an empty transform with its message; its number is already
            // outdated, so surEpreuveConstruite drops it without showing an error.
            return std::make_pair(e, QString::fromStdString(message));
        },
        [this, serie, cle](std::pair<std::shared_ptr<const EpreuvageEcran>, QString> r) {
            surEpreuveConstruite(serie, cle, r.first, r.second);
        });
    majCommandes();
}

void OutilEpreuvage::surEpreuveConstruite(quint64 serie, const QByteArray& cle,
                                          const std::shared_ptr<const EpreuvageEcran>& epreuve,
                                          const QString& message) {
    // Only the latest request may change the state; an older result leaves preparation_ to the
    // newer one.
    if (serie != serie_) return;
    preparation_ = false;
    if (epreuve) {
        erreur_.clear();
        cacheEpreuves_.insert(cle, epreuve);
        // The key moves to the end without a duplicate, then the oldest go until four remain:
        // adding E to A, B, C, D drops A. A dropped transform lives on while a running proof still
        // holds its shared pointer.
        ordreCacheEpreuves_.removeAll(cle);
        ordreCacheEpreuves_.append(cle);
        while (ordreCacheEpreuves_.size() >= 5) cacheEpreuves_.remove(ordreCacheEpreuves_.takeFirst());
        epreuveCourante_ = epreuve;
    } else {
        erreur_ = message;
        // With no transform, versEcran shows images unproofed and the button reads as unavailable.
        epreuveCourante_.reset();
    }
    majCommandes();
    emit repeindre();
}

QImage OutilEpreuvage::versEcran(const QImage& image, bool mesurer) {
    if (!actif_ || survol_ || !epreuveCourante_ || preparation_ || image.isNull() ||
        !formatEpreuvable(image.format()))
        return image;
    // The cache key changes when the pixels do, so an edited image never matches an old slot.
    const qint64 cle = image.cacheKey();
    const QByteArray transformation = cleEpreuveDe(epreuveCourante_);
    for (const ImageEpreuvee& slot : imagesEpreuvees_) {
        if (slot.image.isNull() || slot.cleSource != cle || slot.cleTransformation != transformation ||
            slot.taille != image.size())
            continue;
        if (slot.image.cacheKey() == cle) return image;  // the transform refused it: shown unproofed
        if (mesurer) {
            const qint64 aire = qint64(slot.taille.width()) * slot.taille.height();
            // -1 means that no share is to be shown. With the warning on, 5000 pixels out of
            // 1,000,000 give 0.005, written as 0.5 %.
            const double part =
                epreuveCourante_->options().alerteGamut && aire > 0 ? double(slot.horsGamut) / double(aire) : -1.0;
            // Without this test each repaint would queue an update of the button.
            if (part != partHorsGamut_) {
                partHorsGamut_ = part;
                // Queued because this runs during a paint, while majCommandes changes a widget and
                // asks for placement and repaint.
                QMetaObject::invokeMethod(this, [this] { majCommandes(); }, Qt::QueuedConnection);
            }
        }
        return slot.image;
    }
    // Not proofed yet: the proof runs off the paint and repaints when done.
    Travail travail;
    travail.source = image;
    travail.cleSource = cle;
    travail.cleTransformation = transformation;
    travail.epreuve = epreuveCourante_;
    travail.mesurer = mesurer;
    lancerEpreuveImage(std::move(travail));
    // Meanwhile a whole image keeps the previous proofed whole image when it
    // has the same shape, so a new render does not flash unproofed.
    if (mesurer && !derniereImage_.isNull() && cleDerniereImage_ == transformation &&
        std::abs(double(derniereImage_.width()) * image.height() - double(derniereImage_.height()) * image.width()) <=
            0.01 * double(image.width()) * derniereImage_.height())
        return derniereImage_;
    // Reached, for example, with a 3000 by 2000 image after a 1500 by 1200 proof: the cross
    // products differ by 600,000, above the tolerance of 36,000, so the old proof would be
    // distorted.
    return image;
}

// Holds at most one running and one waiting proof. During quick edits the intermediate renders are
// skipped and the newest request replaces the waiting one.
void OutilEpreuvage::lancerEpreuveImage(Travail travail) {
    const auto meme = [&](const std::optional<Travail>& t) {
        return t && t->cleSource == travail.cleSource && t->cleTransformation == travail.cleTransformation;
    };
    // Each repaint asks again until the proof is ready, so a request already running or waiting is
    // ignored.
    if (meme(travailEnCours_) || meme(travailSuivant_)) return;
    if (travailEnCours_) {
        travailSuivant_ = std::move(travail);  // only the newest waiting request is kept
        return;
    }
    // Copied rather than moved, since the lambda below still reads travail.
    travailEnCours_ = travail;
    // One proof runs at a time, so the newest request is the running one.
    tacheImage_.lancer(
        [source = travail.source, epreuve = travail.epreuve](const CancelToken&) {
            // The worker holds its own image handle and shared pointer, so a change of transform
            // in the view does not disturb it.
            try {
                return epreuverImageQt(source, *epreuve);
            } catch (const std::bad_alloc&) {
                return ImageEpreuvee{};  // out of memory: shown unproofed
            }
        },
        [this](ImageEpreuvee r) { surEpreuveImage(std::move(r)); });
}

void OutilEpreuvage::surEpreuveImage(ImageEpreuvee r) {
    std::optional<Travail> travail = std::move(travailEnCours_);
    // A moved-from optional still counts as filled; without the reset the tool would look busy and
    // every later request would only wait.
    travailEnCours_.reset();
    // A result that arrives after the proof was turned off or the transform changed is dropped,
    // yet the waiting request below still starts.
    if (travail && actif_ && travail->cleTransformation == cleEpreuveDe(epreuveCourante_)) {
        // Filled in again from the request, because the result returned when memory ran out
        // carries no keys.
        r.cleSource = travail->cleSource;
        r.taille = travail->source.size();
        r.cleTransformation = travail->cleTransformation;
        if (r.image.isNull()) {
            r.image = travail->source;  // refused: remembered so that it is not tried again
            r.horsGamut = 0;
        } else if (travail->mesurer) {
            derniereImage_ = r.image;
            cleDerniereImage_ = r.cleTransformation;
        }
        // The slots form a ring: a fifth proof overwrites the first.
        imagesEpreuvees_[std::size_t(prochaineImage_)] = r;
        prochaineImage_ = (prochaineImage_ + 1) % 4;
        ++imagesFaites_;
        emit repeindre();
    }
    if (travailSuivant_) {
        Travail suivant = std::move(*travailSuivant_);
        travailSuivant_.reset();
        // Must come after travailEnCours_ was emptied, or the request would go straight back to
        // waiting.
        lancerEpreuveImage(std::move(suivant));
    }
}

void OutilEpreuvage::activer(bool actif) {
    if (actif == actif_) return;
    actif_ = actif;
    if (bouton_ && bouton_->isChecked() != actif) {
        // Without the blocker setChecked would emit toggled and enter this method again.
        const QSignalBlocker bloque(bouton_.data());
        bouton_->setChecked(actif);
    }
    // Turning off releases the proofed images but keeps the transforms, so turning on again with
    // the same options needs no build. The hover is cleared too, because the hidden button would
    // otherwise come back with the hover text.
    if (!actif) {
        for (ImageEpreuvee& slot : imagesEpreuvees_) slot = ImageEpreuvee{};
        derniereImage_ = QImage();
        cleDerniereImage_.clear();
        partHorsGamut_ = -1.0;
        survol_ = false;
    }
    majEpreuve();
    majCommandes();
    emit repeindre();
    emit activeChange(actif);
}

void OutilEpreuvage::surSurvol(bool dedans) {
    if (survol_ == dedans) return;
    survol_ = dedans;
    majCommandes();
    emit repeindre();
}

// Rebuilds the button's text, tooltip, visibility and kept width from the state. It may be called
// after any change, as an unchanged text on an active button ends without a signal.
void OutilEpreuvage::majCommandes() {
    if (!bouton_) return;
    QString texte;
    if (survol_) {
        texte = QCoreApplication::translate("vantorel::DevelopView", "Rendu de travail");
    } else {
        QString nom = nomCible_;
        // A 30-character name becomes 23 characters and an ellipsis; names of up to 24 stay whole.
        if (nom.size() >= 25) nom = nom.left(23) + QChar(0x2026);
        texte = QCoreApplication::translate("vantorel::DevelopView", "Épreuve  ·  %1").arg(nom);
        // One suffix at most: the preparation comes before the share out of gamut, and an error
        // shows only when there is no transform.
        if (preparation_)
            texte += QCoreApplication::translate("vantorel::DevelopView", "  ·  préparation…");
        else if (epreuveCourante_ && epreuveCourante_->options().alerteGamut && partHorsGamut_ >= 0.0)
            texte += QCoreApplication::translate("vantorel::DevelopView", "  ·  %1 % hors gamut").arg(QLocale().toString(partHorsGamut_ * 100.0, 'f', 1));
        else if (!epreuveCourante_ && !erreur_.isEmpty())
            texte += QCoreApplication::translate("vantorel::DevelopView", "  ·  indisponible");
    }
    const QString aide = bouton_->property("aideBase").toString();
    bouton_->setToolTip(erreur_.isEmpty() ? aide : erreur_ + QLatin1Char(' ') + aide);
    bouton_->setVisible(actif_);
    if (actif_) {
        if (texte == bouton_->text()) return;
        // A width kept for an earlier, longer text would leave a wide empty button.
        bouton_->setMinimumWidth(0);
        bouton_->setText(texte);
        // The width is not measured while hovering, so placer keeps the button as wide as its
        // usual text and it does not shrink away from under the pointer.
        if (!survol_) largeurBouton_ = bouton_->sizeHint().width();
    } else {
        largeurBouton_ = 0;
    }
    emit placementDemande();
    emit repeindre();
}

bool OutilEpreuvage::prete() const {
    // The key comparison also rules out a transform left over from earlier options.
    return actif_ && epreuveCourante_ && !preparation_ &&
           cleEpreuveDe(epreuveCourante_) == QByteArray::fromStdString(EpreuvageEcran::cle(options()));
}

int OutilEpreuvage::largeur() const {
    if (!bouton_ || !actif_) return 0;
    // The 4 pixels are the gap that placer leaves on the right.
    return std::max(bouton_->sizeHint().width(), bouton_->minimumWidth()) + 4;
}

void OutilEpreuvage::placer(const QRect& zone) {
    if (!bouton_) return;
    // A minimum width (the studio look keeps one per text) widens the button
    // from its right edge, which stays inside the zone.
    const int w = std::max({bouton_->sizeHint().width(), largeurBouton_, bouton_->minimumWidth()});
    // In a zone spanning x 0 to 999 with w = 120, the button covers 876 to 995, as QRect includes
    // both corners. Its height is always 22.
    const QRect g(QPoint(zone.right() - w - 3, zone.top() + 2), QPoint(zone.right() - 4, zone.top() + 23));
    // Setting the geometry only when it differs avoids needless resize events, which would ask for
    // placement again.
    if (bouton_->geometry() != g) bouton_->setGeometry(g);
}

void OutilEpreuvage::poserLiens(Liens liens) {
    liens_ = std::move(liens);
    // The unique connection keeps a second call from placing the button twice per request.
    connect(this, &OutilEpreuvage::placementDemande, this, &OutilEpreuvage::placerDansZone, Qt::UniqueConnection);
}

void OutilEpreuvage::placerDansZone() {
    if (!bouton_ || !liens_.zone) return;
    placer(liens_.zone());
    // The overlays are updated after the button, once it has its final geometry.
    if (actif_ && liens_.surcouches) liens_.surcouches();
}

}  // namespace vantorel

#include "moc_outil_epreuvage.cpp"
