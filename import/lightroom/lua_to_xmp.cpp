/*
 * Writes a parsed settings table as an XMP packet of Camera Raw properties. luaDevelopToXmp parses
 * the text and passes the tree to luaTableToXmp, which sorts the top-level entries: plain values
 * become attributes, while curves, mask containers and the Look become child elements. Attributes
 * and elements gather in two strings because source order mixes them, whereas XML wants every
 * attribute inside the opening tag. Other tables that hold something are left out and named in the
 * notes, when the caller asks for them.
 */
#include "import/lightroom/lua_to_xmp.h"

#include <array>
#include <string_view>

#include "presets/xmp_text.h"

namespace vantorel::lrcat {

namespace {

// An identifier that starts with a letter: the keys Camera Raw can name.
// Byte classes: 1 letter, 2 digit or "_".
constexpr std::array<unsigned char, 256> kLuaXmpClasses = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[std::size_t(c)] = t[std::size_t(c - 'A' + 'a')] = 1;
    for (int c = '0'; c <= '9'; ++c) t[std::size_t(c)] = 2;
    t['_'] = 2;
    return t;
}();

// Keys go into the packet unescaped as XML names, so this test is what keeps the markup well
// formed. "Exposure2012" passes; "1" and the empty name given to keys that are not text do not.
bool luaXmpCleLisible(std::string_view cle) {
    if (cle.empty() || kLuaXmpClasses[static_cast<unsigned char>(cle[0])] != 1) return false;
    for (char c : cle)
        if (kLuaXmpClasses[static_cast<unsigned char>(c)] == 0) return false;
    return true;
}

bool luaXmpCourbe(std::string_view cle) {
    return cle == "ToneCurvePV2012" || cle == "ToneCurvePV2012Red" || cle == "ToneCurvePV2012Green" ||
           cle == "ToneCurvePV2012Blue";
}

// Gives the ending of a note, added directly after the key, hence the leading space. Curves, mask
// containers and "Look" are handled before it is asked, so it sees only tables that are dropped.
const char* luaXmpRaison(std::string_view cle) {
    if (cle.find("Corrections") != std::string_view::npos || cle == "RedEyeInfo" || cle == "RetouchInfo" ||
        cle == "RetouchAreas")
        return " (corrections locales ou retouches non reprises)";
    if (cle == "ToneCurve" || cle == "ToneCurveRed" || cle == "ToneCurveGreen" || cle == "ToneCurveBlue")
        return " (courbe de l'ancien processus de rendu non reprise)";
    if (cle == "Preset") return " (preset appliqué dans Lightroom\u00A0: ses réglages sont déjà dans la photo)";
    if (cle == "PointColors") return " (couleurs ciblées de Lightroom non reprises)";
    if (cle == "LensBlur") return " (flou d'objectif de Lightroom non repris)";
    if (cle == "FilterList") return " (filtres de Lightroom non repris)";
    return " (table non traduite)";
}

// The prefix carries both the separating blank and the namespace, which lets top-level attributes
// start on new lines and those of a Look stay on one.
void luaXmpAttribut(std::string& out, std::string_view prefixe, std::string_view cle, const LuaValue& v) {
    out += prefixe;
    out += cle;
    out += "=\"";
    if (v.kind == LuaKind::Boolean) out += v.boolValue ? "True" : "False";
    else presets::ajouterEchappeXml(out, v.text);
    out += '"';
}

// Name is written even when empty, Amount only when it has text.
void luaXmpLook(std::string& out, const LuaValue& look) {
    out += "\n   <crs:Look><rdf:Description crs:Name=\"";
    presets::ajouterEchappeXml(out, look.str("Name", ""));
    out += '"';
    const std::string quantite = look.str("Amount", "");
    if (!quantite.empty()) {
        out += " crs:Amount=\"";
        presets::ajouterEchappeXml(out, quantite);
        out += '"';
    }
    // Parameters are gathered first because whether there are any decides if the description
    // closes at once or opens to hold them.
    std::string parametres;
    if (const LuaValue* p = look.field("Parameters"); p && p->kind == LuaKind::Table) {
        for (const auto& [cle, v] : p->fields) {
            // These entries are skipped without a note: unreadable keys, the table data keys,
            // nested tables and nil.
            if (!luaXmpCleLisible(cle) || cle == "RGBTable" || cle == "LookTable" || cle.rfind("Table_", 0) == 0 ||
                v.kind == LuaKind::Table || v.kind == LuaKind::Nil)
                continue;
            luaXmpAttribut(parametres, " crs:", cle, v);
        }
    }
    if (parametres.empty()) {
        out += "/></crs:Look>";
        return;
    }
    out += "><crs:Parameters><rdf:Description";
    out += parametres;
    out += "/></crs:Parameters></rdf:Description></crs:Look>";
}

}  // namespace

// Copies a tree into the node form that noeudVersXmp takes, recursing into tables. A nil item
// stays as an empty node, so positions hold; a nil field or one with an unreadable key is dropped
// silently. Booleans are lower case here, unlike in luaXmpAttribut.
NoeudCrs noeudDepuisLua(const LuaValue& valeur) {
    NoeudCrs n;
    switch (valeur.kind) {
        case LuaKind::Number:
        case LuaKind::String: n.texte = valeur.text; break;
        case LuaKind::Boolean: n.texte = valeur.boolValue ? "true" : "false"; break;
        case LuaKind::Nil: break;
        case LuaKind::Table:
            n.elements.reserve(valeur.items.size());
            for (const LuaValue& item : valeur.items) n.elements.push_back(noeudDepuisLua(item));
            for (const auto& [cle, v] : valeur.fields)
                if (v.kind != LuaKind::Nil && luaXmpCleLisible(cle)) n.champs.emplace_back(cle, noeudDepuisLua(v));
            break;
    }
    return n;
}

std::string luaTableToXmp(const LuaValue& table, std::vector<std::string>* notes) {
    std::string attributs, elements;
    for (const auto& [cle, v] : table.fields) {
        if (!luaXmpCleLisible(cle)) {
            if (notes) notes->push_back(cle + " (clé illisible)");
            continue;
        }
        switch (v.kind) {
            case LuaKind::Nil: continue;
            case LuaKind::Number:
            case LuaKind::String:
            case LuaKind::Boolean: luaXmpAttribut(attributs, "\n   crs:", cle, v); continue;
            case LuaKind::Table: break;
        }
        // An empty table carries no setting, so it yields neither an element nor a note.
        if (v.items.empty() && v.fields.empty()) continue;
        if (luaXmpCourbe(cle)) {
            elements += "\n   <crs:";
            elements += cle;
            elements += "><rdf:Seq>";
            // Points are stored flat as x, y, x, y: the items 0, 0, 255, 255 give "0, 0" and "255,
            // 255". Testing i + 1 leaves out an unpaired last value and avoids size() - 1, which
            // would wrap on a table with only fields.
            for (std::size_t i = 0; i + 1 < v.items.size(); i += 2) {
                elements += "<rdf:li>";
                presets::ajouterEchappeXml(elements, v.items[i].text);
                elements += ", ";
                presets::ajouterEchappeXml(elements, v.items[i + 1].text);
                elements += "</rdf:li>";
            }
            elements += "</rdf:Seq></crs:";
            elements += cle;
            elements += '>';
        } else if (estConteneurMasques(cle)) {
            elements += "\n   ";
            elements += noeudVersXmp(cle, noeudDepuisLua(v));
        } else if (cle == "Look") {
            luaXmpLook(elements, v);
        } else if (notes) {
            notes->push_back(cle + luaXmpRaison(cle));
        }
    }
    std::string paquet;
    // The 256 is room for the fixed wrapper text; it only saves reallocations and limits nothing.
    paquet.reserve(attributs.size() + elements.size() + 256);
    paquet += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    paquet += " <rdf:RDF xmlns:rdf=\"";
    paquet += presets::kUriRdf;
    paquet += "\">\n";
    paquet += "  <rdf:Description rdf:about=\"\"\n";
    paquet += "   xmlns:crs=\"";
    paquet += presets::kUriCameraRaw;
    paquet += '"';
    // Must stay between the namespace declaration and the ">" that closes the tag; each attribute
    // brings its own line break.
    paquet += attributs;
    paquet += '>';
    paquet += elements;
    paquet += "\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
    return paquet;
}

std::string luaDevelopToXmp(const std::string& text, std::vector<std::string>* notes, std::string* error) {
    LuaValue table;
    // An empty result means failure only, since even an empty table gives the full wrapper. The
    // notes are then untouched.
    if (!parseLua(text, &table, error)) return {};
    return luaTableToXmp(table, notes);
}

}  // namespace vantorel::lrcat
