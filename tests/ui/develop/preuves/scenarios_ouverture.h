#pragma once
// Scripted scenarios run at the end of every opening (the view's
// photoOuverte, once armed by brancher): each switch of the
// environment (OptionsDeveloppement), when set, drives the develop view
// through its public interface into a prepared state on the new photo (zoom
// levels, sample heal spots and masks, annotations, a targeted drag). They
// serve demonstrations and screen captures; they edit the live settings and
// commit nothing, except the scripted gradient drag.
//
// A run holds nothing once it returns: what it schedules for later (zoom
// steps, drags, a pointer) runs on the view's timers and dies with the view.
// UI thread.

namespace vantorel {

class DevelopView;
struct OptionsDeveloppement;

class ScenariosOuverture {
public:
    // `patienceDegradeMs`: how long the scripted gradient drag looks for a
    // render before it gives up (about ten seconds for captures).
    explicit ScenariosOuverture(DevelopView& vue, int patienceDegradeMs = kPatienceDegradeMs)
        : vue_(vue), patienceDegradeMs_(patienceDegradeMs) {}

    static constexpr int kPatienceDegradeMs = 10000;

    // Runs the scenarios of the environment at each opening of `vue`.
    static void brancher(DevelopView& vue, int patienceDegradeMs = kPatienceDegradeMs);

    // Runs, in a fixed order, the scenarios that `options` ask for.
    void lancer(const OptionsDeveloppement& options);

private:
    void zoom(const OptionsDeveloppement& options);
    void correcteur(const OptionsDeveloppement& options);
    void outilCible(const OptionsDeveloppement& options);
    void defauts(const OptionsDeveloppement& options);
    void annotations(const OptionsDeveloppement& options);
    void masquesDemo(const OptionsDeveloppement& options);
    void synthese(const OptionsDeveloppement& options);
    void pinceau(const OptionsDeveloppement& options);
    void degrade(const OptionsDeveloppement& options);
    void masqueRadial(const OptionsDeveloppement& options);
    void survolCorrecteur(const OptionsDeveloppement& options);

    // Mask editing on with the masks page, heal mode left first when
    // `sansCorrecteur`, and the masks rendered.
    void masquesPrets(bool sansCorrecteur);
    // The last mask of the settings selected, no component.
    void selectionnerDernierMasque();

    DevelopView& vue_;
    int patienceDegradeMs_;
};

}  // namespace vantorel
