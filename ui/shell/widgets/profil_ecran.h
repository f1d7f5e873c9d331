#pragma once
// Display colour service. The application renders in sRGB; where the system
// converts windows to their screen's profile, every top-level window is
// tagged sRGB so that the conversion happens (ARL_AFFICHAGE_NON_GERE=1 turns
// that off for diagnosis). Per window it keeps the screen's colour space and
// the transform from sRGB to it, logs one line saying how the display is
// handled, and announces changes. The native steps go through a record of
// replaceable functions, so the logic runs without the system. On this
// platform the system converts nothing: installing does nothing.
// Interface thread only.

#include <QByteArray>
#include <QColorSpace>
#include <QColorTransform>
#include <QHash>
#include <QObject>
#include <QString>
#include <QWindow>  // complete, so that the signal's argument has a meta-type

#include <functional>

namespace vantorel {

class ProfilEcran : public QObject {
    Q_OBJECT
public:
    // The native access; each member may be empty.
    struct AccesNatif {
        std::function<bool()> disponible;                   // the system converts tagged windows
        std::function<bool(QWindow*)> etiqueterSrgb;        // tags; true when the tag is in place
        std::function<QByteArray(QWindow*)> profilIcc;      // ICC data of the window's screen
        std::function<QString(QWindow*)> descriptionEcran;  // screen and profile names, null when none
        // Follows the system's screen profiles and layout; returns the function
        // that stops following.
        std::function<std::function<void()>(std::function<void()>)> suivreProfils;
    };

    ProfilEcran(AccesNatif natif, QObject* parent = nullptr);
    ~ProfilEcran() override;

    // The shared instance, made on first call with the system's access and
    // the application object as parent; null once that object is gone.
    static ProfilEcran* instance();

    // Installs the handling once: nothing when the access is not available;
    // with ARL_AFFICHAGE_NON_GERE=1 only the unmanaged message; otherwise an
    // application event filter, the profile subscription and every existing
    // top-level window taken in charge. Later calls do nothing.
    void installer();

    // Takes a top-level window in charge (windows with a parent are ignored):
    // follows its screen changes and destruction, and tags it.
    void prendreEnCharge(QWindow* fenetre);
    // Tags the window with sRGB and records the result; logs when the window
    // becomes tagged.
    void etiqueter(QWindow* fenetre);
    // Logs "Affichage : <description>" unless it is the last line logged.
    void journaliser(QWindow* fenetre);
    // How the window's display is handled, as logged.
    QString descriptionPour(QWindow* fenetre);
    // Forgets the window.
    void oublier(QWindow* fenetre);

    // Colour space of the window's screen (sRGB when its ICC data is missing
    // or unreadable), cached per window.
    QColorSpace espaceEcran(QWindow* fenetre);
    // Transform from sRGB to that space.
    QColorTransform transformationDepuisSrgb(QWindow* fenetre);
    bool enCache(const QWindow* fenetre) const;

    // The window moved to another screen: its cache entry goes, it is tagged
    // and logged again.
    void ecranDeFenetreChange(QWindow* fenetre);
    // The system's screen profiles or layout changed: the whole cache goes.
    void profilsSystemeChanges();

    bool installe() const { return installe_; }
    bool nonGere() const { return nonGere_; }
    quint64 generation() const { return generation_; }
    bool suivie(QWindow* fenetre) const { return suivies_.contains(fenetre); }
    bool etiquetee(QWindow* fenetre) const { return etiquetees_.value(fenetre, false); }

signals:
    // After each change; null for all windows.
    void affichageChange(QWindow* w);

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    struct EspaceFenetre {
        QColorSpace espace;
        QColorTransform depuisSrgb;
    };

    AccesNatif natif_;
    QHash<QWindow*, EspaceFenetre> espaces_;
    QHash<QWindow*, bool> suivies_;
    QHash<QWindow*, bool> etiquetees_;
    std::function<void()> desabonner_;
    QString derniereDescription_;
    quint64 generation_ = 0;
    bool installe_ = false;
    bool nonGere_ = false;
};

} // namespace vantorel
