/*
 * Turns photos into culling verdicts in two stages: mesurer reduces one image to a few numbers,
 * then decider looks at the numbers of the whole selection together. Burst grouping needs
 * neighbouring photos, so it belongs to the second stage and runs after the per-photo reasons,
 * which it uses to choose the photo to keep. Photos and measures are paired by their position in
 * the two lists. Reasons are carried as translated text, and estRaison recognises a stored one
 * through the forms that formesRaison gathers.
 */
#include "auto/tri/culling.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "auto/imganalysis.h"
#include "auto/tri/analyseur_tri.h"

namespace vantorel::autotri {

namespace {

const char* const kContexte = "AutoCulling";

// QT_TRANSLATE_NOOP only marks the literal for extraction and yields it unchanged, so the result
// is the French key to look up under the same context as kContexte.
const char* texteSource(Raison r) {
    switch (r) {
    case Raison::Floue: return QT_TRANSLATE_NOOP("AutoCulling", "floue");
    case Raison::YeuxFermes: return QT_TRANSLATE_NOOP("AutoCulling", "yeux fermés");
    case Raison::Sombre: return QT_TRANSLATE_NOOP("AutoCulling", "trop sombre");
    case Raison::Brulee: return QT_TRANSLATE_NOOP("AutoCulling", "brûlée");
    case Raison::Rafale: return QT_TRANSLATE_NOOP("AutoCulling", "doublon de rafale");
    }
    return "";
}

// The program's translation files, loaded once.
const std::vector<std::unique_ptr<QTranslator>>& traductions() {
    static std::vector<std::unique_ptr<QTranslator>> liste;
    static std::once_flag fait;
    // call_once lets several threads arrive together while one fills the list; after that it is
    // only read.
    std::call_once(fait, [] {
        const QDir dossier(QStringLiteral(":/i18n"));
        for (const QString& nom : dossier.entryList({QStringLiteral("ardelune_*.qm")}, QDir::Files, QDir::Name)) {
            auto t = std::make_unique<QTranslator>();
            if (t->load(dossier.filePath(nom))) liste.push_back(std::move(t));
        }
    });
    return liste;
}

// Maps the 0 to 100 setting linearly onto an opening limit of 0.1 to 0.26; 50 gives 0.18.
float seuilOeil(const ReglagesCulling& r) {
    const int s = std::clamp(r.sensibiliteYeux, 0, 100);
    return (float(s) * 0.16f) / 100.0f + 0.1f;
}

// Integer division makes the allowed bit distance climb in steps from 4 to 16: 50 gives 4 + 150 /
// 25 = 10, while 8 still gives 4 because 24 / 25 is 0.
int distanceEmpreinte(const ReglagesCulling& r) { return 4 + (3 * std::clamp(r.ressemblance, 0, 100)) / 25; }

// The larger value, the right eye's on ties or when either is not a number.
float plusGrand(float droit, float gauche) { return gauche > droit ? gauche : droit; }

}  // namespace

QString raisonFloue() { return QCoreApplication::translate(kContexte, texteSource(Raison::Floue)); }
QString raisonYeuxFermes() { return QCoreApplication::translate(kContexte, texteSource(Raison::YeuxFermes)); }
QString raisonSombre() { return QCoreApplication::translate(kContexte, texteSource(Raison::Sombre)); }
QString raisonBrulee() { return QCoreApplication::translate(kContexte, texteSource(Raison::Brulee)); }
QString raisonRafale() { return QCoreApplication::translate(kContexte, texteSource(Raison::Rafale)); }

QStringList formesRaison(Raison raison) {
    const char* source = texteSource(raison);
    QStringList formes{QString::fromUtf8(source), QCoreApplication::translate(kContexte, source)};
    for (const std::unique_ptr<QTranslator>& t : traductions()) {
        const QString traduit = t->translate(kContexte, source);
        // A translator without an entry for the key returns an empty string, which must not become
        // an accepted form.
        if (!traduit.isEmpty()) formes << traduit;
    }
    formes.removeDuplicates();
    return formes;
}

bool estRaison(const QString& texte, Raison raison) { return formesRaison(raison).contains(texte); }

QImage chargerPourCulling(const tri::PhotoATrier& photo, const QString& dossierCache, QString* source,
                          QString* erreur) {
    // The analyser's loader: the faithful preview, else a RAW's own preview
    // of 1024 or more before its demosaic, else the file read reduced.
    return tri::AnalyseurTri::chargerParDefaut(photo, dossierCache, source, erreur);
}

MesureCulling mesurer(const QImage& image, const tri::DetectionVisages* detecteur) {
    MesureCulling m;
    const QImage r = tri::ramenerPourAnalyse(image);
    if (r.isNull()) {
        m.erreur = QCoreApplication::translate(kContexte, "image vide");
        return m;
    }
    const tri::AnalysePhoto a = tri::mesurerImage(r, detecteur);
    if (!a.valide) {
        m.erreur = a.erreur;
        return m;
    }
    m.valide = true;
    m.nettete = a.netteteSujet();
    m.yeuxEvalues = a.yeuxEvalues;
    for (const tri::MesureVisage& v : a.visages) {
        if (v.score < tri::kScoreConfiant) continue;
        m.visage = true;
        // Storing the larger value of the two eyes means a later "below the limit" test holds only
        // when both eyes are below it: openings of 0.08 and 0.25 store 0.25, which a limit of 0.18
        // does not call closed.
        m.yeux.append({plusGrand(v.droit.ouverture, v.gauche.ouverture), plusGrand(v.droit.iris, v.gauche.iris)});
    }
    const qint64 n = qint64(r.width()) * r.height();
    if (n > 0) {
        double somme = 0;
        qint64 brules = 0;
        for (int y = 0; y < r.height(); ++y) {
            // Rows are fetched one at a time because QImage may pad them; the step of 3 relies on
            // ramenerPourAnalyse giving three bytes per pixel.
            const uchar* p = r.constScanLine(y);
            for (int x = 0; x < r.width(); ++x, p += 3) {
                // The weights add up to 1 and apply to the stored bytes without linearising them.
                // A grey of 252 gives 0.988 and counts as burnt; 251 gives 0.984 and does not.
                const double l = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
                somme += l;
                if (l >= 0.985) ++brules;
            }
        }
        m.luminance = somme / double(n);
        m.partBrulee = double(brules) / double(n);
    }
    m.empreinte = imganalysis::dHash(r);
    return m;
}

// The result is as long as the shorter list and in input order. A photo whose measure is invalid
// keeps the default verdict 0, gets no reason and joins no burst.
QList<DecisionCulling> decider(const QList<PhotoCulling>& photos, const QList<MesureCulling>& mesures,
                               const ReglagesCulling& reglages) {
    const qsizetype n = std::min(photos.size(), mesures.size());
    QList<DecisionCulling> d(n);
    for (qsizetype i = 0; i < n; ++i) d[i].id = photos[i].id;
    const double seuilNettete = reglages.seuilNettete();
    const float oeil = seuilOeil(reglages);
    const float iris = oeil * 2.4999998f;
    const int distance = distanceEmpreinte(reglages);
    // Fetched once, so the contains() tests at the end compare against the very texts added in
    // between.
    const QString floue = raisonFloue(), yeux = raisonYeuxFermes(), sombre = raisonSombre(), brulee = raisonBrulee(),
                  rafale = raisonRafale();

    for (qsizetype i = 0; i < n; ++i) {
        const MesureCulling& m = mesures[i];
        if (!m.valide) continue;
        // A negative sharpness means none was measured, and must not read as blurred.
        if (reglages.flou && m.nettete >= 0.0 && m.nettete < seuilNettete) d[i].raisons << floue;
        // all_of is true on an empty list, so without the isEmpty test a photo with no confident
        // face would be marked as having closed eyes. One face reaching either limit is enough to
        // clear the photo.
        if (reglages.yeux && m.yeuxEvalues && !m.yeux.isEmpty() &&
            std::all_of(m.yeux.begin(), m.yeux.end(),
                        [&](const std::pair<float, float>& p) { return p.first < oeil && p.second < iris; }))
            d[i].raisons << yeux;
        if (reglages.exposition) {
            if (m.luminance < reglages.seuilSombre / 100.0)
                d[i].raisons << sombre;
            else if (m.partBrulee > reglages.seuilBrule / 100.0)
                d[i].raisons << brulee;
        }
    }

    if (reglages.rafales) {
        std::vector<qsizetype> ordre;
        for (qsizetype i = 0; i < n; ++i)
            if (mesures[i].valide) ordre.push_back(i);
        // Dated photos come first in time order, then undated ones; the stable sort leaves equal
        // dates and undated photos in input order.
        std::stable_sort(ordre.begin(), ordre.end(), [&](qsizetype a, qsizetype b) {
            const bool va = photos[a].datePrise.isValid(), vb = photos[b].datePrise.isValid();
            if (va != vb) return va;
            return va && photos[a].datePrise < photos[b].datePrise;
        });
        const qint64 ecartMs = qint64(reglages.ecartRafale) * 1000;
        int numero = 0;
        std::vector<qsizetype> serie;
        // Closes the current series. A photo without reasons beats one that has some, and
        // sharpness decides only between equals: a clean photo at 50 is kept over a blurred one at
        // 80. A tie leaves the earlier photo in place. A series of one gets no number and keeps
        // rafale at -1.
        auto clore = [&] {
            if (serie.size() >= 2) {
                qsizetype gardien = serie.front();
                for (qsizetype j : serie) {
                    const bool gr = !d[gardien].raisons.isEmpty(), jr = !d[j].raisons.isEmpty();
                    if ((gr && !jr) || (gr == jr && mesures[j].nettete > mesures[gardien].nettete)) gardien = j;
                }
                // The duplicate reason is added only once the keeper is settled, since the choice
                // above reads the reasons.
                for (qsizetype j : serie) {
                    d[j].rafale = numero;
                    if (j != gardien) d[j].raisons << rafale;
                }
                ++numero;
            }
            serie.clear();
        };
        for (qsizetype j : ordre) {
            bool rejoint = false;
            if (!serie.empty()) {
                // Each photo is compared with the last one of the series, not the first, so a
                // burst can outlast the allowed gap: with 2 seconds, shots at 0, 2 and 4 seconds
                // form one series. Undated photos chain only with undated ones, on the hash alone.
                const qsizetype k = serie.back();
                const bool vk = photos[k].datePrise.isValid(), vj = photos[j].datePrise.isValid();
                const bool temps = (vk && vj && std::llabs(photos[k].datePrise.msecsTo(photos[j].datePrise)) <= ecartMs) ||
                                   (!vk && !vj);
                rejoint = temps && imganalysis::hammingDistance(mesures[k].empreinte, mesures[j].empreinte) <= distance;
            }
            if (!rejoint) clore();
            serie.push_back(j);
        }
        // The last series has no following photo to close it.
        clore();
    }

    for (qsizetype i = 0; i < n; ++i) {
        if (!mesures[i].valide) continue;
        const QStringList& r = d[i].raisons;
        // Blur, closed eyes or a duplicate reject the photo; an exposure reason alone only asks
        // for a check.
        if (r.contains(floue) || r.contains(yeux) || r.contains(rafale))
            d[i].verdict = -1;
        else
            d[i].verdict = r.isEmpty() ? 1 : 0;
    }
    return d;
}

}  // namespace vantorel::autotri
