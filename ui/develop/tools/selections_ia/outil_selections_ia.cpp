// The AI selections' designation, cut-out, zone view and status timers.

#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

#include <QLabel>
#include <QTimer>

#include "ui/develop/develop_session.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/tasks/taches.h"

namespace vantorel {

OutilSelectionsIA::OutilSelectionsIA(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {
    construireMinuteurs();
}

OutilSelectionsIA::OutilSelectionsIA(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent) {
    construireMinuteurs();
}

void OutilSelectionsIA::construireMinuteurs() {
    masquesIA_ = std::make_unique<EtatMasquesIA>();
    modelesIA_ = std::make_unique<EtatModelesIA>();
    minuteurVisage_ = new QTimer(this);
    minuteurVisage_->setInterval(1000);
    connect(minuteurVisage_, &QTimer::timeout, this, [this] {
        ++ticsVisage_;
        majEtatMasqueVisage();
    });
    minuteurSemantique_ = new QTimer(this);
    minuteurSemantique_->setInterval(1000);
    connect(minuteurSemantique_, &QTimer::timeout, this, [this] {
        ++ticsSemantique_;
        majEtatSelectionSemantique();
    });
}

OutilSelectionsIA::~OutilSelectionsIA() = default;

void OutilSelectionsIA::desarmerDesignation() {
    if (!designationArmee_) return;
    designationArmee_ = false;
    emit designationDesarmee();
}

void OutilSelectionsIA::oublierDesignation() {
    designation_.encodage.reset();
    designation_.clics.clear();
    designation_.masque = -1;
    designation_.decodageEnAttente = false;
}

void OutilSelectionsIA::oublierDetourage() {
    detourageImageEncodee_.reset();
    masqueDesignation_ = QImage();
}

void OutilSelectionsIA::montrerZone(const QImage& calque, const QString& nom, bool maintenue) {
    if (minuteurZone_ == nullptr) {
        minuteurZone_ = new QTimer(this);
        minuteurZone_->setSingleShot(true);
        connect(minuteurZone_, &QTimer::timeout, this, [this] {
            if (!zoneMaintenue_) emit zoneExpiree();
        });
    }
    zoneMaintenue_ = maintenue;
    imageZone_ = calque;
    texteZone_ = nom;
    zoneVisible_ = true;
    if (maintenue)
        minuteurZone_->stop();
    else
        minuteurZone_->start(kDelaiZoneMs);
}

void OutilSelectionsIA::relancerZone() {
    if (zoneVisible_ && !zoneMaintenue_ && minuteurZone_ != nullptr) minuteurZone_->start(kDelaiZoneMs);
}

void OutilSelectionsIA::cacherZone() {
    if (minuteurZone_ != nullptr) minuteurZone_->stop();
    zoneVisible_ = false;
    zoneMaintenue_ = false;
}

void OutilSelectionsIA::masquerZone() {
    cacherZone();
    imageZone_ = QImage();
    texteZone_.clear();
}

void OutilSelectionsIA::arreterSelections() {
    minuteurVisage_->stop();
    if (etatMasqueVisage_ != nullptr) etatMasqueVisage_->hide();
    if (etatSelectionSemantique_ != nullptr) etatSelectionSemantique_->hide();
}

}  // namespace vantorel
