#pragma once
// The status bubble's state and rules: which kind of bubble shows (a
// confirmation fades after a few seconds, an error stays until closed), the
// confirmation waiting behind an error or behind the bubble that asks
// something, and the pause of its countdown while the pointer or the focus is
// on it. The window owns it and draws the bubble; this decides.

#include "ui/shell/main_window.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vantorel {

class ControleurEtat {
public:
    using Action = MainWindow::ActionNotification;
    enum Genre { Confirmation = 0, Erreur = 1 };

    // What a waiting confirmation shows once its turn comes.
    struct Attente {
        QString texte;
        QList<Action> actions;
    };

    // A confirmation asked while an error is on screen (`erreurMontree`)
    // waits behind it: true, and it is kept; false otherwise.
    bool attendreDerriereErreur(bool erreurMontree, const QString& texte, const QList<Action>& actions);
    // A confirmation shows; its countdown in ms: a confirmation replacing one
    // already shown (`confirmationPresente`) runs without the fade-in's time.
    int montrerConfirmation(bool confirmationPresente);
    // An error shows: what waited is dropped, nothing counts down.
    void montrerErreur();
    // The bubble that asks something (the import's end showing its photos).
    void marquerDemande(bool demande) { demande_ = demande; }
    // A confirmation kept until the bubble that asks something goes.
    void differer(const QString& texte, const QList<Action>& actions);

    // The countdown ran out. False when the bubble stays (an error); true
    // when it hides, with `*montrerAttente` telling whether what waited
    // behind the bubble that asks something now shows.
    bool expirer(bool* montrerAttente);
    // Closed by hand: the state emptied; true when what waited now shows
    // (an error or the bubble that asks something was closed).
    bool fermer();
    // The confirmation that waited, taken (none when nothing waits).
    std::optional<Attente> prendreAttente();

    // Whether an empty status line leaves the bubble shown; `presente` is true
    // when the bubble is on screen and not fading out.
    bool garderSurEffacement(bool presente) const;
    // Whether the bubble that asks something is the one on screen.
    bool demandeAffichee(bool presente) const { return demande_ && visible_ && genre_ == Confirmation && presente; }
    // Whether a quiet status line must leave the bubble as it is.
    bool retientLaBulle(bool erreurMontree, bool presente) const {
        return (genre_ == Erreur && erreurMontree) || demandeAffichee(presente);
    }
    void cacher() { visible_ = false; }

    // The pointer or the focus came onto the bubble: the countdown stops,
    // keeping its remaining time (`restantMs`, negative when none runs).
    // False when it was already paused.
    bool suspendre(int restantMs);
    // They left: the countdown to run again, in ms, or none (already running,
    // bubble hidden, or an error).
    std::optional<int> reprendre();
    void fixerDuree(int ms) { duree_ = ms; }

    int genre() const { return genre_; }
    bool visible() const { return visible_; }
    bool suspendue() const { return suspendue_; }
    bool demande() const { return demande_; }
    bool confirmationEnAttente() const { return confirmationEnAttente_; }
    int duree() const { return duree_; }

private:
    int genre_ = Confirmation;
    bool visible_ = false;
    int duree_ = 0;
    bool suspendue_ = false;
    bool demande_ = false;
    bool confirmationEnAttente_ = false;
    Attente attente_;
};

} // namespace vantorel
