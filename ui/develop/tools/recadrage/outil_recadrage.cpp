// Crop mode, its draft, the ruler, the guides and the wheel's straightening.

#include "ui/develop/tools/recadrage/outil_recadrage.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/ops/geometry/geometry.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/etat_geometrie.h"

namespace vantorel {

namespace {

QString texteRecadrage(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

}  // namespace

OutilRecadrage::OutilRecadrage(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {
    relierSession();
    relierAnalyses();
}

OutilRecadrage::OutilRecadrage(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {
    relierSession();
    relierAnalyses();
}

void OutilRecadrage::relierSession() {
    // The ratio line follows the frame.
    connect(this, &OutilRecadrage::cadreLimite, this, &OutilRecadrage::majRatioActuelLabel);
    connect(this, &OutilRecadrage::cadreDeplace, this, &OutilRecadrage::majRatioActuelLabel);
    connect(&session(), &DevelopSession::reglagesRemplaces, this, [this](DevelopSession::Remplacement comment) {
        if (comment == DevelopSession::Remplacement::Historique) brouillon_ = session().params().geometry;
    });
    // An undo or redo state replaces the frame being drawn.
    connect(&session(), &DevelopSession::avantEtatAnnulation, this, [this](const engine::DevelopParams& restaure) {
        if (!actif_) return;
        const int ecart = brouillon_.quarterTurns - restaure.geometry.quarterTurns;
        if (page().rapportFige > 0.0 && std::abs(ecart) % 2 == 1) page().rapportFige = 1.0 / page().rapportFige;
        brouillon_ = restaure.geometry;
        syncCropControlsFromDraft();
    });
    connect(&session(), &DevelopSession::photoOpened, this, &OutilRecadrage::oublierGestes);
    connect(&session(), &DevelopSession::photoClosed, this, &OutilRecadrage::oublierGestes);
}

OutilRecadrage::~OutilRecadrage() = default;

void OutilRecadrage::relier(const HoteOutils& hote) {
    QWidget* vue = hote.vue;
    Liens liens;
    liens.sortir = [rail = hote.rail](bool valider) { rail().quitterRecadrage(valider); };
    liens.cadre = [this, rectImage = hote.rectImage] { return rectImage(tailleRepereRecadrage()); };
    liens.entrer = [curseurs = hote.curseurs] { curseurs().entrerRecadrage(); };
    liens.synchronisationVue = [synchronisation = hote.synchronisation] { return synchronisation(); };
    liens.ressources = hote.ressourcesLiees;
    liens.transitionPrete = [rail = hote.rail] { rail().terminerTransitionSiPrete(); };
    liens.ratioPixels = [vue] { return vue->devicePixelRatioF(); };
    liens.rectImage = hote.rectImage;
    liens.largeurVue = [vue] { return vue->width(); };
    poserLiens(std::move(liens));
    if (vue == nullptr) return;
    connect(this, &OutilRecadrage::curseurDemande, vue, [vue](Qt::CursorShape forme) { vue->setCursor(forme); });
    connect(this, &OutilRecadrage::vueARepeindre, vue, qOverload<>(&QWidget::update));
}

void OutilRecadrage::poserEtat(bool actif, const Geometrie& brouillon) {
    actif_ = actif;
    brouillon_ = brouillon;
}

bool OutilRecadrage::annulationLocaleEnAttente() const {
    return actif_ && !(brouillon_ == session().params().geometry);
}

bool OutilRecadrage::annulerBrouillon() {
    if (!annulationLocaleEnAttente()) return false;
    brouillon_ = session().params().geometry;
    emit renduDemande();
    emit repeindre();
    return true;
}

void OutilRecadrage::entrer() {
    if (actif_ || !session().photo()) return;
    brouillon_ = session().params().geometry;
    actif_ = true;
    emit zoomAjusteDemande();
    emit pageDemandee(QStringLiteral("crop"));
    emit renduDemande();
    emit modeChange(true);
    emit repeindre();
}

void OutilRecadrage::quitter(bool appliquer) {
    if (!actif_) return;
    if (appliquer) {
        if (!(brouillon_ == session().params().geometry)) {
            session().params().geometry = brouillon_;
            actif_ = false;
            session().commit(texteRecadrage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Recadrage")));
        }
    } else {
        brouillon_ = session().params().geometry;
    }
    actif_ = false;
    emit modeChange(false);
}

bool OutilRecadrage::pivotMiroirDisponible() const { return true; }

void OutilRecadrage::sortirMode(bool valider) {
    if (!actif_) return;
    if (valider) {
        poserRedressementEnAttente();
        validerGesteGeometrie(texteRecadrage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Recadrage")));
    } else {
        arreterRedressementEnAttente();
    }
    quitter(false);
    terminerOutils();
    if (page_.boutonRedresser != nullptr) page_.boutonRedresser->setChecked(false);
    page_.guideSaisi = -1;
}

bool OutilRecadrage::rognerImageAffichee() {
    if (rendus() == nullptr) return false;
    QImage& affichee = rendus()->image();
    if (affichee.isNull() || rendus()->revisions().affichee < page_.serieEntreeRecadrage) return false;
    const Geometrie& g = session().params().geometry;
    const double l = std::clamp(g.cropLeft, 0.0, 1.0), t = std::clamp(g.cropTop, 0.0, 1.0);
    const double r = std::clamp(g.cropRight, l, 1.0), b = std::clamp(g.cropBottom, t, 1.0);
    if (!(l > 0.0 || t > 0.0 || r < 1.0 || b < 1.0) || l >= r || t >= b) return false;
    const int W = affichee.width(), H = affichee.height();
    const QRect cadre = QRect(int(std::lround(l * W)), int(std::lround(t * H)), std::max(int(std::lround((r - l) * W)), 1),
                              std::max(int(std::lround((b - t) * H)), 1))
                            .intersected(affichee.rect());
    if (!cadre.isValid() || cadre == affichee.rect()) return false;
    affichee = affichee.copy(cadre);
    rendus()->apercuRapide() = QImage();
    return true;
}

void OutilRecadrage::limiterCadreSiDemande() {
    if (!brouillon_.limiterCadre || rendus() == nullptr) return;
    const QSizeF s = tailleOrienteeCadre();
    if (engine::ops::limiterCadreALImage(&brouillon_, s.width(), s.height())) emit cadreLimite();
}

void OutilRecadrage::poserOutilGuides(bool actif) {
    outilGuides_ = actif;
    guideEnCreation_ = false;
    guideDeplace_ = -1;
    guideSurvole_ = -1;
}
bool OutilRecadrage::pointEcranVersSource(const QPointF& p, double* sx, double* sy) const {
    const QRect cible = liens_.rectImage ? liens_.rectImage(tailleRepereRecadrage()) : QRect();
    if (cible.isEmpty()) return false;
    const double u = (p.x() - cible.left()) / cible.width();
    const double v = (p.y() - cible.top()) / cible.height();
    const QSizeF t = tailleOrienteeCadre();
    return engine::ops::pointSourceDepuisSortie(brouillon_, t.width(), t.height(), u, v, sx, sy);
}

bool OutilRecadrage::pointSourceVersEcran(double sx, double sy, QPointF* sortie) const {
    const QRect cible = liens_.rectImage ? liens_.rectImage(tailleRepereRecadrage()) : QRect();
    if (cible.isEmpty()) return false;
    const QSizeF t = tailleOrienteeCadre();
    double u = 0.0, v = 0.0;
    if (!engine::ops::pointSortieDepuisSource(brouillon_, t.width(), t.height(), sx, sy, &u, &v)) return false;
    if (sortie != nullptr) *sortie = QPointF(u * cible.width() + cible.left(), v * cible.height() + cible.top());
    return true;
}

bool OutilRecadrage::appuyer(const QPointF& p, bool gauche) {
    if (regleArmee_) {
        if (!gauche) return false;
        regleEnTrace_ = true;
        debutRegle_ = finRegle_ = p;
        emit repeindre();
        return true;
    }
    if (outilGuides_ && gauche) {
        int extremite = 0;
        const int guide = guideSousPointeur(p, &extremite);
        if (guide < 0) {
            guideEnCreation_ = true;
            debutRegle_ = finRegle_ = p;
        } else {
            guideDeplace_ = guide;
            extremiteGuide_ = extremite;
        }
        emit repeindre();
        return true;
    }
    if (!gauche) return false;
    partie_ = hitTestCrop(p);
    appui_ = p;
    if (partie_ == 0) return false;
    poserRedressementEnAttente();
    geometrieDepart_ = brouillon_;
    // The orientation of the frame at the press decides a format's ratio for
    // the whole drag.
    rapportAppui_ = lockedCropRatio();
    return true;
}

bool OutilRecadrage::deplacer(const QPointF& p, bool bouton) {
    if (regleEnTrace_ || guideEnCreation_) {
        finRegle_ = p;
    } else if (guideDeplace_ >= 0) {
        double sx = 0.0, sy = 0.0;
        if (guideDeplace_ < int(brouillon_.guides.size()) && pointEcranVersSource(p, &sx, &sy)) {
            auto& g = brouillon_.guides[size_t(guideDeplace_)];
            (extremiteGuide_ == 0 ? g.x1 : g.x2) = sx;
            (extremiteGuide_ == 0 ? g.y1 : g.y2) = sy;
        }
    } else if (outilGuides_ && !bouton) {
        guideSurvole_ = guideSousPointeur(p, &extremiteSurvolee_);
    } else if (partie_ != 0) {
        dragCropTo(p);
    } else {
        return false;
    }
    emit repeindre();
    return true;
}

bool OutilRecadrage::relacher(bool gauche) {
    if (regleEnTrace_ && gauche) {
        regleEnTrace_ = false;
        regleArmee_ = false;
        applyRulerSegment(debutRegle_, finRegle_);
        emit outilsDesarmes(true);
        emit repeindre();
        return true;
    }
    if (guideEnCreation_ && gauche) {
        guideEnCreation_ = false;
        ajouterGuideUpright(debutRegle_, finRegle_);
        emit repeindre();
        return true;
    }
    if (guideDeplace_ >= 0 && gauche) {
        guideDeplace_ = -1;
        recalculerUprightGuide(true);
        emit repeindre();
        return true;
    }
    if (partie_ == 0) return false;
    partie_ = 0;
    limiterCadreSiDemande();
    if (session().photo()) {
        if (minuteurRedressement_ != nullptr) minuteurRedressement_->stop();
        if (!(brouillon_ == session().params().geometry)) {
            session().params().geometry = brouillon_;
            session().commit(texteRecadrage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Recadrage")));
        }
    }
    emit renduDemande();
    emit repeindre();
    return true;
}

void OutilRecadrage::tournerMolette(int sens, bool fin) {
    const double pas = fin ? 0.05 : 0.25;
    brouillon_.angleDeg = std::clamp(brouillon_.angleDeg + sens * pas, -45.0, 45.0);
    limiterCadreSiDemande();
    emit renduDemande();
    emit apercuGesteDemande();
    if (minuteurRedressement_ == nullptr) {
        minuteurRedressement_ = new QTimer(this);
        minuteurRedressement_->setSingleShot(true);
        minuteurRedressement_->setInterval(600);
        connect(minuteurRedressement_, &QTimer::timeout, this, &OutilRecadrage::commettreRedressement);
    }
    minuteurRedressement_->start();
    emit repeindre();
}

void OutilRecadrage::commettreRedressement() {
    if (!actif_ || !session().photo() || brouillon_.angleDeg == session().params().geometry.angleDeg) return;
    session().params().geometry.angleDeg = brouillon_.angleDeg;
    session().commit(texteRecadrage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Redressement")));
}

void OutilRecadrage::arreterRedressementEnAttente() {
    if (minuteurRedressement_ != nullptr) minuteurRedressement_->stop();
}

void OutilRecadrage::armerRegle(bool arme) {
    regleArmee_ = arme;
    regleEnTrace_ = false;
    emit repeindre();
}

void OutilRecadrage::poserRedressementEnAttente() {
    if (minuteurRedressement_ == nullptr || !minuteurRedressement_->isActive()) return;
    minuteurRedressement_->stop();
    commettreRedressement();
}

OutilRecadrage::Touche OutilRecadrage::touche(int k, bool shift) {
    switch (k) {
        case Qt::Key_M:
            if (pivotMiroirDisponible()) flipCropAxis(shift);
            return Touche::Prise;
        case Qt::Key_O: cycleCropOverlay(); return Touche::Prise;
        case Qt::Key_X: cyclerFormatRecadrage(); return Touche::Prise;
        case Qt::Key_BracketLeft:
        case Qt::Key_BracketRight:
            if (pivotMiroirDisponible()) rotateCrop(k == Qt::Key_BracketLeft ? -1 : 1);
            return Touche::Prise;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            sortir(true);
            emit repeindre();
            return Touche::Prise;
        case Qt::Key_Escape:
            if (outilGuides_ || guideEnCreation_) {
                outilGuides_ = guideEnCreation_ = false;
                guideDeplace_ = -1;
                guideSurvole_ = -1;
                emit outilsDesarmes(false);
            } else if (regleArmee_ || regleEnTrace_) {
                regleArmee_ = regleEnTrace_ = false;
                emit outilsDesarmes(true);
            } else {
                sortir(false);
            }
            emit repeindre();
            return Touche::Prise;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            if (outilGuides_ && guideSurvole_ >= 0) {
                if (guideSurvole_ < int(brouillon_.guides.size()))
                    brouillon_.guides.erase(brouillon_.guides.begin() + guideSurvole_);
                guideSurvole_ = -1;
                recalculerUprightGuide(true);
                emit repeindre();
                return Touche::Prise;
            }
            if (k == Qt::Key_Backspace) {
                reinitialiserGeometrie();
                return Touche::Prise;
            }
            return Touche::Ordinaire;  // Delete outside the guides: as outside crop mode
        default: return Touche::Ignoree;
    }
}

void OutilRecadrage::sortir(bool valider) {
    if (liens_.sortir)
        liens_.sortir(valider);
    else
        quitter(valider);
}

void OutilRecadrage::terminerOutils() {
    oublierGestes();
    regleArmee_ = false;
    outilGuides_ = false;
}

void OutilRecadrage::oublierGestes() {
    partie_ = 0;
    regleEnTrace_ = false;
    guideEnCreation_ = false;
    guideDeplace_ = -1;
    guideSurvole_ = -1;
    if (minuteurRedressement_ != nullptr) minuteurRedressement_->stop();
}

}  // namespace vantorel

#include "moc_outil_recadrage.cpp"
