// Reading a large JSON object on a few threads. A light scan finds the top
// object's values and the elements of its long arrays; QJsonDocument checks
// every byte: the object with those arrays emptied, and each run of elements
// as an array of its own.
#include "auto/vues/json_par_morceaux.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

qsizetype sauterBlancs(const char* d, qsizetype i, qsizetype fin) {
    while (i < fin && blanc(d[i])) ++i;
    return i;
}

// One past the end of the value that starts at `i`, before `fin`; -1 when
// it does not end there. Only strings and brackets are followed.
qsizetype finValeur(const char* d, qsizetype i, qsizetype fin) {
    int profondeur = 0;
    bool chaine = false;
    for (; i < fin; ++i) {
        if (chaine)
            while (i < fin && d[i] != '"' && d[i] != '\\') ++i;
        if (i >= fin) break;
        const char c = d[i];
        if (chaine) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                chaine = false;
                if (profondeur == 0) return i + 1;
            }
            continue;
        }
        switch (c) {
            case '"': chaine = true; break;
            case '{':
            case '[': ++profondeur; break;
            case '}':
            case ']':
                if (profondeur == 0) return i;
                if (--profondeur == 0) return i + 1;
                break;
            case ',':
                if (profondeur == 0) return i;
                break;
            default: break;
        }
    }
    return profondeur == 0 && !chaine ? fin : -1;
}

struct Tableau {
    QString cle;
    qsizetype debut = 0, fin = 0;  // the brackets included
    std::vector<std::pair<qsizetype, qsizetype>> morceaux;  // runs of elements
};

// The long arrays of the top object; false when the scan is in doubt.
bool trouverTableaux(const QByteArray& texte, qsizetype seuil, int parts, std::vector<Tableau>* tableaux) {
    const char* d = texte.constData();
    const qsizetype n = texte.size();
    qsizetype i = sauterBlancs(d, 0, n);
    if (i >= n || d[i] != '{') return false;
    QSet<QByteArray> cles;
    const qsizetype taille = std::max<qsizetype>(1, seuil / 2 + n / parts);
    i = sauterBlancs(d, i + 1, n);
    if (i < n && d[i] == '}') return true;
    while (i < n) {
        if (d[i] != '"') return false;
        const qsizetype finCle = finValeur(d, i, n);
        if (finCle < 0) return false;
        const QByteArray cle(d + i + 1, finCle - i - 2);
        if (cle.contains('\\') || cles.contains(cle)) return false;
        cles.insert(cle);
        i = sauterBlancs(d, finCle, n);
        if (i >= n || d[i] != ':') return false;
        const qsizetype debut = sauterBlancs(d, i + 1, n);
        qsizetype fin = -1;
        if (debut < n && d[debut] == '[') {
            // The elements, each run of them about a share of the long arrays.
            Tableau t;
            t.cle = QString::fromUtf8(cle);
            t.debut = debut;
            qsizetype j = sauterBlancs(d, debut + 1, n);
            qsizetype depart = j;
            if (j < n && d[j] == ']') fin = j + 1;
            while (fin < 0 && j < n) {
                const qsizetype e = finValeur(d, j, n);
                if (e < 0 || e == j) return false;
                const qsizetype apres = sauterBlancs(d, e, n);
                if (apres >= n) return false;
                if (d[apres] == ']') {
                    t.morceaux.push_back({depart, apres});
                    fin = apres + 1;
                    break;
                }
                if (d[apres] != ',') return false;
                if (apres - depart >= taille) {
                    t.morceaux.push_back({depart, apres});
                    depart = apres + 1;
                }
                j = sauterBlancs(d, apres + 1, n);
                if (j < n && d[j] == ']') return false;  // a trailing comma
            }
            if (fin < 0) return false;
            t.fin = fin;
            if (fin - debut > seuil) tableaux->push_back(std::move(t));
        } else {
            fin = finValeur(d, debut, n);
            if (fin < 0 || fin == debut) return false;
        }
        i = sauterBlancs(d, fin, n);
        if (i >= n) return false;
        if (d[i] == '}') return true;
        if (d[i] != ',') return false;
        i = sauterBlancs(d, i + 1, n);
    }
    return false;
}

}  // namespace

QJsonDocument lireJsonParMorceaux(const QByteArray& texte, QJsonParseError* erreur, qsizetype seuil) {
    const int fils = std::clamp(QThread::idealThreadCount(), 1, 8);
    std::vector<Tableau> tableaux;
    if (fils < 2 || !trouverTableaux(texte, seuil, 2 * fils, &tableaux) || tableaux.empty())
        return QJsonDocument::fromJson(texte, erreur);

    // The object with its long arrays emptied, then each run of elements.
    QByteArray squelette;
    squelette.reserve(texte.size() / 16 + 64);
    qsizetype lu = 0;
    std::vector<QByteArray> textes{QByteArray()};
    for (const Tableau& t : tableaux) {
        squelette.append(texte.constData() + lu, t.debut - lu);
        squelette.append("[]");
        lu = t.fin;
        for (const auto& [a, b] : t.morceaux) {
            QByteArray m;
            m.reserve(b - a + 2);
            m.append('[');
            m.append(texte.constData() + a, b - a);
            m.append(']');
            textes.push_back(std::move(m));
        }
    }
    squelette.append(texte.constData() + lu, texte.size() - lu);
    textes[0] = std::move(squelette);

    std::vector<QJsonDocument> lus(textes.size());
    std::atomic<std::size_t> suivant{0};
    std::atomic<bool> echec{false};
    taches::enParallele(taches::Pool::Requetes, fils, [&](int) {
        for (std::size_t k = suivant.fetch_add(1); k < textes.size(); k = suivant.fetch_add(1)) {
            QJsonParseError e{};
            lus[k] = QJsonDocument::fromJson(textes[k], &e);
            if (e.error != QJsonParseError::NoError || (k == 0 ? !lus[k].isObject() : !lus[k].isArray()))
                echec = true;
        }
    });
    if (echec) return QJsonDocument::fromJson(texte, erreur);

    QJsonObject o = lus[0].object();
    std::size_t k = 1;
    for (const Tableau& t : tableaux) {
        QJsonArray tout;
        for (std::size_t m = 0; m < t.morceaux.size(); ++m, ++k)
            for (const QJsonValue& v : lus[k].array()) tout.append(v);
        o.insert(t.cle, tout);
    }
    if (erreur != nullptr) *erreur = QJsonParseError{};
    return QJsonDocument(o);
}

}  // namespace vantorel
