// The generative fill's runs: the launch from the displayed image and the
// painted zone, the background run through the fill engine, the result laid
// on the live settings or stored on the photo the run was made for,
// cancellation with a queued relaunch, and removal of the last fill.

#include "ui/develop/tools/remplissage_generatif/remplissage_generatif.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/ecrivain_catalogue.h"

namespace vantorel {

namespace remplissage {

// Turns the strokes into a one-channel mask of the given size, zero where nothing is painted. Each
// point stamps a disc with a one-pixel soft rim; points are not joined by segments. Coordinates
// are fractions of width and height, the radius a fraction of the width: 0.02 on 1000 pixels gives
// t = 20, so a pixel centre at distance 19.5 gets 1, at 20 gets 0.5 and at 20.5 gets 0.
ai::PlanF32 rasteriserZone(const QList<TraitGenFill>& traits, int largeur, int hauteur) {
    ai::PlanF32 m{largeur, hauteur, 1, std::vector<float>(size_t(std::max(largeur, 0)) * size_t(std::max(hauteur, 0)))};
    for (const TraitGenFill& trait : traits) {
        const double t = trait.rayon * largeur;
        // Written as a negated test so that a NaN radius is skipped along with zero and negative
        // ones.
        if (!(t > 0)) continue;
        for (const QPointF& q : trait.points) {
            const double cx = q.x() * largeur, cy = q.y() * hauteur;
            // The box is clipped to the image, so a point near or outside the border cannot write
            // out of bounds; an empty range simply skips the loops.
            const int j0 = std::max(0, int(std::floor(cy - t - 1))), j1 = std::min(hauteur - 1, int(std::ceil(cy + t + 1)));
            const int k0 = std::max(0, int(std::floor(cx - t - 1))), k1 = std::min(largeur - 1, int(std::ceil(cx + t + 1)));
            // Inside radius t - 0.5 the value is 1: that span of each row is
            // filled at once, and only the rim around it is computed.
            const double interieur = t - 0.5;
            for (int j = j0; j <= j1; ++j) {
                float* ligne = m.data.data() + size_t(j) * size_t(largeur);
                const double dy = j + 0.5 - cy;
                // Beyond radius t + 0.5 the value is 0: the row's rim stops there.
                const double exterieur = t + 0.5;
                if (std::abs(dy) >= exterieur) continue;
                const double demiExt = std::sqrt(exterieur * exterieur - dy * dy);
                // The outer span is rounded outwards and the full span inwards, so rounding never
                // marks a rim pixel as full. With cx = 10, t = 3 and dy = 0, lo..hi is 6..13 and
                // a..b is 7..12: pixel 7 has its centre at 7.5, exactly 2.5 from cx.
                const int lo = std::max(k0, int(std::floor(cx - demiExt - 0.5)));
                const int hi = std::min(k1, int(std::ceil(cx + demiExt - 0.5)));
                int a = hi + 1, b = hi;  // the full span [a, b], empty by default
                if (interieur > 0 && std::abs(dy) < interieur) {
                    const double demi = std::sqrt(interieur * interieur - dy * dy);
                    a = std::max(lo, int(std::ceil(cx - demi - 0.5)));
                    b = std::min(hi, int(std::floor(cx + demi - 0.5)));
                }
                const auto bord = [&](int k) {
                    const double dx = k + 0.5 - cx;
                    const float v = float(std::clamp(t + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0));
                    // Keeps the larger value, so overlapping discs neither add up nor let a soft
                    // rim lower a pixel that is already full.
                    if (v > ligne[k]) ligne[k] = v;
                };
                // Near the top and bottom of the disc no pixel is full, and the whole span is
                // computed one pixel at a time.
                if (a > b) {
                    for (int k = lo; k <= hi; ++k) bord(k);
                    continue;
                }
                for (int k = lo; k < a; ++k) bord(k);
                std::fill(ligne + a, ligne + b + 1, 1.0f);
                for (int k = b + 1; k <= hi; ++k) bord(k);
            }
        }
    }
    return m;
}

// Cuts the square window out of the engine's output and stores it as 8-bit pixels with its mask
// and its place in the image. The mask is read with the output's indices, so both planes must have
// the same size, and the window's side must be at least 1; remplir checks the output and the side
// before calling.
engine::DevelopParams::GenFill decouperPatch(const ai::PlanF32& sortie, const ai::PlanF32& masque,
                                              const ai::FenetreGeneratif& fenetre) {
    engine::DevelopParams::GenFill f;
    // The patch is never larger than 512 a side; a smaller window keeps its own size, so it is not
    // enlarged.
    const int b = std::min(fenetre.cote, 512);
    const int w = sortie.width, h = sortie.height;
    f.side = uint32_t(b);
    f.px.resize(size_t(b) * size_t(b) * 3);
    std::vector<float> poids(size_t(b) * size_t(b));
    std::vector<int> colonnes(static_cast<size_t>(b));
    // Takes the nearest source pixel at the centre of each cell. A 1024 window reduced to 512
    // reads x+1, x+3, x+5 and so on; a 300 window reads x, x+1, x+2. Clamping repeats the edge
    // pixels if the window passes the border. The columns are the same for every row, so they are
    // worked out once.
    for (int j = 0; j < b; ++j)
        colonnes[size_t(j)] = std::clamp(int(fenetre.x + (j + 0.5) / b * fenetre.cote), 0, w - 1);
    for (int i = 0; i < b; ++i) {
        const int y = std::clamp(int(fenetre.y + (i + 0.5) / b * fenetre.cote), 0, h - 1);
        for (int j = 0; j < b; ++j) {
            const size_t s = size_t(y) * size_t(w) + size_t(colonnes[size_t(j)]);
            uint8_t* d = f.px.data() + (size_t(i) * size_t(b) + size_t(j)) * 3;
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(int(std::clamp(sortie.data[s * 3 + size_t(c)], 0.0f, 1.0f) * 255.0f + 0.5f));
            poids[size_t(i) * size_t(b) + size_t(j)] = std::clamp(masque.data[s], 0.0f, 1.0f);
        }
    }
    f.mask = engine::ops::rasterMaskPourDelimitation(poids.data(), b, b, b, 1.5);
    // The place is stored as fractions, so it does not depend on the size of the preview the run
    // used. The side is divided by the width alone: a 512 window on a 2048 by 1024 image has ws =
    // 0.25 although it covers half the height.
    f.wx = double(fenetre.x) / w;
    f.wy = double(fenetre.y) / h;
    f.ws = double(fenetre.cote) / w;
    f.model = "moebius";
    return f;
}

}  // namespace remplissage

namespace {

struct RemplissageInstalle {
    MoteurModelesGenFill moteur;
    PreparateurGenFill preparateur;
};

// A function-local static, built on first use, so installation does not depend on the order in
// which globals are initialised.
RemplissageInstalle& remplissageInstalle() {
    static RemplissageInstalle r;
    return r;
}

}  // namespace

// Replaces both functions for the whole program. A run already launched keeps the engine it
// copied; later launches and preparations pick up the new ones.
void installerRemplissageGeneratif(MoteurModelesGenFill moteur, PreparateurGenFill preparateur) {
    remplissageInstalle() = {std::move(moteur), std::move(preparateur)};
}

PreparateurGenFill preparateurGenFillInstalle() { return remplissageInstalle().preparateur; }

// Must run before any launch or preparation, which use these objects without testing them.
void OutilRemplissageGeneratif::initialiserCalcul() {
    e_.tache = std::make_unique<taches::DerniereTache>(this);
    e_.tachePreparation = std::make_unique<taches::DerniereTache>(this);
    e_.tic = new QTimer(this);
    e_.tic->setInterval(200);
    // The background run only advances a counter and signals nothing, so the panel polls it at
    // this interval while a run is shown.
    connect(e_.tic, &QTimer::timeout, this, &OutilRemplissageGeneratif::majEtat);
}

bool OutilRemplissageGeneratif::calculEnCours() const { return e_.calculLance; }
bool OutilRemplissageGeneratif::preparationEnCours() const { return e_.preparationLancee; }

// A message set while the tool is inactive is marked unseen, so that the next entrer shows it
// instead of clearing it.
void OutilRemplissageGeneratif::poserMessage(const QString& texte) {
    e_.message = texte;
    e_.messageNonVu = !actif();
    direDansLaBarre(texte);
}

void OutilRemplissageGeneratif::direDansLaBarre(const QString& texte) {
    // Avoids sending the same text twice in a row. lancer empties dernierDit, so a new run that
    // ends with the same words is still announced.
    if (texte == e_.dernierDit) return;
    e_.dernierDit = texte;
    emit messageBarre(texte);
}

void OutilRemplissageGeneratif::entrer() {
    if (liens_.quitterPages) liens_.quitterPages();
    // Without a photo the tool stays inactive, although the other pages have already been left.
    if (!session().photo()) return;
    poserActif(true);
    if (liens_.quitterAutresOutils) liens_.quitterAutresOutils();
    // Clears an old message unless it arrived while the tool was closed; that one survives this
    // entry and is cleared at the next.
    if (!e_.messageNonVu) e_.message.clear();
    e_.messageNonVu = false;
    oublierEtatPoids();
    if (liens_.choisirPage) liens_.choisirPage(QStringLiteral("genfill"));
    preparerModele();
    majEtat();
    if (liens_.annoncerCurseur) liens_.annoncerCurseur();
    emit renduDemande();
    emit repeindre();
}

void OutilRemplissageGeneratif::sortir() {
    if (!actif()) return;
    quitterMode();
    if (liens_.annoncerCurseur) liens_.annoncerCurseur();
    majEtat();
}

void OutilRemplissageGeneratif::basculer() {
    if (!actif()) {
        entrer();
        return;
    }
    sortir();
    if (liens_.choisirPage) liens_.choisirPage(QStringLiteral("edit"));
}

namespace {

// Expects an RGB888 image and gives interleaved floats from 0 to 1.
ai::PlanF32 planDeLImage(const QImage& rgb) {
    const int w = rgb.width(), h = rgb.height();
    ai::PlanF32 image{w, h, 3, std::vector<float>(size_t(w) * size_t(h) * 3)};
    for (int y = 0; y < h; ++y) {
        // Qt pads each row to a multiple of four bytes (5 pixels take 15 bytes in a row of 16), so
        // the source is fetched row by row rather than read as one block.
        const uchar* ligne = rgb.constScanLine(y);
        float* d = image.data.data() + size_t(y) * size_t(w) * 3;
        for (int k = 0; k < w * 3; ++k) d[k] = ligne[k] / 255.0f;
    }
    return image;
}

// The run in the background: the engine (the seam, else the installed
// models), then the patch cut from its output.
GenFillResultat remplir(const ai::PlanF32& image, const ai::PlanF32& masque, const ai::FenetreGeneratif& fenetre,
                        const std::shared_ptr<CancelToken>& annulation, const std::shared_ptr<std::atomic<int>>& avancement,
                        const MoteurGenFill& moteur, const MoteurModelesGenFill& modeles) {
    QElapsedTimer chrono;
    chrono.start();
    // Taken from the clock, so successive runs start from different seeds; the directly supplied
    // engine does not receive it.
    const auto graine = uint32_t(QDateTime::currentMSecsSinceEpoch() & 0xffffffffu);
    ai::PlanF32 sortie;
    std::string erreur;
    ai::RelevePhasesGeneratif releve;
    bool ok = false;
    if (moteur)
        ok = moteur(image, masque, &sortie, &erreur, annulation.get(), avancement.get());
    else if (modeles)
        ok = modeles(image, masque, &sortie, &erreur, annulation.get(), avancement.get(), graine, &releve);
    else
        erreur = ai::messageModeleAbsent();
    GenFillResultat r;
    if (!ok) {
        // The token tells a stop that was asked for from a real failure, since the engine returns
        // false for both.
        r.annule = annulation->cancelled();
        r.erreur = QString::fromStdString(erreur);
        r.pas = avancement->load();
        return r;
    }
    ai::FenetreGeneratif f = fenetre;
    // If the engine reports the window it really used, that one replaces the window computed
    // before the launch, so the patch is cut where the pixels were generated.
    if (releve.fenetreCote > 0) f = {releve.fenetreX, releve.fenetreY, releve.fenetreCote};
    // decouperPatch indexes the output without bounds checks, so a wrong size, channel count or
    // data length is turned into an error here.
    if (f.cote < 1 || sortie.width != image.width || sortie.height != image.height || sortie.channels != 3 ||
        sortie.data.size() != image.data.size()) {
        r.erreur = f.cote < 1 ? QStringLiteral("Fenêtre de remplissage vide.")
                              : QStringLiteral("le moteur a rendu une image d'une autre taille");
        return r;
    }
    r.remplissage = remplissage::decouperPatch(sortie, masque, f);
    r.pas = moteur ? avancement->load() : releve.pasExecutes;
    r.duree = double(chrono.elapsed()) / 1000.0;
    r.ok = true;
    return r;
}

}  // namespace

// Checks everything that can be refused on the spot, copies the image and the zone, then starts
// the background run or queues it. A refusal leaves its reason in the help line and starts
// nothing. surCalculFini calls it again for a queued run, so every check is repeated against the
// state at that moment.
void OutilRemplissageGeneratif::lancer() {
    if (!session().photo() || !actif() || calculVisible()) return;
    const auto refus = [&](const QString& texte) {
        e_.message = texte;
        e_.messageNonVu = !actif();
        majEtat();
    };
    if (!masquePeint()) return refus(tr("Peignez d'abord la zone à effacer."));
    // The run works on the displayed rendering, not the source file, so the mask below is drawn at
    // that size too.
    const QImage apercu = rendus() != nullptr ? rendus()->image() : QImage();
    if (apercu.isNull()) return refus(tr("L'aperçu n'est pas prêt."));
    if (!moteur_) {
        // The files may have been removed since the last look, so the kept answer is dropped
        // before asking again.
        oublierEtatPoids();
        if (!poidsPresents()) return refus(tr("Le modèle de retouche générative n'est pas installé."));
    }
    const QImage rgb = apercu.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    if (w < 8 || h < 8) return refus(tr("L'aperçu est trop petit."));
    ai::PlanF32 image = planDeLImage(rgb);
    ai::PlanF32 masque = remplissage::rasteriserZone(traits(), w, h);
    ai::ParametresGeneratif parametres;
    ai::parametresGeneratifDuCatalogue(&parametres);
    ai::FenetreGeneratif fenetre;
    std::string erreur;
    // Done before the launch so that an unusable zone is reported at once, with no background work
    // started.
    if (!ai::fenetreDuMasque(masque, parametres, &fenetre, &erreur))
        return refus(tr("Zone impossible à remplir\u00a0: %1").arg(QString::fromStdString(erreur)));
    e_.pasTotal = int(ai::pasDeTempsGeneratif(parametres.pas, parametres.force, nullptr).size());
    // A new counter for each launch: a cancelled run that is still finishing advances its own old
    // one and cannot move the new progress display.
    e_.avancement = std::make_shared<std::atomic<int>>(0);
    // Reached when a cancelled run has not returned yet. The new run is only noted and shown as
    // under way; its image and mask are dropped here and built again when surCalculFini launches
    // it.
    if (e_.calculLance) {
        e_.relanceEnAttente = true;
        e_.message.clear();
        e_.chrono.restart();
        e_.tic->start();
        majEtat();
        emit repeindre();
        return;
    }
    e_.annulation = std::make_shared<CancelToken>();
    e_.annulationDemandee = false;
    // Remembers which photo, catalogue and writer the run belongs to, because the user may open
    // another photo before it ends.
    e_.photoId = session().photo()->id;
    e_.photoChemin = session().photo()->file_path.str();
    e_.photoNom = QString::fromStdString(session().photo()->file_name.str());
    e_.catalogue = session().catalog();
    e_.ecrivain = session().ecrivain();
    e_.messageNonVu = false;
    e_.dernierDit.clear();
    e_.chrono.restart();
    e_.message.clear();
    e_.tic->start();
    e_.calculLance = true;
    // The planes are moved in and the engine, token and counter are copied, so the background
    // function never reads members that may change meanwhile.
    e_.tache->lancer([image = std::move(image), masque = std::move(masque), fenetre, annulation = e_.annulation,
                      avancement = e_.avancement, moteur = moteur_,
                      modeles = remplissageInstalle().moteur](const CancelToken&) {
        return remplir(image, masque, fenetre, annulation, avancement, moteur, modeles);
    },
                     [this](const GenFillResultat& r) { surCalculFini(r); });
    majEtat();
    emit repeindre();
}

// Tells whether the photo on screen is the one the run was made for. An id has meaning only within
// its catalogue, so the catalogue is compared as well, and the path catches a record that now
// points to another file. Without a catalogue the answer is no.
bool OutilRemplissageGeneratif::photoAffichee() const {
    const DevelopSession& s = session();
    return s.photo() && s.catalog() && s.catalog() == e_.catalogue && s.photo()->id == e_.photoId &&
           s.photo()->file_path.str() == e_.photoChemin;
}

void OutilRemplissageGeneratif::effacerStatut() {
    // Clears the render message only if it starts with this tool's own wording, leaving other
    // messages in place.
    if (rendus() != nullptr && rendus()->messageRendu().startsWith(tr("Retouche générative")))
        rendus()->messageRendu().clear();
}

// Receives the end of every run. A run the user cancelled is dropped even if it succeeded.
// Otherwise the fill goes into the live settings when its photo is still displayed, or into the
// catalogue through rangerSurAutrePhoto when it is not.
void OutilRemplissageGeneratif::surCalculFini(const GenFillResultat& r) {
    // Lowered first, because the relaunch below would otherwise see a run in progress and queue
    // itself again.
    e_.calculLance = false;
    if (e_.annulationDemandee) {
        const bool relance = e_.relanceEnAttente;
        e_.annulationDemandee = false;
        // Both flags are cleared before lancer is called, so the new run starts with no pending
        // cancellation or relaunch.
        e_.relanceEnAttente = false;
        if (relance) lancer();
        // True when nothing was queued or the relaunch was refused; a started relaunch needs the
        // timer to keep going.
        if (!e_.calculLance) {
            e_.tic->stop();
            effacerStatut();
        }
        majEtat();
        emit repeindre();
        return;
    }
    e_.tic->stop();
    effacerStatut();
    const bool meme = photoAffichee();
    const QString nbsp = theme::kNbsp;
    QString texte;
    if (!r.ok && !r.annule) {
        texte = meme ? tr("Retouche générative impossible%1: %2").arg(nbsp, r.erreur)
                     : tr("Retouche générative impossible sur «\u00a0%1\u00a0»%2: %3").arg(e_.photoNom, nbsp, r.erreur);
    } else if (!r.ok) {
        texte = meme ? tr("Remplissage annulé, la zone est conservée%1: relancez ou effacez-la.").arg(nbsp)
                     : tr("Remplissage de «\u00a0%1\u00a0» annulé.").arg(e_.photoNom);
    } else if (!engine::ops::genFillUtilisable(r.remplissage)) {
        // Checked before either destination, so an unusable patch reaches neither the live
        // settings nor the catalogue.
        texte = tr("Le remplissage rendu est inutilisable%1; rien n'a été enregistré.").arg(nbsp);
    } else if (meme) {
        // The fill is added before liens_.valider is called, so the settings being validated
        // already contain it; the painted zone is emptied because it has been used.
        session().params().genFills.push_back(r.remplissage);
        viderTraits();
        if (liens_.valider) liens_.valider(QCoreApplication::translate("vantorel::DevelopView", "Remplissage génératif"));
        texte = tr("Remplissage effectué en %1 s (%2 pas).").arg(QString::number(r.duree, 'f', 1)).arg(r.pas);
        emit renduDemande();
    } else {
        // Stored behind the writes of the run's catalogue; said once stored.
        rangerSurAutrePhoto(r.remplissage, r.duree);
        majEtat();
        emit repeindre();
        return;
    }
    poserMessage(texte);
    majEtat();
    emit repeindre();
}

// Adds the fill to the stored settings of a photo that is no longer on screen. The work goes
// through the catalogue writer; an empty string from the job means success, any other text is the
// reason shown to the user.
void OutilRemplissageGeneratif::rangerSurAutrePhoto(const engine::DevelopParams::GenFill& fill, double duree) {
    // Copied now, since a new run may replace the name in e_ before the writer answers.
    const QString nom = e_.photoNom;
    const auto dire = [this, nom](const QString& raison) {
        poserMessage(tr("Le remplissage de «\u00a0%1\u00a0» n'a pas pu être posé%2: %3").arg(nom, theme::kNbsp, raison));
        majEtat();
        emit repeindre();
    };
    // The catalogue the run began in, kept alive by the run: the fill goes there.
    const std::shared_ptr<Catalog> c = e_.catalogue;
    if (!c || !e_.ecrivain) return dire(tr("le catalogue a changé"));
    struct Textes {
        QString deplacee, illisibles, refus, libelle;
    };
    // The texts are translated here and copied into the job, which therefore needs no access to
    // this object.
    const Textes t{tr("la photo n'est plus au même endroit dans le catalogue"), tr("ses réglages sont illisibles (%1)"),
                   tr("échec d'enregistrement (catalogue en lecture seule\u00a0?)"), QCoreApplication::translate("vantorel::DevelopView", "Remplissage génératif")};
    const qint64 id = e_.photoId;
    e_.ecrivain->ecrire(
        [c, id, chemin = e_.photoChemin, fill, t]() -> std::string {
            // Stored only over the text read; read again when another writer came between.
            for (int essai = 0; essai < 3 && !c->refuseIfReadOnly(); ++essai) {
                const std::optional<PhotoRecord> record = c->photoById(id);
                // A record that has gone, or whose path has changed, is refused rather than given
                // a fill made for another picture.
                if (!record || record->file_path.str() != chemin) return t.deplacee.toStdString();
                engine::DevelopParams p;
                const std::string stocke = record->develop_params.str();
                // Empty text and an empty object both stand for default settings, so p is left as
                // constructed. Anything else must parse, otherwise the job stops without
                // overwriting it.
                if (!stocke.empty() && stocke != "{}") {
                    std::string message;
                    if (!engine::fromCatalogJson(stocke, &p, &message))
                        return t.illisibles.arg(QString::fromStdString(message)).toStdString();
                }
                p.genFills.push_back(fill);
                // The text read is passed along as the expected one. If another save came first,
                // the write fails, the next pass reads the newer settings and adds the fill to
                // those; after three failed passes the refusal text is returned.
                if (c->setDevelopParamsWithHistory(id, engine::toJson(p), t.libelle.toStdString(), stocke))
                    return std::string();
            }
            return t.refus.toStdString();
        },
        this,
        [this, dire, id, nom, duree](const QString& refus) {
            if (!refus.isEmpty()) return dire(refus);
            poserMessage(tr("Remplissage génératif posé sur «\u00a0%1\u00a0» en %2 s.").arg(nom, QString::number(duree, 'f', 1)));
            majEtat();
            emit repeindre();
            emit appliqueSurPhoto(id);
        });
}

// Handles two situations. With a relaunch queued, only that relaunch is withdrawn, since the run
// before it has already been told to stop. Otherwise the current run's token is cancelled;
// calculLance stays true until the run returns, and a second request meanwhile does nothing.
void OutilRemplissageGeneratif::annuler() {
    if (e_.relanceEnAttente) {
        e_.relanceEnAttente = false;
    } else {
        if (!e_.calculLance || e_.annulationDemandee) return;
        e_.annulation->cancel();
        e_.annulationDemandee = true;
    }
    e_.tic->stop();
    effacerStatut();
    poserMessage(photoAffichee()
                     ? tr("Remplissage annulé, la zone est conservée%1: relancez ou effacez-la.").arg(theme::kNbsp)
                     : tr("Remplissage de «\u00a0%1\u00a0» annulé.").arg(e_.photoNom));
    majEtat();
    emit repeindre();
}

// Removes the most recent fill first; earlier ones stay and can be removed by further calls.
void OutilRemplissageGeneratif::retirerDernier() {
    if (session().params().genFills.empty()) return;
    session().params().genFills.pop_back();
    if (liens_.valider) liens_.valider(tr("Remplissage génératif retiré"));
    e_.message.clear();
    majEtat();
    emit renduDemande();
    emit repeindre();
}

QString OutilRemplissageGeneratif::mentionEtiquette() const {
    const size_t n = session().params().genFills.size();
    // The empty string is what makes majBandeau hide the label.
    if (n == 0) return QString();
    if (n == 1) return tr("Contenu généré\u00a0: 1 remplissage");
    return tr("Contenu généré\u00a0: %1 remplissages").arg(n);
}

void OutilRemplissageGeneratif::majBandeau() {
    if (e_.mention == nullptr) return;
    const QString t = mentionEtiquette();
    e_.mention->setText(t);
    e_.mention->setVisible(!t.isEmpty());
}

}  // namespace vantorel
