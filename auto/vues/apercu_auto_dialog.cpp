/*
 * Compares a photo's current develop settings with proposed ones, one photo at a time.
 * afficherPhoto hands copies of the record and the proposal function to a background task, where
 * calculer decodes the original once, reduces it and renders both settings from that same image.
 * The result comes back through terminerApercu, which drops images made with outdated catalogue
 * resources, stores the rest in resultatAffiche and lets afficherImages choose what the two views
 * show. The flag enCours keeps the arrows and afficherPhoto from starting a second computation,
 * and termine blocks new ones after closing. A process-wide counter, separate from the dialogs,
 * lets attendreCalculs wait for work that outlives its dialog.
 */
#include "auto/vues/apercu_auto_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QToolButton>
#include <QVBoxLayout>

#include <condition_variable>
#include <mutex>

#include "catalog/resources/catalog_resources.h"
#include "engine/model/cancel_token.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/proxy/develop_loading.h"
#include "engine/proxy/proxy_store.h"
#include "engine/render/render.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace apercuauto {
namespace {

// Passed to reduireAuGrandCote before rendering. The views scale the result to their own size, so
// this sets the detail and cost of a render, not its size on screen.
constexpr int kGrandCote = 1200;

// The computations not ended yet, over every dialog.
struct Compteur {
    // Guards actifs; cv is notified after each decrement, and waiters test for zero themselves.
    std::mutex verrou;
    std::condition_variable cv;
    int actifs = 0;
};

// The function-local static is built on first use, under the language's thread-safe
// initialisation, and shared by the dialogs and their work.
Compteur& compteur() {
    static Compteur c;
    return c;
}

// Counts one computation from its request until its work is destroyed.
struct Garde {
    // Counts on the thread that makes the request, so work that has not started yet is already
    // included.
    Garde() {
        const std::lock_guard<std::mutex> tenu(compteur().verrou);
        ++compteur().actifs;
    }
    ~Garde() {
        Compteur& c = compteur();
        {
            const std::lock_guard<std::mutex> tenu(c.verrou);
            --c.actifs;
        }
        // Notified after the inner scope has released the mutex, so a woken waiter can take it at
        // once.
        c.cv.notify_all();
    }
    // A copy would decrement twice for one increment, which is why the work holds its Garde
    // through a shared_ptr.
    Garde(const Garde&) = delete;
    Garde& operator=(const Garde&) = delete;
};

// Paints an image as large as fits, centred and undistorted, with an optional frame given in
// fractions of that image. It holds no reference to the result it came from, only its own QImage
// and rectangle.
class ImageApercu : public QWidget {
public:
    explicit ImageApercu(QWidget* parent) : QWidget(parent) {
        setMinimumSize(260, 200);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setProperty("imagePrete", false);
    }

    // A null image blanks the view and an empty rectangle means no frame. The property imagePrete
    // follows the image, so it can be read without knowing this local type.
    void poserImage(const QImage& i, const QRectF& c) {
        image = i;
        cadre = c;
        setProperty("imagePrete", !image.isNull());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().brush(QPalette::Base));
        if (image.isNull()) return;
        // A 1200x800 image in a 600x600 view becomes 600x400 with its origin at (0, 100). A frame
        // of (0.1, 0.25, 0.5, 0.5) is then drawn at x = 60, y = 100 + 100 = 200, 300 wide and 200
        // high.
        const QSizeF taille = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QPointF origine((width() - taille.width()) / 2.0, (height() - taille.height()) / 2.0);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(origine, taille), image);
        if (cadre.width() <= 0 || cadre.height() <= 0) return;
        const QRectF r(origine.x() + cadre.x() * taille.width(), origine.y() + cadre.y() * taille.height(),
                       cadre.width() * taille.width(), cadre.height() * taille.height());
        p.setBrush(Qt::NoBrush);
        // The wide black line goes first and the thin white one over it, leaving dark edges on
        // both sides so the frame stands out on light and dark areas alike.
        for (const auto& [couleur, largeur] : {std::pair{QColor(Qt::black), 3}, std::pair{QColor(Qt::white), 1}}) {
            p.setPen(QPen(couleur, largeur, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.drawRect(r);
        }
    }

private:
    QImage image;
    QRectF cadre;
};

// The header can only hold QWidget pointers because ImageApercu is local to this file. The cast is
// unchecked: pass vueAvant or vueApres, which the constructor creates as ImageApercu.
ImageApercu* vue(QWidget* w) { return static_cast<ImageApercu*>(w); }

// Null when cancelled; a render's error text goes to `erreur`.
QImage rendreApercu(const ImageBuffer& image, const engine::DevelopParams& reglages, float iso,
                    const CancelToken& jeton, QString* erreur) {
    if (jeton.cancelled()) return {};
    const engine::RenderOutput sortie =
        engine::render(image, reglages, &jeton, iso, engine::PrimairesSortie::Srgb, true, nullptr, nullptr);
    // Written only on failure, so a successful render leaves an earlier text in place. The
    // conversion below yields a null image for an output that carries an error.
    if (!sortie.error.empty()) *erreur = QString::fromStdString(sortie.error);
    return renderOutputToQImage(sortie);
}

// Runs on the computing thread and touches no widget. It works on a local result and publishes it
// once, at whichever exit is taken; a cancelled exit leaves the error empty and the missing images
// null.
void calculer(const PhotoRecord& photo, const ApercuAutoDialog::Calcul& calcul, bool recadrage,
              const CancelToken& jeton, ResultatApercu* sortie) {
    ResultatApercu r;
    r.ressources = photo.resources;
    // Recorded before any work, so that terminerApercu can detect resources that changed while the
    // preview was being made. It stays 0 without resources.
    r.generation = r.ressources ? r.ressources->generation() : 0;
    // Moves r away, so each call is directly followed by leaving the function.
    const auto fin = [&] { *sortie = std::move(r); };

    engine::DevelopParams actuels;
    const std::string& texte = photo.develop_params.str();
    // An empty text or "{}" skips the parsing and leaves the default-constructed settings as the
    // "before" state.
    if (!texte.empty() && texte != "{}") {
        std::string raison;
        if (!engine::fromJson(texte, &actuels, &raison)) {
            r.erreur = ApercuAutoDialog::tr("Les réglages de cette photo sont illisibles.");
            return fin();
        }
    }
    engine::lierRessourcesCatalogue(&actuels, r.ressources, photo.id, photo.file_path.str());
    engine::DevelopParams proposes = actuels;
    // An absent function counts as a refusal. The notes of a refusal become the error text, one
    // per line, with a general sentence when there are none.
    if (!calcul || !calcul(photo, &proposes, &r.notes)) {
        r.erreur = r.notes.isEmpty() ? ApercuAutoDialog::tr("L’aperçu n’a pas pu être calculé.")
                                     : QStringList(r.notes).join(QLatin1Char('\n'));
        return fin();
    }
    // Bound a second time because the computation may have replaced the whole settings object, and
    // with it the binding made above.
    engine::lierRessourcesCatalogue(&proposes, r.ressources, photo.id, photo.file_path.str());
    if (jeton.cancelled()) return fin();

    std::string raison;
    const std::optional<ImageBuffer> image =
        loadLinearForDevelop(photo.file_path.str(), true, &raison, DecodeOptions::Auto, false, nullptr,
                             [&jeton] { return jeton.cancelled(); });
    // Tested before the missing image, since a decode stopped by the token must not be reported as
    // an unreadable original.
    if (jeton.cancelled()) return fin();
    if (!image) {
        r.erreur = QString::fromStdString(raison);
        if (r.erreur.isEmpty()) r.erreur = ApercuAutoDialog::tr("L’original n’a pas pu être lu.");
        return fin();
    }
    const ImageBuffer reduite = proxy::reduireAuGrandCote(*image, kGrandCote);

    r.avant = rendreApercu(reduite, actuels, photo.iso, jeton, &r.erreur);
    if (r.erreur.isEmpty()) r.apres = rendreApercu(reduite, proposes, photo.iso, jeton, &r.erreur);
    // Taken before the uncropped render: if that one fails, its text is shown but avant and apres
    // stay usable, and afficherImages falls back to the plain comparison.
    const bool rendusSansErreur = r.erreur.isEmpty();
    if (r.erreur.isEmpty() && recadrage && !jeton.cancelled()) {
        const auto& g = proposes.geometry;
        // Edges become position and size: cropLeft 0.1 and cropRight 0.9 give x = 0.1 and width =
        // 0.8. Rendering with the crop reset to 0..1 and the other settings kept gives the picture
        // these fractions refer to.
        r.cadre = QRectF(g.cropLeft, g.cropTop, g.cropRight - g.cropLeft, g.cropBottom - g.cropTop);
        engine::DevelopParams entier = proposes;
        entier.geometry.cropLeft = 0;
        entier.geometry.cropTop = 0;
        entier.geometry.cropRight = 1;
        entier.geometry.cropBottom = 1;
        r.apresSansRecadrage = rendreApercu(reduite, entier, photo.iso, jeton, &r.erreur);
    }
    // Covers a render that gave no pixels and no error text. Cancellation also leaves null images
    // but is no failure, hence the token test.
    if (rendusSansErreur && !jeton.cancelled() && (r.avant.isNull() || r.apres.isNull()))
        r.erreur = ApercuAutoDialog::tr("Le rendu de l’aperçu a échoué.");
    fin();
}

}  // namespace
}  // namespace apercuauto

QImage renderOutputToQImage(const engine::RenderOutput& sortie) {
    // A 4x2 render must hold exactly 24 bytes. The sizes are checked as positive before the casts,
    // and multiplying as size_t avoids int overflow.
    if (!sortie.error.empty() || sortie.width < 1 || sortie.height < 1 ||
        sortie.rgb.size() != std::size_t(sortie.width) * std::size_t(sortie.height) * 3)
        return {};
    QImage image(sortie.width, sortie.height, QImage::Format_RGB888);
    if (image.isNull()) return {};
    const std::size_t ligne = std::size_t(sortie.width) * 3;
    // Copied row by row because QImage aligns its rows to 4 bytes: a width of 5 has 15 bytes per
    // source row but 16 per image row.
    for (int y = 0; y < sortie.height; ++y)
        std::memcpy(image.scanLine(y), sortie.rgb.data() + std::size_t(y) * ligne, ligne);
    return image;
}

ApercuAutoDialog::ApercuAutoDialog(std::vector<PhotoRecord> listePhotos, Calcul fonction, bool pourRecadrage,
                                   const QString& description, QWidget* parent)
    : QDialog(parent),
      photos(std::move(listePhotos)),
      calcul(std::move(fonction)),
      recadrage(pourRecadrage),
      tache(std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs)) {
    // A decode or render under way ends on its own once cancelled.
    tache->attendreALaFin(false);
    setObjectName(QStringLiteral("autoApercuDialogue"));
    setWindowTitle(recadrage ? tr("Aperçu du recadrage") : tr("Aperçu du rendu"));
    resize(1000, 650);
    auto* d = new QVBoxLayout(this);

    auto* labelDescription = new QLabel(description, this);
    labelDescription->setObjectName(QStringLiteral("autoApercuDescription"));
    // Plain text keeps characters such as "<" from being read as markup; tooltips have no such
    // setting, so their texts are escaped instead.
    labelDescription->setTextFormat(Qt::PlainText);
    labelDescription->setWordWrap(true);
    d->addWidget(labelDescription);

    auto* navigation = new QHBoxLayout;
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->setSpacing(8);
    const auto fleche = [this](const char* nom, Qt::ArrowType sens, const QString& aide) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(nom));
        b->setAutoRaise(true);
        b->setArrowType(sens);
        b->setToolTip(aide.toHtmlEscaped());
        b->setAccessibleName(aide);
        return b;
    };
    boutonPrecedent = fleche("autoApercuPrecedente", Qt::LeftArrow, tr("Photo précédente"));
    boutonSuivant = fleche("autoApercuSuivante", Qt::RightArrow, tr("Photo suivante"));
    labelNom = new QLabel(this);
    labelNom->setObjectName(QStringLiteral("autoApercuNom"));
    labelNom->setTextFormat(Qt::PlainText);
    labelNom->setAlignment(Qt::AlignCenter);
    navigation->addWidget(boutonPrecedent);
    navigation->addWidget(labelNom, 1);
    navigation->addWidget(boutonSuivant);
    d->addLayout(navigation);

    caseCadre = new QCheckBox(tr("Afficher le cadre proposé"), this);
    caseCadre->setObjectName(QStringLiteral("autoApercuCadre"));
    caseCadre->setChecked(recadrage);
    // Outside crop previews the box is both hidden and unchecked, so afficherImages keeps to the
    // plain comparison.
    caseCadre->setVisible(recadrage);
    d->addWidget(caseCadre);

    auto* images = new QHBoxLayout;
    const QString aideVues = tr("Aperçu réduit. Les photos ne sont pas modifiées.");
    const auto colonne = [&](const QString& legende, const char* nom, QLabel** libelle) {
        auto* c = new QVBoxLayout;
        auto* l = new QLabel(legende, this);
        l->setTextFormat(Qt::PlainText);
        auto* v = new apercuauto::ImageApercu(this);
        v->setObjectName(QLatin1String(nom));
        v->setToolTip(aideVues.toHtmlEscaped());
        c->addWidget(l);
        c->addWidget(v, 1);
        images->addLayout(c, 1);
        if (libelle != nullptr) *libelle = l;
        return v;
    };
    vueAvant = colonne(tr("Avant"), "autoApercuAvant", &legendeAvant);
    legendeAvant->setObjectName(QStringLiteral("autoApercuLegendeAvant"));
    vueApres = colonne(tr("Après"), "autoApercuApres", nullptr);
    d->addLayout(images, 1);

    auto* etat = new QWidget(this);
    etat->setMinimumHeight(18);
    auto* dEtat = new QHBoxLayout(etat);
    dEtat->setContentsMargins(0, 0, 0, 0);
    dEtat->setSpacing(6);
    attente = new AttenteRonde(tr("Calcul de l’aperçu"), etat, 14);
    attente->setObjectName(QStringLiteral("autoApercuAttente"));
    QSizePolicy garde = attente->sizePolicy();
    // The hidden indicator keeps its space, so the status text does not shift when a computation
    // starts or ends.
    garde.setRetainSizeWhenHidden(true);
    attente->setSizePolicy(garde);
    attente->hide();
    labelEtat = new QLabel(etat);
    labelEtat->setObjectName(QStringLiteral("autoApercuEtat"));
    labelEtat->setTextFormat(Qt::PlainText);
    labelEtat->setWordWrap(true);
    dEtat->addWidget(attente);
    dEtat->addWidget(labelEtat, 1);
    d->addWidget(etat);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    d->addWidget(boutons);

    connect(boutonPrecedent, &QToolButton::clicked, this, [this] { afficherPhoto(indexCourant - 1); });
    connect(boutonSuivant, &QToolButton::clicked, this, [this] { afficherPhoto(indexCourant + 1); });
    for (const auto& [touche, bouton] : {std::pair{Qt::Key_Left, boutonPrecedent}, std::pair{Qt::Key_Right, boutonSuivant}}) {
        // The keys act through the buttons and so obey the same limits: nothing happens at the
        // ends of the list or during a computation.
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(touche));
        connect(action, &QAction::triggered, this, [b = bouton] {
            if (b->isEnabled()) b->click();
        });
        addAction(action);
    }
    connect(caseCadre, &QCheckBox::toggled, this, [this] { afficherImages(); });
    // Emitted however the dialog is closed. The object may live on afterwards, so termine makes
    // later afficherPhoto calls do nothing.
    connect(this, &QDialog::finished, this, [this] {
        termine = true;
        tache->annuler();
    });

    majNavigation();
    if (!photos.empty()) afficherPhoto(0);
}

// Destroying a dialog that was not closed emits no finished signal, so the cancellation is
// requested here too.
ApercuAutoDialog::~ApercuAutoDialog() {
    // The work holds copies of all it uses.
    tache->annuler();
}

int ApercuAutoDialog::calculsActifs() {
    apercuauto::Compteur& c = apercuauto::compteur();
    const std::lock_guard<std::mutex> tenu(c.verrou);
    return c.actifs;
}

bool ApercuAutoDialog::attendreCalculs(int ms) {
    apercuauto::Compteur& c = apercuauto::compteur();
    std::unique_lock<std::mutex> tenu(c.verrou);
    if (ms < 0) {
        c.cv.wait(tenu, [&c] { return c.actifs == 0; });
        return true;
    }
    // Returns the state of the condition at the end, so a timeout of 0 simply tests the count.
    // Zero means the work objects are gone, not that terminerApercu has run.
    return c.cv.wait_for(tenu, std::chrono::milliseconds(ms), [&c] { return c.actifs == 0; });
}

// Reads enCours and indexCourant, so it must be called again after either changes. With three
// photos and index 0, only the next arrow is enabled; at index -1 both are disabled and the name
// is empty.
void ApercuAutoDialog::majNavigation() {
    const int n = int(photos.size());
    const int i = indexCourant;
    boutonPrecedent->setEnabled(!enCours && i > 0);
    boutonSuivant->setEnabled(!enCours && i >= 0 && i < n - 1);
    labelNom->setText(i >= 0 && i < n ? QStringLiteral("%1 (%2/%3)")
                                            .arg(QString::fromStdString(photos[std::size_t(i)].file_name.str()))
                                            .arg(i + 1)
                                            .arg(n)
                                      : QString());
}

void ApercuAutoDialog::afficherPhoto(int i) {
    if (i < 0 || i >= int(photos.size()) || enCours || termine) return;
    setProperty("apercuTermine", false);
    indexCourant = i;
    majNavigation();
    labelEtat->setText(tr("Calcul de l’aperçu…"));
    attente->show();
    // Blanked at once, so the previous photo's images do not stand under the new name.
    apercuauto::vue(vueAvant)->poserImage({}, {});
    apercuauto::vue(vueApres)->poserImage({}, {});

    enCours = true;
    // The closure owns copies of the record, the function and the flag, and does not use the
    // dialog. Its Garde is created here, so the count rises before the work starts and falls when
    // the last copy of the closure goes.
    tache->lancer(
        [photo = photos[std::size_t(i)], fonction = calcul, pourRecadrage = recadrage,
         garde = std::make_shared<apercuauto::Garde>()](const CancelToken& jeton) {
            ResultatApercu r;
            try {
                apercuauto::calculer(photo, fonction, pourRecadrage, jeton, &r);
            } catch (...) {
                // Discards a partly filled result. The fresh one has no resources, so the
                // generation test in terminerApercu is skipped and this message is kept.
                r = ResultatApercu();
                r.erreur = tr("Le calcul de l’aperçu a échoué.");
            }
            return r;
        },
        [this](ResultatApercu r) { terminerApercu(std::move(r)); });
    // The earlier call showed the new name while enCours was still false; this one disables the
    // arrows.
    majNavigation();
}

void ApercuAutoDialog::terminerApercu(ResultatApercu r) {
    enCours = false;
    attente->hide();
    // Resources changed since the start make the renders outdated. The images are dropped and
    // replaced by a message asking for a new preview.
    if (r.ressources && r.ressources->generation() != r.generation) {
        r.avant = QImage();
        r.apres = QImage();
        r.apresSansRecadrage = QImage();
        r.cadre = QRectF();
        r.erreur = tr("Les ressources du catalogue ont changé. Relancez l’aperçu.");
    }
    resultatAffiche = std::move(r);
    const ResultatApercu& a = resultatAffiche;
    setProperty("apercuTermine", true);
    majNavigation();
    // An error takes precedence over notes, and notes over the ready message.
    if (!a.erreur.isEmpty())
        labelEtat->setText(a.erreur);
    else if (!a.notes.isEmpty())
        labelEtat->setText(QStringList(a.notes).join(QLatin1Char('\n')));
    else
        labelEtat->setText(tr("Aperçu prêt."));
    afficherImages();
}

void ApercuAutoDialog::afficherImages() {
    // The uncropped render exists only after a successful crop computation, so a checked box alone
    // is not enough. Only the left view and its legend switch; the right one keeps the proposed
    // result.
    const bool cadreVisible = caseCadre->isChecked() && !resultatAffiche.apresSansRecadrage.isNull();
    legendeAvant->setText(cadreVisible ? tr("Cadre proposé") : tr("Avant"));
    if (cadreVisible)
        apercuauto::vue(vueAvant)->poserImage(resultatAffiche.apresSansRecadrage, resultatAffiche.cadre);
    else
        apercuauto::vue(vueAvant)->poserImage(resultatAffiche.avant, {});
    apercuauto::vue(vueApres)->poserImage(resultatAffiche.apres, {});
}

}  // namespace vantorel

#include "moc_apercu_auto_dialog.cpp"
