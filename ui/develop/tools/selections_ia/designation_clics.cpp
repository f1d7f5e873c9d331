// Click selection of objects: the photo is encoded once by the point
// segmenter, each click decodes every click so far into the raster of one
// mask. The picture is the photo developed without its geometry (the mask
// frame), so clicks and weights stay on the content whatever the crop or
// the orientation.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "ai/model_store.h"
#include "ai/modeles_prepares.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur.h"
#include "ai/vue/reglages_analyse.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// The side passed to planAnalyseMasques for the encoder. Enlarging is asked for as well, so a
// smaller render is brought up to it: 800 x 600 becomes 1024 x 768.
constexpr int kCoteEncodage = 1024;

// Kept in functions because the end handlers compare the current status message with the same
// text, and clear it only if no other message has replaced it.
QString texteAnalyse() { return OutilSelectionsIA::tr("Analyse de la photo pour la sélection automatique…"); }
QString texteDecodage() { return OutilSelectionsIA::tr("Détourage…"); }

}  // namespace

// The encode and decode tasks (one at a time, a newer one supersedes) and
// the result last delivered, made with the first encode.
struct OutilSelectionsIA::Veilles : QObject {
    explicit Veilles(OutilSelectionsIA* outil) : QObject(outil) {
        // A model load stops on its own flag: the work holds only copies.
        tache.attendreALaFin(false);
    }
    taches::DerniereTache tache{this};
    // Each result is stored just before its handler is called, and the handler moves it out and
    // empties the optional. A handler that finds nothing only ends the busy state.
    std::optional<SegEncodeResult> encodage;
    std::optional<SegDecodeResult> decodage;
};

OutilSelectionsIA::Veilles& OutilSelectionsIA::veilles() {
    // The tool is the QObject parent, so the object goes with it and the raw pointer needs no
    // delete.
    if (veilles_ == nullptr) veilles_ = new Veilles(this);
    return *veilles_;
}

ai::PlanF32 planAnalyseMasques(const ImageBuffer& base, const engine::DevelopParams& reglages, float iso, int cote,
                               bool agrandir) {
    // The base is reduced before the render, to a size asked for at twice the wanted side (2048
    // for 1024), so the final smooth scaling still has detail to work from.
    const ImageBuffer reduite = engine::makeDragPreviewBase(base, 2 * cote);
    const auto rendu = engine::render(reduite, ai::vue::reglagesPourAnalyse(reglages), nullptr, iso,
                                      engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    ai::PlanF32 plan;
    // The QImage below reads this buffer without checking its length, so a size that does not
    // match exactly gives an empty plane instead.
    if (!rendu.error.empty() || rendu.width <= 0 || rendu.height <= 0 ||
        rendu.rgb.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3)
        return plan;
    // This image wraps the render's bytes without copying them, so rendu must outlive it. The
    // stride is given because the rows are packed, whereas QImage would otherwise assume lines
    // aligned to 4 bytes.
    const QImage source(rendu.rgb.data(), rendu.width, rendu.height, rendu.width * 3, QImage::Format_RGB888);
    const bool ajuster = agrandir || std::max(rendu.width, rendu.height) > cote;
    // Smooth scaling may return another pixel format, so the conversion comes last and the loop
    // below can count on three bytes per pixel.
    const QImage image =
        (ajuster ? source.scaled(cote, cote, Qt::KeepAspectRatio, Qt::SmoothTransformation) : source)
            .convertToFormat(QImage::Format_RGB888);
    plan.width = image.width();
    plan.height = image.height();
    plan.channels = 3;
    plan.data.resize(std::size_t(plan.width) * std::size_t(plan.height) * 3);
    for (int y = 0; y < plan.height; ++y) {
        const uchar* ligne = image.constScanLine(y);
        float* sortie = plan.data.data() + std::size_t(y) * std::size_t(plan.width) * 3;
        for (int i = 0; i < plan.width * 3; ++i) sortie[i] = float(ligne[i]) / 255.0f;
    }
    return plan;
}

// Lowers the button and the armed state together, so that a cancelled or failed selection does not
// leave the button checked. A missing button does not prevent the disarming.
void OutilSelectionsIA::desarmerSegDesignation() {
    if (liens_.racine != nullptr)
        if (auto* b = liens_.racine->findChild<QAbstractButton*>(QStringLiteral("maskSegBtn")); b && b->isChecked())
            b->setChecked(false);
    desarmerDesignation();
}

void OutilSelectionsIA::toggleSegDesignation() {
    // Called before the button is looked up: if this hook adds widgets, an earlier findChild would
    // miss them.
    if (liens_.terminerConstruction) liens_.terminerConstruction();
    auto* bouton =
        liens_.racine != nullptr ? liens_.racine->findChild<QAbstractButton*>(QStringLiteral("maskSegBtn")) : nullptr;
    if (designationArmee()) {
        desarmerSegDesignation();
        if (liens_.annoncerCurseur) liens_.annoncerCurseur();
        emit repeindre();
        return;
    }
    if (!session().photo() || rendus() == nullptr) {
        // The mode is not armed in this case, so the button must not stay down.
        if (bouton != nullptr) bouton->setChecked(false);
        if (rendus() != nullptr)
            rendus()->messageRendu() = tr("Sélection automatique%1: ouvrez d'abord une photo").arg(theme::kNbsp);
        emit repeindre();
        return;
    }
    if (liens_.quitterModes) liens_.quitterModes();
    armerDesignation();
    if (bouton != nullptr && !bouton->isChecked()) bouton->setChecked(true);
    if (liens_.racine != nullptr) liens_.racine->setCursor(Qt::CrossCursor);
    Designation& d = designation_;
    // A new selection starts without clicks and without a mask. The first result is passed on with
    // -1, and the value returned then is handed back with later results so that they go to the
    // same mask. An encoding already held is kept, which spares a second encode.
    d.clics.clear();
    d.masque = -1;
    d.decodageEnAttente = false;
    if (!d.encodage) lancerEncodageSeg();
    if (liens_.annoncerCurseur) liens_.annoncerCurseur();
    emit repeindre();
}

void OutilSelectionsIA::lancerEncodageSeg() {
    Designation& d = designation_;
    // Returning here loses no click: clicDesignation adds it to the list before calling, and it
    // waits there for a later decode.
    if (d.occupee || d.encodage || masquesIA_->calculVisageEnCours || rendus() == nullptr) return;
    // This shared copy keeps the pixels alive for the task even if the scheduler moves on to
    // another base.
    const std::shared_ptr<ImageBuffer> base = rendus()->base();
    if (rendus()->image().isNull() || !base || !session().photo()) {
        rendus()->messageRendu() =
            tr("Sélection automatique%1: attendez le premier rendu de la photo").arg(theme::kNbsp);
        emit repeindre();
        return;
    }
    // The photo's serial at launch. The end handlers compare it with the current one to drop
    // results that belong to another photo.
    const quint64 serie = session().photoGen();
    d.generation = serie;
    d.occupee = true;
    rendus()->messageRendu() = texteAnalyse();
    emit repeindre();
    // Each encode gets a flag of its own, so raising an old one cannot stop a newer encode. The
    // task, the timer and the designation state share it.
    auto arret = std::make_shared<std::atomic<bool>>(false);
    d.arret = arret;
    if (!d.segmenteur) {
        // The model may have to be loaded: say so when it takes a while.
        QTimer::singleShot(1000, this, [this, serie, arret] {
            const Designation& e = designation_;
            // The wait is shown only if the very encode that set this timer is still running. The
            // serial alone could not tell two encodes of the same photo apart, hence the
            // comparison of the flags.
            if (e.occupee && !e.encodage && e.generation == serie && session().photoGen() == serie && e.arret == arret &&
                !arret->load())
                montrerAttenteSeg(true);
        });
    }
    // Settings, ISO and model are copied here, at launch. The task does not capture the tool and
    // reads no session state while it runs.
    veilles().tache.lancer(
        [base, reglages = session().params(), iso = session().photo()->iso, segmenteur = d.segmenteur,
         arret](const CancelToken&) {
            SegEncodeResult res;
            res.segmenter = segmenteur;
            if (!res.segmenter) {
                std::string message;
                res.segmenter = ai::ReserveModeles::instance()->segmenteur(
                    ai::ModelStore(ai::ModelStore::racineParDefaut()), &message, arret.get());
                if (!res.segmenter) {
                    // A load without a model has either been stopped or has failed; the flag tells
                    // which, and only a failure carries a message.
                    if (arret->load())
                        res.abandoned = true;
                    else
                        res.error = QString::fromStdString(message);
                    return res;
                }
            }
            // The flag may have been raised during the load. The loaded model still travels back
            // in the result, so a restarted encode does not have to load it again.
            if (arret->load()) {
                res.abandoned = true;
                return res;
            }
            const ai::PlanF32 plan = planAnalyseMasques(*base, reglages, iso, kCoteEncodage, true);
            if (plan.data.empty()) {
                res.error = QCoreApplication::translate("vantorel::DevelopView",
                                                        "le rendu de la photo n'a pas pu être lu");
                return res;
            }
            std::string message;
            std::unique_ptr<ai::ImageEncodee> encodage = res.segmenter->encoder(plan, &message);
            if (encodage)
                res.encoding = std::move(encodage);
            else
                res.error = QString::fromStdString(message);
            return res;
        },
        [this](SegEncodeResult r) {
            veilles().encodage = std::move(r);
            onSegEncodeReady();
        });
}

void OutilSelectionsIA::onSegEncodeReady() {
    Designation& d = designation_;
    // Cleared before anything else, because the launches further down refuse to start while a task
    // is marked busy.
    d.occupee = false;
    montrerAttenteSeg(false);
    if (!veilles().encodage) return;
    const SegEncodeResult res = std::move(*veilles().encodage);
    veilles().encodage.reset();
    // The model does not depend on the photo, so it is kept even when the encode was abandoned,
    // failed or belongs to a photo no longer shown.
    if (res.segmenter && !d.segmenteur) d.segmenteur = res.segmenter;
    const bool courante = session().photo() && d.generation == session().photoGen();
    // An abandoned encode starts again with its clicks if the mode is still armed on the same
    // photo; otherwise the clicks are dropped.
    if (res.abandoned) {
        if (designationArmee() && courante)
            lancerEncodageSeg();
        else
            d.clics.clear();
        emit repeindre();
        return;
    }
    if (!courante) return;
    if (rendus()->messageRendu() == texteAnalyse()) rendus()->messageRendu().clear();
    if (!res.error.isEmpty()) {
        rendus()->messageRendu() = res.error;
        desarmerSegDesignation();
    } else {
        d.encodage = res.encoding;
        // Clicks made during the encode have only been stored so far. One decode takes them all:
        // three clicks waiting here make one task, not three.
        if (designationArmee() && !d.clics.isEmpty()) lancerDecodageSeg();
    }
    emit repeindre();
}

// A left press adds a point to the object, and with Alt a point to leave out. False means the
// press was not used, as when the crop or the corrector is active while the mode is armed.
bool OutilSelectionsIA::appuyerToile(const GesteToile& g) {
    if (g.bouton != Qt::LeftButton || !designationArmee_) return false;
    if ((liens_.recadrageActif && liens_.recadrageActif()) || (liens_.correcteurActif && liens_.correcteurActif()))
        return false;
    clicDesignation(g.position, !(g.modificateurs & Qt::AltModifier));
    return true;
}

bool OutilSelectionsIA::toucheToile(int touche, Qt::KeyboardModifiers) {
    if (touche != Qt::Key_Escape || !designationArmee_) return false;
    desarmerSegDesignation();
    if (liens_.annoncerCurseur) liens_.annoncerCurseur();
    emit repeindre();
    return true;
}

void OutilSelectionsIA::clicDesignation(const QPointF& p, bool inclure) {
    if (!session().photo() || !liens_.versRepereMasques || !liens_.cadreMasques) return;
    const QPointF q = liens_.versRepereMasques(p);
    const QRect r = liens_.cadreMasques();
    // Also keeps the two divisions below from dividing by zero.
    if (r.width() < 1 || r.height() < 1) return;
    // The click is stored as a fraction of the mask frame. With a left edge at 100 and a width of
    // 800, x = 500 gives 0.5, while x = 950 gives 1.0625 and is brought back to 1, so a click
    // outside the frame lands on its edge.
    const double u = std::clamp((q.x() - r.left()) / r.width(), 0.0, 1.0);
    const double v = std::clamp((q.y() - r.top()) / r.height(), 0.0, 1.0);
    Designation& d = designation_;
    d.clics.append({u, v, inclure});
    // With an encoding and no running task the click is decoded at once; during a task it asks for
    // one more decode afterwards. Without an encoding it starts one, unless an encode is already
    // running, whose end will take the click from the list.
    if (d.encodage) {
        if (!d.occupee)
            lancerDecodageSeg();
        else
            d.decodageEnAttente = true;
    } else if (!d.occupee) {
        lancerEncodageSeg();
    }
}

void OutilSelectionsIA::lancerDecodageSeg() {
    Designation& d = designation_;
    // A running face task restarts the selection when it ends.
    if (d.occupee || !d.encodage || !d.segmenteur || d.clics.isEmpty() || d.generation != session().photoGen() ||
        masquesIA_->calculVisageEnCours)
        return;
    d.occupee = true;
    d.decodageEnAttente = false;
    rendus()->messageRendu() = texteDecodage();
    emit repeindre();
    std::vector<ai::PointDeSelection> points;
    // Fractions become pixels of the size the encoding reports: for 1024 x 768, a click at (0.5,
    // 0.25) becomes (512, 192).
    const double w = d.encodage->largeurOrigine(), h = d.encodage->hauteurOrigine();
    for (const ai::DesignationClics::Clic& c : std::as_const(d.clics))
        points.push_back({float(c.x * w), float(c.y * h), c.inclus, 0});
    // The task holds its own references to the model and the encoding, so both stay valid until it
    // ends even if the designation state lets them go. It goes through the same runner as the
    // encode, and the busy flag keeps one from superseding the other.
    veilles().tache.lancer(
        [segmenteur = d.segmenteur, encodage = d.encodage, points = std::move(points)](const CancelToken&) {
            SegDecodeResult res;
            ai::MasqueSelection selection;
            std::string message;
            if (!segmenteur->segmenter(*encodage, points, &selection, &message)) {
                res.error = QString::fromStdString(message);
                return res;
            }
            res.score = selection.score;
            const ai::PlanF32& m = selection.masque;
            // A plane of another shape leaves the mask empty, which onSegDecodeReady reports as no
            // usable outline.
            if (m.channels == 1 && m.width > 0 && m.height > 0 &&
                m.data.size() == std::size_t(m.width) * std::size_t(m.height))
                res.mask = engine::ops::rasterMaskFit(m.data.data(), m.width, m.height, 0.001, 1024);
            return res;
        },
        [this](SegDecodeResult r) {
            veilles().decodage = std::move(r);
            onSegDecodeReady();
        });
}

void OutilSelectionsIA::onSegDecodeReady() {
    Designation& d = designation_;
    d.occupee = false;
    if (!veilles().decodage) return;
    const SegDecodeResult res = std::move(*veilles().decodage);
    veilles().decodage.reset();
    // A result for a photo no longer shown is dropped without touching the message or the masks.
    if (!session().photo() || d.generation != session().photoGen()) return;
    if (rendus()->messageRendu() == texteDecodage()) rendus()->messageRendu().clear();
    if (!res.error.isEmpty()) {
        rendus()->messageRendu() = res.error;
        emit repeindre();
        return;
    }
    // Returning here leaves the mask from the earlier clicks as it was.
    if (res.mask.width < 1 || res.mask.height < 1 || res.mask.weights.empty()) {
        rendus()->messageRendu() =
            tr("Sélection automatique%1: le modèle n'a pas rendu de contour exploitable ici").arg(theme::kNbsp);
        emit repeindre();
        return;
    }
    if (liens_.poserMasqueSelection) d.masque = liens_.poserMasqueSelection(d.masque, res.mask);
    emit repeindre();
    // Clicks made during this decode were not among its points. However many there were, a single
    // further decode covers them, and lancerDecodageSeg clears the request.
    if (d.decodageEnAttente) lancerDecodageSeg();
}

// ---- Waiting row of the masks page

void OutilSelectionsIA::montrerMasqueEnCours(bool montrer) {
    if (liens_.terminerConstruction) liens_.terminerConstruction();
    auto* ligne = trouver<QWidget*>(QStringLiteral("maskEnCours"));
    auto* libelle = trouver<QLabel*>(QStringLiteral("maskEnCoursNom"));
    if (ligne == nullptr || libelle == nullptr) return;
    EtatMasquesIA& e = *masquesIA_;
    if (montrer) {
        // The order decides when several flags are set: the background comes before a person, a
        // person before an object, and the subject is the default.
        const QString genre = e.detourageInverse    ? tr("Arrière-plan")
                              : e.detouragePersonne ? tr("Personne")
                              : e.detourageObjet    ? tr("Objet")
                                                    : tr("Sujet");
        // The number is the one the new mask would take at the end of the list: with two masks
        // present the row reads 3.
        libelle->setText(tr("Masque %1 · %2").arg(int(session().params().masks.size()) + 1).arg(genre));
    }
    // The row no longer belongs to the automatic selection, so a later montrerAttenteSeg(false)
    // will not hide it.
    e.attenteSeg = false;
    if (auto* annuler = trouver<QPushButton*>(QStringLiteral("maskEnCoursAnnuler"))) annuler->setEnabled(montrer);
    ligne->setVisible(montrer);
}

void OutilSelectionsIA::montrerAttenteSeg(bool montrer) {
    if (liens_.terminerConstruction) liens_.terminerConstruction();
    auto* ligne = trouver<QWidget*>(QStringLiteral("maskEnCours"));
    auto* libelle = trouver<QLabel*>(QStringLiteral("maskEnCoursNom"));
    if (ligne == nullptr || libelle == nullptr) return;
    EtatMasquesIA& e = *masquesIA_;
    auto* annuler = trouver<QPushButton*>(QStringLiteral("maskEnCoursAnnuler"));
    if (montrer) {
        // A running cut-out is using the same row, so its text stays.
        if (e.detourageEnCours) return;
        e.attenteSeg = true;
        const QString etape = ai::modelesPrepares()
                                  ? QCoreApplication::translate("DevelopView", "Chargement du modèle…")
                                  : QCoreApplication::translate("DevelopView",
                                                                "Préparation du modèle (première utilisation)…");
        libelle->setText(tr("Sélection automatique · %1").arg(etape));
        if (annuler != nullptr) annuler->setEnabled(true);
        ligne->show();
        return;
    }
    // Each encode's end comes through here, even one that finished before the wait was shown. The
    // row is hidden only if it shows this wait and no cut-out is running.
    if (e.attenteSeg && !e.detourageEnCours) {
        if (annuler != nullptr) annuler->setEnabled(false);
        ligne->hide();
    }
    e.attenteSeg = false;
}

}  // namespace vantorel
