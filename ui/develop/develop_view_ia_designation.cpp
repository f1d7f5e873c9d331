// Click selection of objects: the photo is encoded once by the point
// segmenter, each click decodes every click so far into the raster of one
// mask. The picture is the photo developed without its geometry (the mask
// frame), so clicks and weights stay on the content whatever the crop or
// the orientation.

#include "ui/develop/develop_view.h"

#include <QAbstractButton>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur.h"
#include "ai/vue/reglages_analyse.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/develop_view_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/outil_selections_ia.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Click selection runs in two background steps, an encoding kept for the photo and a decoding
// repeated as clicks arrive, and both end on the interface thread in a handler that updates the
// shared Designation. The tasks work on captured values and do not touch the Designation itself.
// Its occupee flag allows one task at a time, and its generation, compared with the session's,
// discards results for a photo no longer open. Clicks are stored first and decoded when possible,
// so those made during a task are not lost. The first usable result adds a raster mask, and later
// ones replace its content.
constexpr int kCoteEncodage = 1024;

QString texteAnalyse() { return DevelopView::tr("Analyse de la photo pour la sélection automatique…"); }
QString texteDecodage() { return DevelopView::tr("Détourage…"); }

}  // namespace

// Renders a reduced copy of the photo with the analysis settings and packs it as RGB floats from 0
// to 1, the long side being at most cote. With agrandir, a smaller picture is also enlarged to
// that size: for 1024, 800 by 600 becomes 1024 by 768. A failed or inconsistent render gives an
// empty plan, which callers must test.
ai::PlanF32 planAnalyseMasques(const ImageBuffer& base, const engine::DevelopParams& reglages, float iso, int cote,
                               bool agrandir) {
    // Rendering at up to twice the wanted size leaves the final reduction to the smooth scaling
    // below.
    const ImageBuffer reduite = engine::makeDragPreviewBase(base, 2 * cote);
    const auto rendu = engine::render(reduite, ai::vue::reglagesPourAnalyse(reglages), nullptr, iso,
                                      engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    ai::PlanF32 plan;
    if (!rendu.error.empty() || rendu.width <= 0 || rendu.height <= 0 ||
        rendu.rgb.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3)
        return plan;
    // This image only wraps the render's buffer, so rendu must outlive it. The row length is given
    // because the rows are packed, while QImage would otherwise expect each to be aligned on 4
    // bytes.
    const QImage source(rendu.rgb.data(), rendu.width, rendu.height, rendu.width * 3, QImage::Format_RGB888);
    const bool ajuster = agrandir || std::max(rendu.width, rendu.height) > cote;
    const QImage image =
        (ajuster ? source.scaled(cote, cote, Qt::KeepAspectRatio, Qt::SmoothTransformation) : source)
            .convertToFormat(QImage::Format_RGB888);
    plan.width = image.width();
    plan.height = image.height();
    plan.channels = 3;
    plan.data.resize(std::size_t(plan.width) * std::size_t(plan.height) * 3);
    for (int y = 0; y < plan.height; ++y) {
        // Read row by row, since QImage may pad its rows while the plan's rows follow each other
        // without a gap.
        const uchar* ligne = image.constScanLine(y);
        float* sortie = plan.data.data() + std::size_t(y) * std::size_t(plan.width) * 3;
        for (int i = 0; i < plan.width * 3; ++i) sortie[i] = float(ligne[i]) / 255.0f;
    }
    return plan;
}

void DevelopView::desarmerSegDesignation() {
    if (auto* b = findChild<QAbstractButton*>(QStringLiteral("maskSegBtn")); b != nullptr && b->isChecked())
        b->setChecked(false);
    selectionsIA_->desarmerDesignation();
}

// Switches click selection on or off. Turning it on first leaves the other canvas tools, so that a
// click has a single meaning. An encoding already made is reused; otherwise it starts now, before
// the first click.
void DevelopView::toggleSegDesignation() {
    terminerConstruction();
    auto* bouton = findChild<QAbstractButton*>(QStringLiteral("maskSegBtn"));
    if (selectionsIA_->designationArmee()) {
        desarmerSegDesignation();
        announceCursorTool();
        update();
        return;
    }
    if (!session_.photo()) {
        // The click has already checked the button, so it is released to match a tool that was not
        // armed.
        if (bouton != nullptr) bouton->setChecked(false);
        rendus_->messageRendu() = tr("Sélection automatique%1: ouvrez d'abord une photo").arg(theme::kNbsp);
        update();
        return;
    }
    quitterModeMain();
    desarmerToutesPipettes();
    leaveCropMode(true);
    if (correcteur_->actif()) leaveHealMode();
    annulerTirageDegrade(false);
    annulerPointageMasque();
    selectionsIA_->armerDesignation();
    if (bouton != nullptr && !bouton->isChecked()) bouton->setChecked(true);
    setCursor(Qt::CrossCursor);
    OutilSelectionsIA::Designation& d = selectionsIA_->designation();
    d.clics.clear();
    // No mask belongs to this selection yet, so the first result will add one instead of changing
    // the mask of the previous selection.
    d.masque = -1;
    d.decodageEnAttente = false;
    if (!d.encodage) lancerEncodageSeg();
    announceCursorTool();
    update();
}

// Starts the slow step in the background. It returns quietly if a task is running, if the photo is
// already encoded or during a face task, so callers may call it without checking.
void DevelopView::lancerEncodageSeg() {
    OutilSelectionsIA::Designation& d = selectionsIA_->designation();
    if (d.occupee || d.encodage || masqueVisageEnCours()) return;
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    if (rendus_->image().isNull() || !base || !session_.photo()) {
        rendus_->messageRendu() =
            tr("Sélection automatique%1: attendez le premier rendu de la photo").arg(theme::kNbsp);
        update();
        return;
    }
    const quint64 serie = session_.photoGen();
    d.generation = serie;
    d.occupee = true;
    rendus_->messageRendu() = texteAnalyse();
    update();
    // Each run has its own stop flag, shared with its task, so stopping an old run cannot stop a
    // newer one.
    auto arret = std::make_shared<std::atomic<bool>>(false);
    d.arret = arret;
    if (!d.segmenteur) {
        // The model may have to be loaded: say so when it takes a while.
        QTimer::singleShot(1000, this, [this, serie, arret] {
            const OutilSelectionsIA::Designation& e = selectionsIA_->designation();
            // Comparing the flag's pointer tells this run from a later one on the same photo, so
            // an old timer cannot show the waiting state for the wrong task.
            if (e.occupee && !e.encodage && e.generation == serie && session_.photoGen() == serie && e.arret == arret &&
                !arret->load())
                montrerAttenteSeg(true);
        });
    }
    if (segEncodeWatcher_ == nullptr) {
        segEncodeWatcher_ = new QFutureWatcher<SegEncodeResult>(this);
        connect(segEncodeWatcher_, &QFutureWatcher<SegEncodeResult>::finished, this, &DevelopView::onSegEncodeReady);
    }
    // The task receives copies of the settings and ISO value and a shared pointer to the base, so
    // the user can go on editing or change photo while it runs.
    segEncodeWatcher_->setFuture(QtConcurrent::run(
        [base, reglages = session_.params(), iso = session_.photo()->iso, segmenteur = d.segmenteur, arret] {
            SegEncodeResult res;
            res.segmenter = segmenteur;
            if (!res.segmenter) {
                std::string message;
                res.segmenter = ai::ReserveModeles::instance()->segmenteur(
                    ai::ModelStore(ai::ModelStore::racineParDefaut()), &message, arret.get());
                if (!res.segmenter) {
                    // A stopped load and a failed one both return no segmenter; the flag tells
                    // them apart, so that a stop is not shown as an error.
                    if (arret->load())
                        res.abandoned = true;
                    else
                        res.error = QString::fromStdString(message);
                    return res;
                }
            }
            // The stop may have come while the model was loading. This is the last check: the
            // analysis render and the encoding then run to their end.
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
        }));
}

void DevelopView::onSegEncodeReady() {
    OutilSelectionsIA::Designation& d = selectionsIA_->designation();
    // Cleared first, because the launch functions called below refuse to start while it is set.
    d.occupee = false;
    montrerAttenteSeg(false);
    const QFuture<SegEncodeResult> f = segEncodeWatcher_->future();
    if (f.resultCount() < 1) return;
    const SegEncodeResult res = f.result();
    // The loaded model is kept even if the encoding failed or the photo has changed, so the next
    // run does not load it again.
    if (res.segmenter && !d.segmenteur) d.segmenteur = res.segmenter;
    const bool courante = session_.photo() && d.generation == session_.photoGen();
    if (res.abandoned) {
        // The run was stopped but the tool is still armed on the same photo, so the encoding
        // starts again and the waiting clicks are kept. Otherwise they have no use and are
        // dropped.
        if (selectionsIA_->designationArmee() && courante)
            lancerEncodageSeg();
        else
            d.clics.clear();
        update();
        return;
    }
    if (!courante) return;
    // Only this step's own message is cleared; another one shown in the meantime stays.
    if (rendus_->messageRendu() == texteAnalyse()) rendus_->messageRendu().clear();
    if (!res.error.isEmpty()) {
        rendus_->messageRendu() = res.error;
        desarmerSegDesignation();
    } else {
        d.encodage = res.encoding;
        // Clicks made during the encoding are decoded together now.
        if (selectionsIA_->designationArmee() && !d.clics.isEmpty()) lancerDecodageSeg();
    }
    update();
}

// Stores a click as fractions of the picture in the mask frame, with inclure telling whether the
// point belongs to the object or must be left out. A click beside the picture is brought to its
// nearest edge.
void DevelopView::clicDesignation(const QPointF& p, bool inclure) {
    const QPointF q = versRepereMasques(p);
    if (!session_.photo()) return;
    QRect r;
    repereMasquesVersEcran(afficheMasques(), &r);
    if (r.width() < 1 || r.height() < 1) return;
    const double u = std::clamp((q.x() - r.left()) / r.width(), 0.0, 1.0);
    const double v = std::clamp((q.y() - r.top()) / r.height(), 0.0, 1.0);
    OutilSelectionsIA::Designation& d = selectionsIA_->designation();
    d.clics.append({u, v, inclure});
    if (d.encodage) {
        // A click during a decoding only raises a flag. Three such clicks cause one further
        // decoding, which uses them all.
        if (!d.occupee)
            lancerDecodageSeg();
        else
            d.decodageEnAttente = true;
    } else if (!d.occupee) {
        // Reached when no encoding exists and none is running, for instance after a failure. If
        // one is running, its handler will pick up the click.
        lancerEncodageSeg();
    }
}

void DevelopView::lancerDecodageSeg() {
    OutilSelectionsIA::Designation& d = selectionsIA_->designation();
    // A running face task restarts the selection when it ends.
    if (d.occupee || !d.encodage || !d.segmenteur || d.clics.isEmpty() || d.generation != session_.photoGen() ||
        masqueVisageEnCours())
        return;
    d.occupee = true;
    // This run takes every click stored so far, so nothing is left waiting.
    d.decodageEnAttente = false;
    rendus_->messageRendu() = texteDecodage();
    update();
    std::vector<ai::PointDeSelection> points;
    // The clicks are fractions and the segmenter expects positions in the encoded picture: 0.25 on
    // a width of 1024 becomes 256.
    const double w = d.encodage->largeurOrigine(), h = d.encodage->hauteurOrigine();
    for (const ai::DesignationClics::Clic& c : std::as_const(d.clics))
        points.push_back({float(c.x * w), float(c.y * h), c.inclus, 0});
    if (segDecodeWatcher_ == nullptr) {
        segDecodeWatcher_ = new QFutureWatcher<SegDecodeResult>(this);
        connect(segDecodeWatcher_, &QFutureWatcher<SegDecodeResult>::finished, this, &DevelopView::onSegDecodeReady);
    }
    segDecodeWatcher_->setFuture(
        QtConcurrent::run([segmenteur = d.segmenteur, encodage = d.encodage, points = std::move(points)] {
            SegDecodeResult res;
            ai::MasqueSelection selection;
            std::string message;
            if (!segmenteur->segmenter(*encodage, points, &selection, &message)) {
                res.error = QString::fromStdString(message);
                return res;
            }
            res.score = selection.score;
            const ai::PlanF32& m = selection.masque;
            // A mask of an unexpected shape is left empty, and onSegDecodeReady then reports that
            // no usable outline was found.
            if (m.channels == 1 && m.width > 0 && m.height > 0 &&
                m.data.size() == std::size_t(m.width) * std::size_t(m.height))
                res.mask = engine::ops::rasterMaskFit(m.data.data(), m.width, m.height, 0.001, 1024);
            return res;
        }));
}

void DevelopView::onSegDecodeReady() {
    OutilSelectionsIA::Designation& d = selectionsIA_->designation();
    d.occupee = false;
    const QFuture<SegDecodeResult> f = segDecodeWatcher_->future();
    // A result for a photo that is no longer open is dropped here, before it can reach the current
    // photo's masks.
    if (f.resultCount() < 1 || !session_.photo() || d.generation != session_.photoGen()) return;
    const SegDecodeResult res = f.result();
    if (rendus_->messageRendu() == texteDecodage()) rendus_->messageRendu().clear();
    if (!res.error.isEmpty()) {
        rendus_->messageRendu() = res.error;
        update();
        return;
    }
    if (res.mask.width < 1 || res.mask.height < 1 || res.mask.weights.empty()) {
        rendus_->messageRendu() =
            tr("Sélection automatique%1: le modèle n'a pas rendu de contour exploitable ici").arg(theme::kNbsp);
        update();
        return;
    }
    auto& masks = session_.params().masks;
    // The remembered index is checked again because the list may have changed since the last
    // click. If it no longer points to a raster mask, a new mask is added.
    if (d.masque >= 0 && d.masque < int(masks.size()) && masks[size_t(d.masque)].type == LocalMask::Type::Raster) {
        masks[size_t(d.masque)].raster = res.mask;
        masques_->selectionner(d.masque);
    } else {
        LocalMask m;
        m.type = LocalMask::Type::Raster;
        m.raster = res.mask;
        masks.push_back(std::move(m));
        d.masque = int(masks.size()) - 1;
        masques_->selectionner(d.masque);
        masques_->poserModeActif(true);
        correcteur_->poserActif(false);
        deplierMasque(d.masque);
    }
    reloadMaskList();
    syncMaskControls();
    scheduleRender();
    // Each successful decoding is its own history entry, so an undo goes back one result at a
    // time.
    commitMasque(tr("Sélection automatique"));
    pulseMaskField();
    update();
    // Handles the clicks that came during this decoding; d.masque is already set, so their result
    // refines the same mask.
    if (d.decodageEnAttente) lancerDecodageSeg();
}

}  // namespace vantorel
