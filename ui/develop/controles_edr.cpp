/*
 * Keeps the HDR preview box switched off with an explanation beside it, and separately asks a
 * macOS window's native layer to accept extended range content. Handing over the controls connects
 * the box's toggles to the outgoing signal, then runs the update that disables the headroom row
 * and the box, unchecks it silently and writes the note. The native request looks up the
 * Objective-C runtime by name and returns early where it is absent.
 */
#include "ui/develop/controles_edr.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include "ui/shell/widgets/slider_row.h"

#include <dlfcn.h>

namespace vantorel {

namespace {

QString texteEdr(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

}  // namespace

ControlesEdr::ControlesEdr(QObject* parent) : QObject(parent) {}

void ControlesEdr::poserControles(QCheckBox* caseEdr, QLabel* note) {
    caseEdr_ = caseEdr;
    noteEdr_ = note;
    if (caseEdr_ != nullptr) {
        // Set before mettreAJour() runs below, because that call takes the tooltip it finds on a
        // new box as the base text to extend.
        caseEdr_->setToolTip(
            texteEdr(QT_TRANSLATE_NOOP(
                         "vantorel::DevelopView",
                         "L'aperçu HDR est indisponible%1: le rendu d'un RAW ne dépasse pas le blanc du capteur."))
                .arg(QChar(0x00A0)));
        connect(caseEdr_, &QCheckBox::toggled, this, &ControlesEdr::basculeDemandee);
    }
    mettreAJour();
}

void ControlesEdr::mettreAJour() {
    if (reserveEdr_ != nullptr) reserveEdr_->setEnabled(false);
    if (caseEdr_ == nullptr) return;
    // The base text is kept on the box itself the first time, since the tooltip is rewritten
    // further down; reading it back from the tooltip would append the note once more at each call.
    if (!caseEdr_->property("infobulleBase").isValid())
        caseEdr_->setProperty("infobulleBase", caseEdr_->toolTip());
    caseEdr_->setEnabled(false);
    if (caseEdr_->isChecked()) {
        // Unchecking would emit toggled and reach basculeDemandee as if the user had clicked; the
        // former blocking state is put back rather than a plain false.
        const bool bloque = caseEdr_->blockSignals(true);
        caseEdr_->setChecked(false);
        caseEdr_->blockSignals(bloque);
        actif_ = false;
    }
    const QString note =
        texteEdr(
            QT_TRANSLATE_NOOP(
                "vantorel::DevelopView",
                "Aperçu HDR indisponible%1: sur un fichier RAW, le rendu ne produit aucune valeur au-delà du blanc du "
                "capteur. Ce n'est pas une limite de votre écran."))
            .arg(QChar(0x00A0));
    if (noteEdr_ != nullptr) noteEdr_->setText(note);
    const QString base = caseEdr_->property("infobulleBase").toString();
    const QString n = note.trimmed();
    caseEdr_->setToolTip(n.isEmpty() ? base : base + QStringLiteral("\n\n") + n);
}

void ControlesEdr::activerAffichageNatif(QWidget* fenetre) {
    // The macOS runtime's messaging entry points, looked up once among the
    // loaded images; elsewhere they are absent and nothing happens.
    using Envoi = void* (*)(void*, void*);
    using EnvoiBool = bool (*)(void*, void*, void*);
    using EnvoiOui = void (*)(void*, void*, signed char);
    using Selecteur = void* (*)(const char*);
    struct Runtime {
        void* envoi = dlsym(RTLD_DEFAULT, "objc_msgSend");
        void* selecteur = dlsym(RTLD_DEFAULT, "sel_registerName");
        void* classe = dlsym(RTLD_DEFAULT, "objc_getClass");
    };
    static const Runtime rt;
    if (QGuiApplication::platformName() != QLatin1String("cocoa")) return;
    if (rt.envoi == nullptr || rt.selecteur == nullptr || rt.classe == nullptr) return;
    if (fenetre == nullptr || fenetre->windowHandle() == nullptr) return;
    // On the cocoa platform winId() is the address of the window's NSView, which is why the
    // platform name is tested before this cast.
    void* vueNative = reinterpret_cast<void*>(fenetre->windowHandle()->winId());
    if (vueNative == nullptr) return;
    const auto sel = reinterpret_cast<Selecteur>(rt.selecteur);
    // objc_msgSend has to be called through a pointer with the signature of the method reached,
    // hence the different casts of one address.
    void* calque = reinterpret_cast<Envoi>(rt.envoi)(vueNative, sel("layer"));
    void* poser = sel("setWantsExtendedDynamicRangeContent:");
    // An unknown selector sent to the layer would raise an Objective-C exception, so the layer is
    // asked first; a null layer takes the other branch.
    if (calque != nullptr &&
        reinterpret_cast<EnvoiBool>(rt.envoi)(calque, sel("respondsToSelector:"), poser)) {
        reinterpret_cast<EnvoiOui>(rt.envoi)(calque, poser, 1);
        qInfo().noquote() << texteEdr(
            QT_TRANSLATE_NOOP("vantorel::DevelopView",
                              "Aperçu EDR\u202f: wantsExtendedDynamicRangeContent posé sur le calque (effet "
                              "réel à valider sur écran XDR)."));
    } else {
        qInfo().noquote() << texteEdr(
            QT_TRANSLATE_NOOP("vantorel::DevelopView",
                              "Aperçu EDR\u202f: calque sans prise en charge EDR (macOS 14 requis), hautes "
                              "lumières écrêtées au blanc SDR."));
    }
    ++infos_;
}

}  // namespace vantorel

#include "moc_controles_edr.cpp"
