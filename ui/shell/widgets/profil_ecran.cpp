/*
 * Tags top-level windows sRGB and remembers, per window, the colour space of its screen.
 * installer() leads new and existing windows to prendreEnCharge(), which connects a window once
 * and passes it to etiqueter(). Three hashes keyed by window pointer hold the followed, tagged and
 * cached states. A screen or profile change drops cached entries, raises the generation counter
 * and emits affichageChange(); the next query refills the cache.
 */
#include "ui/shell/widgets/profil_ecran.h"
#include "ui/shell/widgets/options_widgets.h"

#include "platform/affichage_natif.h"

#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>

// The messages below hold no-break spaces (U+00A0) before their colons and
// semicolons, as French typography wants.

namespace {

vantorel::ProfilEcran::AccesNatif accesSystemeAffichage() {
    namespace a = vantorel::affichage;
    vantorel::ProfilEcran::AccesNatif acces;
    acces.disponible = &a::conversionDisponible;
    acces.etiqueterSrgb = &a::etiqueterSrgb;
    acces.profilIcc = &a::profilIcc;
    acces.descriptionEcran = &a::descriptionEcran;
    acces.suivreProfils = &a::suivreProfils;
    return acces;
}

} // namespace

namespace vantorel {

ProfilEcran::ProfilEcran(AccesNatif natif, QObject* parent) : QObject(parent), natif_(std::move(natif)) {}

// Unsubscribes first, so that system notifications stop before the members go. The application
// object may already be gone by then.
ProfilEcran::~ProfilEcran() {
    if (desabonner_) desabonner_();
    if (installe_ && QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

ProfilEcran* ProfilEcran::instance() {
    // The application object owns the instance and deletes it; the QPointer then turns null, and
    // the static is not built a second time.
    static const QPointer<ProfilEcran> partage(new ProfilEcran(accesSystemeAffichage(), QCoreApplication::instance()));
    return partage.data();
}

void ProfilEcran::installer() {
    if (installe_ || nonGere_) return;
    // An unavailable access sets neither flag, so a later call asks again.
    if (!natif_.disponible || !natif_.disponible()) return;
    if (options_widgets::affichageNonGere()) {
        nonGere_ = true;
        qInfo().noquote() << QCoreApplication::translate(
            "ProfilEcran",
            "Affichage : fenêtres non étiquetées (ARL_AFFICHAGE_NON_GERE=1), le sRGB est envoyé à l'écran sans "
            "conversion");
        return;
    }
    installe_ = true;
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
    if (natif_.suivreProfils) {
        // The guarded pointer turns a notification that arrives after this object's destruction
        // into a no-op.
        QPointer<ProfilEcran> moi(this);
        desabonner_ = natif_.suivreProfils([moi] {
            if (moi) moi->profilsSystemeChanges();
        });
    }
    for (QWindow* fenetre : QGuiApplication::topLevelWindows())
        if (fenetre->handle() != nullptr) prendreEnCharge(fenetre);
}

void ProfilEcran::prendreEnCharge(QWindow* fenetre) {
    // ExcludeTransients keeps dialogs in: a transient parent does not make a window a child.
    if (fenetre == nullptr || fenetre->parent(QWindow::ExcludeTransients) != nullptr) return;
    // A followed window is tagged again, since its native surface may be new, but its signals are
    // not connected twice.
    if (suivies_.contains(fenetre)) {
        etiqueter(fenetre);
        return;
    }
    suivies_.insert(fenetre, true);
    connect(fenetre, &QWindow::screenChanged, this, [this, fenetre] { ecranDeFenetreChange(fenetre); });
    // When destroyed() arrives the QWindow part is already gone, so oublier() uses the pointer as
    // a hash key and does not dereference it.
    connect(fenetre, &QObject::destroyed, this, [this, fenetre] { oublier(fenetre); });
    etiqueter(fenetre);
}

void ProfilEcran::etiqueter(QWindow* fenetre) {
    if (fenetre == nullptr || fenetre->handle() == nullptr) return;
    const bool etiquetee = natif_.etiqueterSrgb ? natif_.etiqueterSrgb(fenetre) : false;
    // Read before the insertion below, so that repeated Show events on a tagged window log
    // nothing.
    const bool avant = etiquetees_.value(fenetre, false);
    if (!etiquetee) {
        etiquetees_.remove(fenetre);
        return;
    }
    etiquetees_.insert(fenetre, true);
    if (!avant) journaliser(fenetre);
}

void ProfilEcran::journaliser(QWindow* fenetre) {
    const QString description = descriptionPour(fenetre);
    // Compared with the last line logged for whichever window, so two windows on the same screen
    // give one line.
    if (description == derniereDescription_) return;
    derniereDescription_ = description;
    qInfo().noquote() << QCoreApplication::translate("ProfilEcran", "Affichage : %1").arg(description);
}

QString ProfilEcran::descriptionPour(QWindow* fenetre) {
    QString nom = natif_.descriptionEcran ? natif_.descriptionEcran(fenetre) : QString();
    if (nom.isEmpty()) nom = QCoreApplication::translate("ProfilEcran", "écran inconnu");
    if (etiquetees_.value(fenetre, false)) {
        // Called to fill the cache: the next line reads the transform from espaces_, and a missing
        // entry would give an empty one. With an sRGB screen, the red shown is 255, 0, 0.
        espaceEcran(fenetre);
        const QColor rouge = espaces_.value(fenetre).depuisSrgb.map(QColor(255, 0, 0)).toRgb();
        return QCoreApplication::translate(
                   "ProfilEcran",
                   "%1 ; fenêtre étiquetée sRGB, convertie par macOS ; rouge sRGB affiché %2, %3, %4")
            .arg(nom, QString::number(rouge.red()), QString::number(rouge.green()), QString::number(rouge.blue()));
    }
    const QString etat = nonGere_
                             ? QCoreApplication::translate("ProfilEcran", "fenêtre non étiquetée (ARL_AFFICHAGE_NON_GERE)")
                             : QCoreApplication::translate("ProfilEcran", "fenêtre non étiquetée");
    return QCoreApplication::translate("ProfilEcran", "%1 ; %2 ; codes sRGB envoyés sans conversion").arg(nom, etat);
}

void ProfilEcran::oublier(QWindow* fenetre) {
    suivies_.remove(fenetre);
    etiquetees_.remove(fenetre);
    espaces_.remove(fenetre);
}

QColorSpace ProfilEcran::espaceEcran(QWindow* fenetre) {
    const auto trouve = espaces_.constFind(fenetre);
    if (trouve != espaces_.constEnd()) return trouve->espace;
    const QByteArray icc = natif_.profilIcc ? natif_.profilIcc(fenetre) : QByteArray();
    QColorSpace espace;
    if (!icc.isEmpty()) espace = QColorSpace::fromIccProfile(icc);
    // Missing or unreadable ICC data falls back to sRGB, which makes the transform an identity.
    if (!espace.isValid()) espace = QColorSpace(QColorSpace::SRgb);
    const QColorTransform transformation = QColorSpace(QColorSpace::SRgb).transformationToColorSpace(espace);
    espaces_.insert(fenetre, EspaceFenetre{espace, transformation});
    return espace;
}

QColorTransform ProfilEcran::transformationDepuisSrgb(QWindow* fenetre) {
    espaceEcran(fenetre);
    return espaces_.value(fenetre).depuisSrgb;
}

bool ProfilEcran::enCache(const QWindow* fenetre) const { return espaces_.contains(const_cast<QWindow*>(fenetre)); }

void ProfilEcran::ecranDeFenetreChange(QWindow* fenetre) {
    // The entry goes before journaliser(), whose description then uses the new screen's profile.
    espaces_.remove(fenetre);
    ++generation_;
    if (installe_) {
        etiqueter(fenetre);
        journaliser(fenetre);
    }
    emit affichageChange(fenetre);
}

void ProfilEcran::profilsSystemeChanges() {
    // Windows keep their tags here; their spaces are read again on demand.
    espaces_.clear();
    ++generation_;
    emit affichageChange(nullptr);
}

bool ProfilEcran::eventFilter(QObject* objet, QEvent* evenement) {
    const QEvent::Type type = evenement->type();
    if ((type != QEvent::Show && type != QEvent::PlatformSurface) || !objet->isWindowType()) return false;
    auto* fenetre = static_cast<QWindow*>(objet);
    if (fenetre->parent(QWindow::ExcludeTransients) != nullptr) return false;
    // The tag and the cache entry go with the native surface. The window stays in suivies_, so a
    // recreated surface is tagged again through the existing connections' path.
    if (type == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(evenement)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
        etiquetees_.remove(fenetre);
        espaces_.remove(fenetre);
        return false;
    }
    prendreEnCharge(fenetre);
    return false;
}

} // namespace vantorel

#include "moc_profil_ecran.cpp"
