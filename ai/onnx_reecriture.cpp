/*
 * Rewrites ONNX graphs at the level of protocol buffer fields, without a generated parser.
 * scannerMessage splits a message into fields that point into the source bytes; the rewriting
 * steps copy the fields they do not change byte for byte and re-encode the others, level by level
 * up to the model. One path converts a single-precision graph to half precision with Cast nodes at
 * its borders, the other replaces groups of nodes by GlobalAveragePool. Since a field holds
 * pointers and not data, the source buffer must stay unchanged during a rewrite. The file
 * functions load the whole graph, convert it in memory and only then write.
 */
#include "ai/onnx_reecriture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/model/file_access.h"

namespace vantorel::ai {

namespace {

// The largest graph read: a protocol buffer message holds at most 2 GB.
constexpr std::uint64_t kGrapheOctetsMax = std::uint64_t(2) << 30;

using Octets = std::vector<uint8_t>;

bool onnxEchec(std::string* erreur, const std::string& m) {
    if (erreur != nullptr) *erreur = m;
    return false;
}

// Reads a base-128 varint, low seven bits first: AC 02 gives 0x2C + (2 << 7) = 300. p moves past
// the bytes read even on failure, while *v is written only on success.
bool lireVarint(const uint8_t*& p, const uint8_t* fin, uint64_t* v) {
    uint64_t r = 0;
    for (int i = 0; i < 10; ++i) {
        if (p >= fin) return false;
        const uint8_t b = *p++;
        // Nine bytes have filled 63 bits, so the tenth can add only bit 63 and must be the last.
        if (i == 9) {
            if (b & 0x80) return false;
            r |= uint64_t(b & 1) << 63;
            *v = r;
            return true;
        }
        r |= uint64_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            *v = r;
            return true;
        }
    }
    return false;
}

// The inverse of lireVarint: 300 is written as AC 02. The push after the loop gives 0 its one
// byte.
void ecrireVarint(Octets& o, uint64_t v) {
    while (v >= 0x80) {
        o.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    o.push_back(static_cast<uint8_t>(v));
}

// Field 9 with wire type 2 gives (9 << 3) | 2 = 0x4A.
void ecrireTag(Octets& o, int numero, int type) { ecrireVarint(o, (uint64_t(uint32_t(numero)) << 3) | uint32_t(type)); }

// d must not point into o, because the insertion can reallocate it.
void ecrireDelimite(Octets& o, int numero, const uint8_t* d, uint64_t n) {
    ecrireTag(o, numero, 2);
    ecrireVarint(o, n);
    o.insert(o.end(), d, d + n);
}
void ecrireDelimite(Octets& o, int numero, const Octets& d) { ecrireDelimite(o, numero, d.data(), d.size()); }
void ecrireDelimite(Octets& o, int numero, const std::string& s) {
    ecrireDelimite(o, numero, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Takes the tag, the length and the payload as they stood, so fields this code does not know
// survive unchanged.
void copier(Octets& o, const ChampProto& c) { o.insert(o.end(), c.debut, c.debut + c.tailleBrute); }

std::string texte(const ChampProto& c) { return std::string(reinterpret_cast<const char*>(c.donnees), c.longueur); }

// A field that is not length-delimited fails before *champs is touched, so a sub-message with the
// wrong wire type is refused like an unreadable one.
bool scanner(const ChampProto& c, std::vector<ChampProto>* champs, bool zero = false) {
    return c.typeFil == 2 && scannerMessage(c.donnees, c.longueur, champs, zero);
}

// The last length-delimited field `numero` as text.
std::string chaine(const std::vector<ChampProto>& champs, int numero) {
    std::string r;
    // A later occurrence replaces an earlier one, as protocol buffers prescribe for a singular
    // field. An absent field and an empty one both give an empty string.
    for (const ChampProto& c : champs)
        if (c.numero == numero && c.typeFil == 2) r = texte(c);
    return r;
}

// --- float16 conversion ---

struct Contexte {
    std::set<std::string> gardes;          // kept in single precision
    std::vector<std::string> entrees;      // float graph inputs
    std::vector<std::string> sorties;      // float graph outputs
    // The same names as in the two vectors, for lookup; the vectors keep graph order, which fixes
    // the order of the Cast nodes.
    std::set<std::string> entreesSet, sortiesSet;
};

// Appends the tensor under its own field number, so it serves initialisers and attribute tensors
// alike. Single-precision values, from float_data or raw_data, come out as one raw_data field of
// half-precision values: 3 floats in 12 bytes become 6 bytes. The type is looked up before
// anything is written, because fields may come in any order.
bool convertirTenseur(const ChampProto& champ, Octets& o, std::string* erreur) {
    std::vector<ChampProto> f;
    if (!scanner(champ, &f)) return onnxEchec(erreur, "tenseur illisible");
    const ChampProto* type = nullptr;
    for (const ChampProto& c : f)
        if (c.numero == 2 && c.typeFil == 0) {
            type = &c;
            break;
        }
    // 1 is FLOAT in ONNX. Tensors of another type, such as integer shapes, or with no stated type
    // are copied as they are.
    if (type == nullptr || type->valeur != 1) {
        copier(o, champ);
        return true;
    }
    Octets t;
    t.reserve(champ.longueur / 2 + 16);
    std::vector<uint16_t> valeurs;
    // n must be a multiple of 4, which the callers below ensure. memcpy is used because values
    // inside a message have no guaranteed alignment.
    auto ajouter = [&](const uint8_t* p, uint64_t n) {
        valeurs.reserve(valeurs.size() + n / 4);
        for (uint64_t i = 0; i < n; i += 4) {
            float v;
            std::memcpy(&v, p + i, 4);
            valeurs.push_back(flottantVersFp16(v));
        }
    };
    for (const ChampProto& c : f) {
        if (c.numero == 2 && c.typeFil == 0) {
            // 0x10 is the tag of field 2 as a varint, and 0x0A is 10, FLOAT16 in ONNX.
            t.push_back(0x10);
            t.push_back(0x0A);
        } else if (c.numero == 3 || c.numero == 13 || c.numero == 14) {
            // Values held elsewhere cannot be converted here; copying these fields would leave a
            // tensor whose stated type and data disagree.
            return onnxEchec(erreur, "tenseur a donnees externes ou segmentees : non pris en charge");
        } else if (c.numero == 4) {
            // An unpacked value arrives as a 4-byte field of its own, a packed run as one
            // length-delimited field. Both forms are appended in the order met.
            if (c.typeFil == 5)
                ajouter(c.donnees, 4);
            else if (c.typeFil == 2) {
                if (c.longueur % 4 != 0) return onnxEchec(erreur, "float_data de longueur incoherente");
                ajouter(c.donnees, c.longueur);
            } else
                return onnxEchec(erreur, "float_data d'un codage inattendu");
        } else if (c.numero == 9) {
            if (c.typeFil != 2 || c.longueur % 4 != 0)
                return onnxEchec(erreur, "raw_data de longueur incoherente pour du fp32");
            ajouter(c.donnees, c.longueur);
        } else {
            // The dimensions and the name stay valid, since the number of elements does not
            // change.
            copier(t, c);
        }
    }
    // Written even when there are no values, then with length 0.
    ecrireTag(t, 9, 2);
    ecrireVarint(t, valeurs.size() * 2);
    const std::size_t base = t.size();
    t.resize(base + valeurs.size() * 2);
    // ONNX stores raw_data low byte first, so 0x3C00 goes out as 00 3C.
    for (std::size_t i = 0; i < valeurs.size(); ++i) {
        t[base + 2 * i] = static_cast<uint8_t>(valeurs[i]);
        t[base + 2 * i + 1] = static_cast<uint8_t>(valeurs[i] >> 8);
    }
    ecrireDelimite(o, champ.numero, t);
    return true;
}

// Appends a Cast node as field 1 of a graph. cible is the ONNX type to produce: 0x0A for half
// precision, 0x01 for single precision.
void ecrireCast(Octets& o, const std::string& entree, const std::string& sortie, const std::string& nom,
                uint8_t cible) {
    Octets n;
    ecrireDelimite(n, 1, entree);
    ecrireDelimite(n, 2, sortie);
    ecrireDelimite(n, 3, nom);
    ecrireDelimite(n, 4, std::string("Cast"));
    // An encoded attribute named "to". 0x18 is field 3 as a varint, so cible must stay below 0x80
    // to fit its single byte. A0 01 is the two-byte tag of field 20, (20 << 3) = 160, and its
    // value 2 marks an integer attribute.
    const uint8_t attribut[] = {0x0A, 0x02, 't', 'o', 0x18, cible, 0xA0, 0x01, 0x02};
    ecrireDelimite(n, 5, attribut, sizeof attribut);
    ecrireDelimite(o, 1, n);
}

// Re-encodes one node for half precision: names at the graph's border gain a suffix, tensors in
// attributes are converted, the rest is copied. The suffix must match the one convertirGraphe
// gives its Cast nodes, or the border tensors would no longer connect.
bool reconstruireNoeud(const ChampProto& champ, const Contexte& cx, Octets& o, std::string* erreur) {
    std::vector<ChampProto> f;
    if (!scanner(champ, &f)) return onnxEchec(erreur, "noeud illisible");
    // Settled before the loop, since the operator's name may follow the attributes in the message.
    const bool estCast = chaine(f, 4) == "Cast";
    Octets n;
    n.reserve(champ.longueur + 16);
    for (const ChampProto& c : f) {
        if ((c.numero == 1 || c.numero == 2) && c.typeFil == 2) {
            const std::string nom = texte(c);
            const std::set<std::string>& liste = c.numero == 1 ? cx.entreesSet : cx.sortiesSet;
            if (liste.count(nom))
                ecrireDelimite(n, c.numero, nom + "__fp16");
            else
                copier(n, c);
        } else if (c.numero == 5) {
            std::vector<ChampProto> a;
            if (!scanner(c, &a)) return onnxEchec(erreur, "attribut illisible");
            const bool to = estCast && chaine(a, 1) == "to";
            Octets at;
            at.reserve(c.longueur + 8);
            for (const ChampProto& x : a) {
                // One tensor or a list of tensors; the value of a Constant node arrives this way.
                if (x.numero == 5 || x.numero == 10) {
                    if (!convertirTenseur(x, at, erreur)) return false;
                } else if (x.numero == 6 || x.numero == 11) {
                    // Nested graphs are not walked, so their tensors would stay in single
                    // precision beside converted ones.
                    return onnxEchec(erreur, "sous-graphe dans un attribut : non pris en charge");
                } else if (x.numero == 22 || x.numero == 23) {
                    return onnxEchec(erreur, "tenseur creux : non pris en charge");
                } else if (to && x.numero == 3 && x.typeFil == 0 && x.valeur == 1) {
                    // A Cast to FLOAT (1) must now give FLOAT16 (10), or its result would clash
                    // with the converted tensors it meets. A Cast to another type keeps its
                    // target.
                    at.push_back(0x18);
                    at.push_back(0x0A);
                } else {
                    copier(at, x);
                }
            }
            ecrireDelimite(n, 5, at);
        } else {
            copier(n, c);
        }
    }
    ecrireDelimite(o, 1, n);
    return true;
}

// The elem_type of a ValueInfoProto's tensor type (0 when absent).
bool typeElement(const ChampProto& vi, std::string* nom, uint64_t* type) {
    std::vector<ChampProto> f;
    if (!scanner(vi, &f)) return false;
    *nom = chaine(f, 1);
    *type = 0;
    for (const ChampProto& t : f) {
        // Goes down from the type (2) to the tensor type (1) and its element type (1). A value
        // that is not a tensor leaves *type at 0, so convertirGraphe gives it no Cast.
        if (t.numero != 2) continue;
        std::vector<ChampProto> tp;
        if (!scanner(t, &tp)) return false;
        for (const ChampProto& tt : tp) {
            if (tt.numero != 1) continue;
            std::vector<ChampProto> te;
            if (!scanner(tt, &te)) return false;
            for (const ChampProto& e : te)
                if (e.numero == 1 && e.typeFil == 0) *type = e.valeur;
        }
    }
    return true;
}

// Declared types must follow the converted data, so FLOAT becomes FLOAT16 while shapes and other
// types are copied. The result is written as field 13, so this suits intermediate values only;
// graph inputs and outputs keep their declaration.
bool reecrireValueInfo(const ChampProto& vi, Octets& o, std::string* erreur) {
    std::vector<ChampProto> f;
    if (!scanner(vi, &f)) return onnxEchec(erreur, "value_info illisible");
    Octets v;
    for (const ChampProto& t : f) {
        if (t.numero != 2 || t.typeFil != 2) {
            copier(v, t);
            continue;
        }
        std::vector<ChampProto> tp;
        if (!scanner(t, &tp)) return onnxEchec(erreur, "value_info illisible");
        Octets typ;
        for (const ChampProto& tt : tp) {
            if (tt.numero != 1 || tt.typeFil != 2) {
                copier(typ, tt);
                continue;
            }
            std::vector<ChampProto> te;
            if (!scanner(tt, &te)) return onnxEchec(erreur, "value_info illisible");
            Octets ten;
            for (const ChampProto& e : te) {
                if (e.numero == 1 && e.typeFil == 0 && e.valeur == 1) {
                    // 0x08 is the tag of field 1 as a varint, 0x0A the type FLOAT16.
                    ten.push_back(0x08);
                    ten.push_back(0x0A);
                } else {
                    copier(ten, e);
                }
            }
            ecrireDelimite(typ, 1, ten);
        }
        ecrireDelimite(v, 2, typ);
    }
    ecrireDelimite(o, 13, v);
    return true;
}

// Goes over the same field list several times, because what happens to a field depends on others
// that may come later: the names to keep in single precision, the initialisers, the float inputs
// and outputs, then the writing. Callers still exchange single precision with the result: for
// input x and output y, the graph gains a Cast from x to x__fp16 at the front and one from y__fp16
// to y at the end.
bool convertirGraphe(const ChampProto& graphe, Octets& o, std::string* erreur) {
    std::vector<ChampProto> f;
    if (!scanner(graphe, &f)) return onnxEchec(erreur, "graphe illisible");
    Contexte cx;
    for (const ChampProto& c : f) {
        if (c.numero != 1 || c.typeFil != 2) continue;
        std::vector<ChampProto> n;
        if (!scanner(c, &n)) return onnxEchec(erreur, "noeud illisible");
        const std::string op = chaine(n, 4);
        std::vector<std::string> entrees;
        for (const ChampProto& x : n)
            if (x.numero == 1 && x.typeFil == 2) entrees.push_back(texte(x));
        // An optional input that is left out is either past the end of the list or an empty name;
        // neither is a tensor to keep.
        auto garder = [&](std::size_t i) {
            if (i < entrees.size() && !entrees[i].empty()) cx.gardes.insert(entrees[i]);
        };
        // ONNX takes the scales of these two operators in single precision only. They are input 2
        // of Resize, whose input 1 is kept with them, and input 1 of Upsample.
        if (op == "Resize") {
            garder(1);
            garder(2);
        } else if (op == "Upsample") {
            garder(1);
        }
    }
    std::set<std::string> initialiseurs;
    for (const ChampProto& c : f) {
        if (c.numero == 15) return onnxEchec(erreur, "initialiseur creux : non pris en charge");
        if (c.numero != 5) continue;
        std::vector<ChampProto> t;
        if (!scanner(c, &t)) return onnxEchec(erreur, "initialiseur illisible");
        initialiseurs.insert(chaine(t, 8));
    }
    for (const ChampProto& c : f) {
        if ((c.numero != 11 && c.numero != 12) || c.typeFil != 2) continue;
        std::string nom;
        uint64_t type = 0;
        if (!typeElement(c, &nom, &type)) return onnxEchec(erreur, "entree ou sortie du graphe illisible");
        // Values of another type, such as integer token ids, cross the border without a Cast.
        if (nom.empty() || type != 1) continue;
        if (c.numero == 11) {
            // A graph may also list an initialiser among its inputs. Its data is converted in
            // place, so it needs no Cast. The test on insert keeps a repeated name from getting
            // two.
            if (!initialiseurs.count(nom) && cx.entreesSet.insert(nom).second) cx.entrees.push_back(nom);
        } else if (cx.sortiesSet.insert(nom).second) {
            cx.sorties.push_back(nom);
        }
    }
    Octets g;
    g.reserve(graphe.longueur / 2 + 1024);
    bool premierNoeud = true;
    for (const ChampProto& c : f) {
        if (c.numero == 13) {
            std::vector<ChampProto> v;
            if (!scanner(c, &v)) return onnxEchec(erreur, "value_info illisible");
            // A tensor kept in single precision must keep its declared type as well; the same rule
            // is applied below to its initialiser and to a Constant node that produces it.
            if (!cx.gardes.empty() && cx.gardes.count(chaine(v, 1)))
                copier(g, c);
            else if (!reecrireValueInfo(c, g, erreur))
                return false;
        } else if (c.numero == 5) {
            std::vector<ChampProto> t;
            // The result needs no check: the pass over the initialisers has already scanned this
            // same field with success.
            scanner(c, &t);
            if (!cx.gardes.empty() && cx.gardes.count(chaine(t, 8)))
                copier(g, c);
            else if (!convertirTenseur(c, g, erreur))
                return false;
        } else if (c.numero == 1) {
            if (c.typeFil != 2) return onnxEchec(erreur, "noeud d'un codage inattendu");
            // ONNX wants nodes in topological order, so the input casts go before the first node,
            // which may already read their results.
            if (premierNoeud) {
                premierNoeud = false;
                for (const std::string& e : cx.entrees) ecrireCast(g, e, e + "__fp16", "cast_entree_" + e, 0x0A);
            }
            std::vector<ChampProto> n;
            if (!scanner(c, &n)) return onnxEchec(erreur, "noeud illisible");
            bool constanteGardee = false;
            // The scales may come from a Constant node instead of an initialiser; converting its
            // value would give the operator the wrong type.
            if (!cx.gardes.empty() && chaine(n, 4) == "Constant")
                for (const ChampProto& x : n)
                    if (x.numero == 2 && x.typeFil == 2 && cx.gardes.count(texte(x))) constanteGardee = true;
            if (constanteGardee)
                copier(g, c);
            else if (!reconstruireNoeud(c, cx, g, erreur))
                return false;
        } else {
            copier(g, c);
        }
    }
    // The nodes now produce the suffixed names, and these casts give the original output names
    // back in single precision. They come last because they read what the nodes before them
    // compute.
    for (const std::string& s : cx.sorties) ecrireCast(g, s + "__fp16", s, "cast_sortie_" + s, 0x01);
    ecrireDelimite(o, 7, g);
    return true;
}

// --- global means ---

struct Noeud {
    const ChampProto* champ = nullptr;
    std::string nom, op;
    std::vector<std::string> entrees, sorties;
};

// Replaces each group of nodes whose names share a prefix ending in the mark by one
// GlobalAveragePool, and sets *compte to the number of groups. A group must have a CumSum fed from
// outside and exactly one result used outside; otherwise the whole rewrite fails. A graph without
// such names succeeds with 0.
bool reecrireMoyennes(const ChampProto& graphe, Octets& o, int* compte, std::string* erreur) {
    std::vector<ChampProto> f;
    if (!scanner(graphe, &f, true)) return onnxEchec(erreur, "graphe illisible");
    std::set<std::string> sortiesGraphe;
    std::vector<Noeud> noeuds;
    // Keyed by the address of a field's first byte, which is unique to it, so the writing loop can
    // find a node's index again.
    std::map<const uint8_t*, std::size_t> indexDe;
    for (const ChampProto& c : f) {
        if (c.numero == 12 && c.typeFil == 2) {
            std::vector<ChampProto> v;
            if (!scanner(c, &v, true)) return onnxEchec(erreur, "graphe illisible");
            for (const ChampProto& x : v)
                if (x.numero == 1 && x.typeFil == 2) sortiesGraphe.insert(texte(x));
        } else if (c.numero == 1 && c.typeFil == 2) {
            std::vector<ChampProto> n;
            if (!scanner(c, &n, true)) return onnxEchec(erreur, "noeud illisible");
            Noeud r;
            r.champ = &c;
            for (const ChampProto& x : n) {
                if (x.typeFil != 2) continue;
                if (x.numero == 1) r.entrees.push_back(texte(x));
                if (x.numero == 2) r.sorties.push_back(texte(x));
                if (x.numero == 3) r.nom = texte(x);
                if (x.numero == 4) r.op = texte(x);
            }
            indexDe[c.debut] = noeuds.size();
            noeuds.push_back(std::move(r));
        }
    }
    static const std::string kMarque = "/sca/sca.0/";
    std::map<std::string, std::vector<std::size_t>> groupes;
    for (std::size_t i = 0; i < noeuds.size(); ++i) {
        const std::size_t p = noeuds[i].nom.find(kMarque);
        // The key runs up to and including the mark: /b1/sca/sca.0/CumSum falls in the group
        // /b1/sca/sca.0/. Indexes are added in graph order, so front() is the earliest member.
        if (p != std::string::npos) groupes[noeuds[i].nom.substr(0, p + kMarque.size())].push_back(i);
    }
    struct Remplacement {
        std::string cle, entree, sortie;
    };
    std::map<std::size_t, Remplacement> remplacements;
    std::set<std::size_t> retires;
    for (const auto& [cle, membres] : groupes) {
        std::set<std::string> sortiesGroupe;
        const std::set<std::size_t> dedans(membres.begin(), membres.end());
        for (std::size_t i : membres) sortiesGroupe.insert(noeuds[i].sorties.begin(), noeuds[i].sorties.end());
        std::string externe;
        bool trouve = false;
        // The tensor to average is the first input of a CumSum that no member produces; a CumSum
        // fed from inside the group is passed over.
        for (std::size_t i : membres)
            if (noeuds[i].op == "CumSum" && !noeuds[i].entrees.empty() && !sortiesGroupe.count(noeuds[i].entrees[0])) {
                externe = noeuds[i].entrees[0];
                trouve = true;
            }
        // Gathers the group's results that outside nodes read or that are graph outputs. There
        // must be exactly one, since the pool has a single output to offer.
        std::set<std::string> utilisees;
        for (std::size_t i = 0; i < noeuds.size(); ++i) {
            if (dedans.count(i)) continue;
            for (const std::string& e : noeuds[i].entrees)
                if (sortiesGroupe.count(e)) utilisees.insert(e);
        }
        for (const std::string& s : sortiesGroupe)
            if (sortiesGraphe.count(s)) utilisees.insert(s);
        if (!trouve || utilisees.size() != 1) return onnxEchec(erreur, "sous-graphe " + cle + " impossible a isoler");
        // The pool takes over the name of that result, so its readers need no change, and the
        // position of the first member, ahead of them.
        remplacements[membres.front()] = {cle, externe, *utilisees.begin()};
        retires.insert(membres.begin(), membres.end());
    }
    Octets g;
    g.reserve(graphe.longueur + 64);
    for (const ChampProto& c : f) {
        // Entries for tensors inside a removed group would describe names that no longer exist.
        // value_info is optional in ONNX, so all of it is dropped.
        if (c.numero == 13) continue;
        if (c.numero == 1 && c.typeFil == 2) {
            const std::size_t i = indexDe[c.debut];
            // Has to come before the test on retires, which holds the first member too; in the
            // other order the group would vanish without its replacement.
            if (auto it = remplacements.find(i); it != remplacements.end()) {
                Octets n;
                ecrireDelimite(n, 1, it->second.entree);
                ecrireDelimite(n, 2, it->second.sortie);
                ecrireDelimite(n, 3, it->second.cle + "GlobalAveragePool");
                ecrireDelimite(n, 4, std::string("GlobalAveragePool"));
                ecrireDelimite(g, 1, n);
                continue;
            }
            if (retires.count(i)) continue;
        }
        copier(g, c);
    }
    ecrireDelimite(o, 7, g);
    *compte = static_cast<int>(remplacements.size());
    return true;
}

bool lireFichier(const std::string& chemin, Octets* octets, std::string* erreur) {
    // A regular file within its bound, opened without waiting on a FIFO or a device.
    engine::FichierRegulier f = engine::ouvrirFichierRegulier(chemin, kGrapheOctetsMax);
    if (!f.ouvert()) return onnxEchec(erreur, "impossible de lire " + chemin);
    if (f.taille() == 0) return onnxEchec(erreur, "fichier vide ou illisible : " + chemin);
    octets->resize(static_cast<std::size_t>(f.taille()));
    std::size_t lu = 0;
    // read may return less than asked or be interrupted by a signal, so the loop goes on until the
    // size taken at opening is reached. If the file ends earlier, for instance because it shrank
    // meanwhile, the length test below fails.
    while (lu < octets->size()) {
        const ssize_t n = ::read(f.descripteur(), octets->data() + lu, octets->size() - lu);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lu += std::size_t(n);
    }
    if (lu != octets->size()) return onnxEchec(erreur, "lecture incomplete de " + chemin);
    return true;
}

}  // namespace

// Splits one level only: a nested message stays a raw payload until it is scanned in turn. An
// empty message succeeds with no fields. On failure *champs holds just the fields read so far.
bool scannerMessage(const uint8_t* octets, uint64_t taille, std::vector<ChampProto>* champs, bool numeroZeroAdmis) {
    champs->clear();
    const uint8_t* p = octets;
    const uint8_t* fin = octets + taille;
    while (p < fin) {
        ChampProto c;
        c.debut = p;
        uint64_t tag = 0;
        if (!lireVarint(p, fin, &tag)) return false;
        c.numero = static_cast<int32_t>(tag >> 3);
        c.typeFil = static_cast<int32_t>(tag & 7);
        // Protocol buffers do not allow field number 0. The flag lets the rewriting of the means
        // carry such fields through instead of refusing the graph.
        if (c.numero == 0 && !numeroZeroAdmis) return false;
        switch (c.typeFil) {
            case 0:
                if (!lireVarint(p, fin, &c.valeur)) return false;
                break;
            case 1:
            case 5: {
                const uint64_t n = c.typeFil == 1 ? 8 : 4;
                if (uint64_t(fin - p) < n) return false;
                c.donnees = p;
                c.longueur = n;
                p += n;
                break;
            }
            case 2: {
                uint64_t n = 0;
                // n is compared with the bytes left, not added to p first, so a huge declared
                // length cannot carry the pointer past the buffer.
                if (!lireVarint(p, fin, &n) || n > uint64_t(fin - p)) return false;
                c.donnees = p;
                c.longueur = n;
                p += n;
                break;
            }
            default:
                // Wire types 3 and 4, the group markers, and the undefined 6 and 7 end the scan,
                // as their extent is not handled here.
                return false;
        }
        // Counted from the tag on, which is what copier needs to reproduce the field.
        c.tailleBrute = uint64_t(p - c.debut);
        champs->push_back(c);
    }
    return true;
}

// Limits non-zero magnitudes to the range 1e-7 to 10000 before converting, so a tiny weight does
// not become zero and a large one, infinity included, stays finite: 1e-7 gives 0x0002 and 10000
// gives 0x70E2. Zero keeps its sign. A NaN fails all the comparisons and goes through unlimited.
uint16_t flottantVersFp16(float v) {
    if (v > 0.0f && v < 1e-7f)
        v = 1e-7f;
    else if (v < 0.0f && v > -1e-7f)
        v = -1e-7f;
    else if (v > 10000.0f)
        v = 10000.0f;
    else if (v < -10000.0f)
        v = -10000.0f;
    uint32_t b;
    std::memcpy(&b, &v, 4);
    const uint16_t s = static_cast<uint16_t>((b >> 16) & 0x8000);
    const uint32_t e = (b >> 23) & 0xFF;
    const uint32_t m = b & 0x7FFFFF;
    // Only a NaN still has this exponent, since infinities were limited above; it becomes a quiet
    // NaN with the same sign.
    if (e == 255) return s | 0x7C00 | 0x0200;
    if (e >= 143) return s | 0x7C00;
    auto arrondir = [](uint32_t valeur, uint32_t decalage) {
        uint32_t h = valeur >> decalage;
        const uint32_t reste = valeur & ((1u << decalage) - 1);
        const uint32_t moitie = 1u << (decalage - 1);
        // Rounds to nearest, and a tie goes to the even result.
        if (reste > moitie || (reste == moitie && (h & 1))) ++h;
        return h;
    };
    // Moves the exponent bias from 127 to 15 and drops 13 of the 23 mantissa bits: 1.0 has e = 127
    // and gives 15 << 10 = 0x3C00. Exponent and mantissa are rounded as one number, so a carry out
    // of the mantissa raises the exponent as it should.
    if (e >= 113) return static_cast<uint16_t>(s | arrondir(((e - 112) << 23) | m, 13));
    // Below 2^-14 the result is subnormal: the implicit leading 1 is made explicit, and the shift
    // grows as the exponent falls, from 14 at e = 112 to 24 at e = 102.
    if (e >= 102) return static_cast<uint16_t>(s | arrondir(m | 0x800000, 126 - e));
    return s;
}

// source and *sortie must be different vectors, because the output is cleared before the source is
// scanned. On failure *sortie may hold part of a model. A model without a graph field is an error.
bool convertirOnnxEnFp16(const std::vector<uint8_t>& source, std::vector<uint8_t>* sortie, std::string* erreur) {
    if (sortie == nullptr) return onnxEchec(erreur, "sortie nulle");
    sortie->clear();
    sortie->reserve(source.size() / 2 + 1024);
    std::vector<ChampProto> f;
    if (!scannerMessage(source.data(), source.size(), &f))
        return onnxEchec(erreur, "le fichier n'est pas un graphe ONNX lisible");
    bool graphe = false;
    for (const ChampProto& c : f) {
        if (c.numero == 7 && c.typeFil == 2) {
            std::string m;
            if (!convertirGraphe(c, *sortie, &m)) return onnxEchec(erreur, "conversion fp16 : " + m);
            graphe = true;
        } else {
            copier(*sortie, c);
        }
    }
    return graphe || onnxEchec(erreur, "le fichier ne porte aucun graphe");
}

bool deriverOnnxFp16(const std::string& source, const std::string& destination, std::string* erreur) {
    Octets entree, sortie;
    if (!lireFichier(source, &entree, erreur)) return false;
    if (!convertirOnnxEnFp16(entree, &sortie, erreur)) return false;
    // Releases the source bytes before the write; clear() would keep the allocation.
    Octets().swap(entree);
    // A regular file only, never a link: a FIFO at the name would wait for a
    // reader, a link would be written through.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                          0644);
    struct stat st {};
    const int drapeaux = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    // The checks use the open descriptor and not the name, so the file tested is the file written.
    // O_NONBLOCK was wanted for the opening only and is cleared here. Once fdopen succeeds the
    // stream owns the descriptor; until then it has to be closed by hand.
    std::FILE* f = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && drapeaux >= 0 &&
                           ::fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK) == 0
                       ? ::fdopen(fd, "wb")
                       : nullptr;
    if (f == nullptr) {
        if (fd >= 0) ::close(fd);
        return onnxEchec(erreur, "impossible d'ecrire " + destination);
    }
    const bool ecrit = std::fwrite(sortie.data(), 1, sortie.size(), f) == sortie.size();
    // fclose stands first so that the stream is closed even after a short write. It also reports
    // errors that appear only when the last buffered bytes are flushed.
    if (std::fclose(f) != 0 || !ecrit) {
        std::error_code ec;
        std::filesystem::remove(destination, ec);
        return onnxEchec(erreur, "ecriture incomplete de " + destination);
    }
    return true;
}

// *sortie and *remplaces are set only on success, and either pointer may be null. A graph with
// nothing to replace still succeeds, with a count of 0.
bool remplacerMoyennesLocalesParGlobales(const std::vector<uint8_t>& source, std::vector<uint8_t>* sortie,
                                         int* remplaces, std::string* erreur) {
    std::vector<ChampProto> f;
    if (!scannerMessage(source.data(), source.size(), &f, true)) return onnxEchec(erreur, "modele ONNX illisible");
    Octets o;
    o.reserve(source.size() + 64);
    int compte = 0;
    bool graphe = false;
    for (const ChampProto& c : f) {
        if (c.numero == 7 && c.typeFil == 2) {
            std::string m;
            if (!reecrireMoyennes(c, o, &compte, &m)) return onnxEchec(erreur, m.empty() ? "graphe illisible" : m);
            graphe = true;
        } else {
            copier(o, c);
        }
    }
    if (!graphe) return onnxEchec(erreur, "modele ONNX sans graphe");
    if (sortie != nullptr) *sortie = std::move(o);
    if (remplaces != nullptr) *remplaces = compte;
    return true;
}

bool deriverGrapheMoyennesGlobales(const std::string& source, const std::string& destination, std::string* erreur) {
    Octets entree;
    if (!lireFichier(source, &entree, erreur)) return false;
    Octets sortie;
    int compte = 0;
    if (!remplacerMoyennesLocalesParGlobales(entree, &sortie, &compte, erreur)) return false;
    // Here a count of 0 is a failure, found before a folder or file is created.
    if (compte == 0) return onnxEchec(erreur, "aucune moyenne locale a remplacer");
    std::error_code ec;
    const std::filesystem::path dest(destination);
    // An error is not reported on its own: the opening below then fails and gives the message.
    if (dest.has_parent_path()) std::filesystem::create_directories(dest.parent_path(), ec);
    const std::string temporaire = destination + ".partiel";
    {
        std::ofstream out(temporaire, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(sortie.data()), static_cast<std::streamsize>(sortie.size()));
        // Closed before the test, because the last buffered bytes are flushed here and a full disk
        // may show only now.
        out.close();
        if (!out) return onnxEchec(erreur, "ecriture impossible : " + temporaire);
    }
    // The finished file takes the final name in one step, so a reader of destination does not meet
    // a half-written graph.
    if (std::rename(temporaire.c_str(), destination.c_str()) != 0)
        return onnxEchec(erreur, std::string("renommage impossible : ") + std::strerror(errno));
    return true;
}

}  // namespace vantorel::ai
