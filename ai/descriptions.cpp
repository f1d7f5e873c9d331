/*
 * Turns a typed list of French or English words into COCO category ids and French labels.
 * interpreterDescription splits the text, normaliserMot folds each piece to plain lower case, and
 * chercherMot tries looser and looser forms of it against an index of the vocabulary folded by the
 * same function. Pieces that match nothing go to motsProches, whose suggestions end up in the
 * message for the user. The tables are built on first use and stay constant afterwards, so
 * references and pointers into them remain valid while the program runs.
 */
#include "ai/descriptions.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace vantorel::ai {
namespace {

// Maps a folded word to the position of its entry in vocabulaire(). The static is initialised
// once, even when several threads make the first call together.
const std::map<std::string, std::size_t>& indexDesMots() {
    static const std::map<std::string, std::size_t> index = [] {
        std::map<std::string, std::size_t> m;
        const auto& v = vocabulaire();
        // The table's order matters: emplace keeps the first insertion, so if two entries share a
        // folded form, the earlier one owns it. Within one entry repeats are harmless: "océan" and
        // "ocean" both fold to "ocean".
        for (std::size_t e = 0; e < v.size(); ++e)
            for (const char* mot : v[e].mots) {
                std::string f = normaliserMot(mot);
                // A word made only of separators folds to nothing and must not become a key.
                if (!f.empty()) m.emplace(std::move(f), e);
            }
        return m;
    }();
    return index;
}

// Exact lookup of a form that is already folded. *forme is written only on a match, so the failed
// attempts of chercherMot leave it untouched. The result points into the static table and is not
// to be freed.
const EntreeVocabulaire* trouver(const std::string& f, std::string* forme) {
    const auto& index = indexDesMots();
    const auto it = index.find(f);
    if (it == index.end()) return nullptr;
    if (forme) *forme = f;
    return &vocabulaire()[it->second];
}

bool finitPar(const std::string& s, std::string_view fin) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the ending.
    return s.size() >= fin.size() && s.compare(s.size() - fin.size(), fin.size(), fin) == 0;
}

// Byte edit distance in two rows.
std::size_t distanceEdition(const std::string& a, const std::string& b) {
    // prec holds the costs for the first i - 1 bytes of a and cour those for the first i; column j
    // stands for the first j bytes of b.
    std::vector<std::size_t> prec(b.size() + 1), cour(b.size() + 1);
    // Starting from an empty a, reaching j bytes of b takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) prec[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cour[0] = i;
        // The three choices are dropping a byte of a, inserting a byte of b, or pairing the two at
        // a cost of 1 when they differ. Swapped neighbours count as two changes, so "chein" and
        // "chien" are at distance 2, while "chin" and "chien" are at 1.
        for (std::size_t j = 1; j <= b.size(); ++j)
            cour[j] = std::min({prec[j] + 1, cour[j - 1] + 1, prec[j - 1] + (a[i - 1] != b[j - 1] ? 1u : 0u)});
        std::swap(prec, cour);
    }
    // The swap has put the last finished row in prec. With an empty a the loop does not run, and
    // the first row already gives the size of b.
    return prec[b.size()];
}

}  // namespace

// The COCO panoptic categories: id, English name, and whether it is a countable thing (true) or a
// background surface (false). The ids have gaps, for instance 11 is followed by 13, so an id is
// not a position in this table and lookups must compare ids.
const std::vector<CategorieCoco>& categoriesCoco() {
    static const std::vector<CategorieCoco> table = {
        {1, "person", true}, {2, "bicycle", true}, {3, "car", true}, {4, "motorcycle", true},
        {5, "airplane", true}, {6, "bus", true}, {7, "train", true}, {8, "truck", true}, {9, "boat", true},
        {10, "traffic light", true}, {11, "fire hydrant", true}, {13, "stop sign", true},
        {14, "parking meter", true}, {15, "bench", true}, {16, "bird", true}, {17, "cat", true},
        {18, "dog", true}, {19, "horse", true}, {20, "sheep", true}, {21, "cow", true}, {22, "elephant", true},
        {23, "bear", true}, {24, "zebra", true}, {25, "giraffe", true}, {27, "backpack", true},
        {28, "umbrella", true}, {31, "handbag", true}, {32, "tie", true}, {33, "suitcase", true},
        {34, "frisbee", true}, {35, "skis", true}, {36, "snowboard", true}, {37, "sports ball", true},
        {38, "kite", true}, {39, "baseball bat", true}, {40, "baseball glove", true}, {41, "skateboard", true},
        {42, "surfboard", true}, {43, "tennis racket", true}, {44, "bottle", true}, {46, "wine glass", true},
        {47, "cup", true}, {48, "fork", true}, {49, "knife", true}, {50, "spoon", true}, {51, "bowl", true},
        {52, "banana", true}, {53, "apple", true}, {54, "sandwich", true}, {55, "orange", true},
        {56, "broccoli", true}, {57, "carrot", true}, {58, "hot dog", true}, {59, "pizza", true},
        {60, "donut", true}, {61, "cake", true}, {62, "chair", true}, {63, "couch", true},
        {64, "potted plant", true}, {65, "bed", true}, {67, "dining table", true}, {70, "toilet", true},
        {72, "tv", true}, {73, "laptop", true}, {74, "mouse", true}, {75, "remote", true},
        {76, "keyboard", true}, {77, "cell phone", true}, {78, "microwave", true}, {79, "oven", true},
        {80, "toaster", true}, {81, "sink", true}, {82, "refrigerator", true}, {84, "book", true},
        {85, "clock", true}, {86, "vase", true}, {87, "scissors", true}, {88, "teddy bear", true},
        {89, "hair drier", true}, {90, "toothbrush", true},
        {92, "banner", false}, {93, "blanket", false}, {95, "bridge", false}, {100, "cardboard", false},
        {107, "counter", false}, {109, "curtain", false}, {112, "door-stuff", false}, {118, "floor-wood", false},
        {119, "flower", false}, {122, "fruit", false}, {125, "gravel", false}, {128, "house", false},
        {130, "light", false}, {133, "mirror-stuff", false}, {138, "net", false}, {141, "pillow", false},
        {144, "platform", false}, {145, "playingfield", false}, {147, "railroad", false}, {148, "river", false},
        {149, "road", false}, {151, "roof", false}, {154, "sand", false}, {155, "sea", false},
        {156, "shelf", false}, {159, "snow", false}, {161, "stairs", false}, {166, "tent", false},
        {168, "towel", false}, {171, "wall-brick", false}, {175, "wall-stone", false}, {176, "wall-tile", false},
        {177, "wall-wood", false}, {178, "water-other", false}, {180, "window-blind", false},
        {181, "window-other", false}, {184, "tree-merged", false}, {185, "fence-merged", false},
        {186, "ceiling-merged", false}, {187, "sky-other-merged", false}, {188, "cabinet-merged", false},
        {189, "table-merged", false}, {190, "floor-other-merged", false}, {191, "pavement-merged", false},
        {192, "mountain-merged", false}, {193, "grass-merged", false}, {194, "dirt-merged", false},
        {195, "paper-merged", false}, {196, "food-other-merged", false}, {197, "building-other-merged", false},
        {198, "rock-merged", false}, {199, "wall-other-merged", false}, {200, "rug-merged", false},
    };
    return table;
}

// An unknown id gives an empty string rather than null, so the result can be used as text without
// a test.
const char* nomCategorieCoco(int id) {
    for (const CategorieCoco& c : categoriesCoco())
        if (c.id == id) return c.nom;
    return "";
}

// An unknown id gives false, the same answer as a background category. A caller that must tell
// them apart can check for an empty nomCategorieCoco.
bool categorieEstUneChose(int id) {
    for (const CategorieCoco& c : categoriesCoco())
        if (c.id == id) return c.chose;
    return false;
}

// The words a user may type. An entry holds the French label shown back, the COCO ids it selects
// and its accepted spellings. Broad entries overlap narrow ones on purpose of meaning: "eau"
// selects 178, 155 and 148, while "mer" selects 155 alone. The ids should exist in
// categoriesCoco(), since nothing here checks them.
const std::vector<EntreeVocabulaire>& vocabulaire() {
    // Spellings may keep their accents, hyphens and apostrophes, as they are folded before use,
    // but must be UTF-8. Regular plurals are also found by chercherMot, so the forms that really
    // need listing are irregular ones such as "knives" or "children". A new entry placed earlier
    // takes precedence for shared words and for equally close suggestions.
    static const std::vector<EntreeVocabulaire> v = {
        {"Ciel", {187},
         {"ciel", "sky", "nuage", "nuages", "cloud", "clouds", "firmament"}},
        {"Végétation", {184, 193, 119},
         {"végétation", "vegetation", "verdure", "feuillage", "foliage", "plantes", "greenery"}},
        {"Arbre", {184},
         {"arbre", "arbres", "tree", "trees", "forêt", "forest", "bois", "woods", "buisson", "buissons",
          "bush", "bushes", "haie", "hedge", "palmier", "sapin"}},
        {"Herbe", {193},
         {"herbe", "herbes", "grass", "pelouse", "lawn", "gazon", "prairie", "meadow", "pré", "champ", "field"}},
        {"Fleur", {119},
         {"fleur", "fleurs", "flower", "flowers", "bouquet", "rose", "roses", "tulipe"}},
        {"Eau", {178, 155, 148},
         {"eau", "water", "lac", "lake", "étang", "pond", "plan d'eau"}},
        {"Mer", {155},
         {"mer", "sea", "seas", "océan", "océans", "ocean", "vagues", "waves", "vague", "wave", "plage",
          "beach"}},
        {"Rivière", {148},
         {"rivière", "rivières", "river", "rivers", "fleuve", "fleuves", "ruisseau", "ruisseaux", "stream",
          "creek", "torrent", "canal"}},
        {"Montagne", {192},
         {"montagne", "montagnes", "mountain", "mountains", "colline", "collines", "hill", "hills", "sommet",
          "peak", "massif"}},
        {"Rocher", {198},
         {"rocher", "rochers", "rock", "rocks", "roche", "roches", "pierre", "pierres", "stone", "stones",
          "falaise", "cliff", "caillou", "cailloux"}},
        {"Neige", {159},
         {"neige", "snow", "neiges", "enneigé", "snowy", "glacier", "glace", "ice"}},
        {"Sable", {154},
         {"sable", "sand", "sables", "sands", "dune", "dunes", "désert", "desert"}},
        {"Terre", {194},
         {"terre", "dirt", "boue", "mud", "sentier", "chemin", "path", "trail"}},
        {"Gravier", {125},
         {"gravier", "graviers", "gravel", "gravillons"}},
        {"Bâtiment", {197, 128},
         {"bâtiment", "bâtiments", "building", "buildings", "immeuble", "immeubles", "édifice", "tour",
          "tower", "gratte-ciel", "skyscraper", "église", "church", "château", "castle"}},
        {"Maison", {128},
         {"maison", "maisons", "house", "houses", "home", "villa", "chalet", "cabane", "hut", "cottage"}},
        {"Toit", {151},
         {"toit", "toits", "roof", "roofs", "toiture"}},
        {"Pont", {95},
         {"pont", "ponts", "bridge", "bridges", "passerelle", "viaduc"}},
        {"Route", {149},
         {"route", "road", "roads", "rue", "street", "streets", "chaussée", "autoroute", "highway", "asphalte",
          "asphalt"}},
        {"Trottoir", {191},
         {"trottoir", "trottoirs", "pavement", "sidewalk", "sidewalks", "pavé", "pavés", "dalles"}},
        {"Voie ferrée", {147},
         {"voie ferrée", "railroad", "railway", "rails", "chemin de fer", "railroads", "railways"}},
        {"Quai", {144},
         {"quai", "quais", "platform", "platforms", "embarcadère", "ponton", "jetée", "pier"}},
        {"Terrain de sport", {145},
         {"terrain de sport", "terrains de sport", "playingfield", "playing field", "sports field", "stade",
          "stadium", "court", "terrain"}},
        {"Clôture", {185},
         {"clôture", "clôtures", "fence", "fences", "barrière", "barrières", "grillage", "palissade"}},
        {"Tente", {166},
         {"tente", "tentes", "tent", "tents", "chapiteau", "camping"}},
        {"Bannière", {92},
         {"bannière", "bannières", "banner", "banners", "drapeau", "drapeaux", "flag", "flags", "banderole",
          "affiche", "poster"}},
        {"Mur", {171, 175, 176, 177, 199},
         {"mur", "wall", "murs", "walls", "cloison", "paroi"}},
        {"Mur de brique", {171},
         {"mur de brique", "murs de brique", "brick wall", "brique", "briques", "brick", "bricks"}},
        {"Mur de pierre", {175},
         {"mur de pierre", "murs de pierre", "stone wall", "stone walls", "muret", "maçonnerie"}},
        {"Carrelage", {176},
         {"carrelage", "carrelages", "tile", "tiles", "carreaux", "faïence", "wall tile", "mosaïque"}},
        {"Lambris", {177},
         {"lambris", "boiserie", "boiseries", "paneling", "panelling", "wood wall"}},
        {"Sol", {190, 118},
         {"sol", "floor", "plancher", "ground", "par terre", "dallage intérieur"}},
        {"Parquet", {118},
         {"parquet", "parquets", "wood floor", "wooden floor", "hardwood", "floorboards", "lattes"}},
        {"Plafond", {186},
         {"plafond", "plafonds", "ceiling", "ceilings", "voûte", "poutres"}},
        {"Porte", {112},
         {"porte", "portes", "door", "doors", "portail", "portails", "gate", "entrée", "doorway"}},
        {"Fenêtre", {181, 180},
         {"fenêtre", "fenêtres", "window", "windows", "vitre", "vitres", "baie vitrée", "hublot", "vitrail"}},
        {"Store", {180},
         {"store", "stores", "blind", "blinds", "volet", "volets", "shutter", "shutters", "persienne",
          "persiennes"}},
        {"Rideau", {109},
         {"rideau", "rideaux", "curtain", "curtains", "voilage", "drape", "drapes", "tenture"}},
        {"Miroir", {133},
         {"miroir", "miroirs", "mirror", "mirrors", "glace murale", "reflet"}},
        {"Lumière", {130},
         {"lumière", "lumières", "light", "lights", "lampe", "lampes", "lamp", "lamps", "lustre", "chandelier",
          "ampoule", "bulb"}},
        {"Escalier", {161},
         {"escalier", "escaliers", "stairs", "stair", "staircase", "marches", "steps"}},
        {"Étagère", {156},
         {"étagère", "étagères", "shelf", "shelves", "rayonnage", "rayonnages", "bibliothèque", "bookshelf"}},
        {"Placard", {188},
         {"placard", "placards", "cabinet", "cabinets", "armoire", "armoires", "commode", "buffet", "cupboard",
          "wardrobe"}},
        {"Comptoir", {107},
         {"comptoir", "comptoirs", "counter", "counters", "plan de travail", "bar", "zinc"}},
        {"Table", {67, 189},
         {"table", "tables", "dining table", "bureau", "desk", "table à manger"}},
        {"Chaise", {62},
         {"chaise", "chaises", "chair", "chairs", "fauteuil", "fauteuils", "armchair", "tabouret", "stool",
          "siège", "seat"}},
        {"Canapé", {63},
         {"canapé", "canapés", "couch", "couches", "sofa", "sofas", "divan", "banquette"}},
        {"Lit", {65},
         {"lit", "lits", "bed", "beds", "matelas", "mattress", "couchette"}},
        {"Coussin", {141},
         {"coussin", "coussins", "pillow", "pillows", "oreiller", "oreillers", "cushion", "cushions"}},
        {"Couverture", {93},
         {"couverture", "couvertures", "blanket", "blankets", "plaid", "couette", "duvet", "drap", "sheet"}},
        {"Serviette", {168},
         {"serviette", "serviettes", "towel", "towels", "essuie", "torchon"}},
        {"Tapis", {200},
         {"tapis", "rug", "rugs", "carpet", "carpets", "moquette", "paillasson", "doormat"}},
        {"Papier", {195},
         {"papier", "papiers", "paper", "papers", "journal", "newspaper", "feuille de papier", "documents",
          "magazine"}},
        {"Carton", {100},
         {"carton", "cartons", "cardboard", "box", "boxes", "boîte", "boîtes", "caisse", "colis"}},
        {"Filet", {138},
         {"filet", "filets", "net", "nets", "filet de pêche", "hamac"}},
        {"Banc", {15},
         {"banc", "bancs", "bench", "benches"}},
        {"Toilettes", {70},
         {"toilettes", "toilette", "toilet", "toilets", "wc", "cuvette", "lavabo toilettes"}},
        {"Évier", {81},
         {"évier", "éviers", "sink", "sinks", "lavabo", "lavabos", "vasque", "washbasin"}},
        {"Personne", {1},
         {"personne", "personnes", "person", "people", "gens", "humain", "humains", "human", "humans", "homme",
          "hommes", "man", "men", "femme", "femmes", "woman", "women", "enfant", "enfants", "child",
          "children", "kid", "kids", "bébé", "baby", "garçon", "boy", "fille", "girl", "foule", "crowd",
          "passant", "passants", "mannequin", "modèle", "model", "sujet humain", "silhouette", "quelqu'un",
          "individu", "corps", "body"}},
        {"Chien", {18},
         {"chien", "dog", "chiens", "dogs", "chiot", "puppy", "toutou"}},
        {"Chat", {17},
         {"chat", "chats", "cat", "cats", "chaton", "chatons", "kitten", "minou"}},
        {"Oiseau", {16},
         {"oiseau", "oiseaux", "bird", "birds", "mouette", "pigeon", "canard", "duck", "goéland", "moineau"}},
        {"Cheval", {19},
         {"cheval", "horse", "horses", "poney", "pony", "jument", "étalon"}},
        {"Mouton", {20},
         {"mouton", "moutons", "sheep", "brebis", "agneau", "lamb", "chèvre", "goat"}},
        {"Vache", {21},
         {"vache", "vaches", "cow", "cows", "taureau", "bull", "boeuf", "veau", "cattle"}},
        {"Éléphant", {22},
         {"éléphant", "éléphants", "elephant", "elephants"}},
        {"Ours", {23},
         {"ours", "bear", "bears", "grizzly", "ourson"}},
        {"Zèbre", {24},
         {"zèbre", "zèbres", "zebra", "zebras"}},
        {"Girafe", {25},
         {"girafe", "girafes", "giraffe", "giraffes"}},
        {"Animal", {16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
         {"animal", "animaux", "animals", "bête", "bêtes", "faune", "wildlife", "créature"}},
        {"Vélo", {2},
         {"vélo", "vélos", "bicycle", "bicycles", "bike", "bikes", "bicyclette", "cycliste"}},
        {"Voiture", {3},
         {"voiture", "voitures", "car", "cars", "auto", "automobile", "taxi", "berline"}},
        {"Moto", {4},
         {"moto", "motos", "motorcycle", "motorcycles", "motorbike", "scooter", "mobylette"}},
        {"Avion", {5},
         {"avion", "avions", "airplane", "airplanes", "plane", "planes", "aircraft", "jet"}},
        {"Bus", {6},
         {"bus", "autobus", "autocar", "car de tourisme", "coach", "buses"}},
        {"Train", {7},
         {"train", "trains", "locomotive", "tramway", "tram", "métro", "wagon"}},
        {"Camion", {8},
         {"camion", "camions", "truck", "trucks", "camionnette", "van", "lorry", "pick-up"}},
        {"Bateau", {9},
         {"bateau", "bateaux", "boat", "boats", "navire", "voilier", "ship", "barque", "kayak", "yacht"}},
        {"Véhicule", {2, 3, 4, 5, 6, 7, 8, 9},
         {"véhicule", "véhicules", "vehicle", "vehicles", "trafic", "traffic", "circulation"}},
        {"Feu de circulation", {10},
         {"feu de circulation", "feux de circulation", "traffic light", "traffic lights", "feu rouge",
          "feux tricolores", "signal lumineux"}},
        {"Borne d'incendie", {11},
         {"borne d'incendie", "bornes d'incendie", "fire hydrant", "hydrant", "bouche d'incendie"}},
        {"Panneau stop", {13},
         {"panneau stop", "panneaux stop", "stop sign", "stop", "stop signs"}},
        {"Parcmètre", {14},
         {"parcmètre", "parcmètres", "parking meter", "horodateur", "horodateurs"}},
        {"Sac à dos", {27},
         {"sac à dos", "sacs à dos", "backpack", "backpacks", "cartable", "rucksack"}},
        {"Parapluie", {28},
         {"parapluie", "parapluies", "umbrella", "umbrellas", "ombrelle", "parasol"}},
        {"Sac à main", {31},
         {"sac à main", "sacs à main", "handbag", "handbags", "sac", "sacoche"}},
        {"Cravate", {32},
         {"cravate", "cravates", "tie", "ties", "noeud papillon"}},
        {"Valise", {33},
         {"valise", "valises", "suitcase", "suitcases", "bagage", "bagages", "luggage"}},
        {"Frisbee", {34},
         {"frisbee", "frisbees", "disque volant"}},
        {"Skis", {35},
         {"ski", "skis", "skieur", "skieurs"}},
        {"Snowboard", {36},
         {"snowboard", "snowboards", "surf des neiges"}},
        {"Ballon", {37},
         {"ballon", "ballons", "ball", "balls", "balle", "balles", "sports ball", "football"}},
        {"Cerf-volant", {38},
         {"cerf-volant", "cerfs-volants", "kite", "kites"}},
        {"Batte", {39},
         {"batte", "battes", "baseball bat", "bat", "batte de baseball"}},
        {"Gant de baseball", {40},
         {"gant de baseball", "gants de baseball", "baseball glove", "gant", "gants", "glove"}},
        {"Skateboard", {41},
         {"skateboard", "skateboards", "planche à roulettes", "skate"}},
        {"Planche de surf", {42},
         {"planche de surf", "planches de surf", "surfboard", "surfboards", "surf"}},
        {"Raquette", {43},
         {"raquette", "raquettes", "tennis racket", "racket", "rackets", "racquet"}},
        {"Bouteille", {44},
         {"bouteille", "bouteilles", "bottle", "bottles", "flacon", "gourde"}},
        {"Verre à vin", {46},
         {"verre à vin", "verres à vin", "wine glass", "wine glasses", "verre", "verres", "glass", "coupe"}},
        {"Tasse", {47},
         {"tasse", "tasses", "cup", "cups", "mug", "mugs", "gobelet"}},
        {"Fourchette", {48},
         {"fourchette", "fourchettes", "fork", "forks"}},
        {"Couteau", {49},
         {"couteau", "couteaux", "knife", "knives"}},
        {"Cuillère", {50},
         {"cuillère", "cuillères", "spoon", "spoons", "cuiller"}},
        {"Bol", {51},
         {"bol", "bols", "bowl", "bowls", "saladier"}},
        {"Couverts", {48, 49, 50},
         {"couverts", "cutlery", "silverware", "ustensiles"}},
        {"Banane", {52},
         {"banane", "bananes", "banana", "bananas"}},
        {"Pomme", {53},
         {"pomme", "pommes", "apple", "apples"}},
        {"Sandwich", {54},
         {"sandwich", "sandwichs", "sandwiches", "burger", "hamburger", "panini"}},
        {"Orange", {55},
         {"orange", "oranges", "agrume", "agrumes", "mandarine", "clémentine"}},
        {"Brocoli", {56},
         {"brocoli", "brocolis", "broccoli"}},
        {"Carotte", {57},
         {"carotte", "carottes", "carrot", "carrots"}},
        {"Hot-dog", {58},
         {"hot-dog", "hot-dogs", "hot dog", "hot dogs", "saucisse"}},
        {"Pizza", {59},
         {"pizza", "pizzas"}},
        {"Beignet", {60},
         {"beignet", "beignets", "donut", "donuts", "doughnut", "doughnuts"}},
        {"Gâteau", {61},
         {"gâteau", "gâteaux", "cake", "cakes", "tarte", "pâtisserie", "pastry"}},
        {"Fruit", {122, 52, 53, 55},
         {"fruit", "fruits", "corbeille de fruits"}},
        {"Nourriture", {196, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 122},
         {"nourriture", "food", "plat", "plats", "repas", "meal", "aliment", "aliments", "assiette", "dish",
          "cuisine", "dessert", "légume", "légumes", "vegetable", "vegetables"}},
        {"Plante en pot", {64},
         {"plante en pot", "plantes en pot", "potted plant", "potted plants", "plante", "pot de fleurs",
          "plante verte"}},
        {"Télévision", {72},
         {"télévision", "télévisions", "television", "tv", "télé", "téléviseur", "écran", "screen"}},
        {"Ordinateur portable", {73},
         {"ordinateur portable", "ordinateurs portables", "laptop", "laptops", "ordinateur", "computer",
          "notebook"}},
        {"Souris", {74},
         {"souris", "mouse", "computer mouse"}},
        {"Télécommande", {75},
         {"télécommande", "télécommandes", "remote", "remote control", "remotes"}},
        {"Clavier", {76},
         {"clavier", "claviers", "keyboard", "keyboards"}},
        {"Téléphone", {77},
         {"téléphone", "téléphones", "phone", "phones", "cell phone", "smartphone", "smartphones", "mobile",
          "portable"}},
        {"Micro-ondes", {78},
         {"micro-ondes", "microwave", "microwaves", "four à micro-ondes"}},
        {"Four", {79},
         {"four", "fours", "oven", "ovens", "cuisinière", "stove"}},
        {"Grille-pain", {80},
         {"grille-pain", "toaster", "toasters"}},
        {"Réfrigérateur", {82},
         {"réfrigérateur", "réfrigérateurs", "refrigerator", "fridge", "frigo", "frigos", "fridges"}},
        {"Livre", {84},
         {"livre", "livres", "book", "books", "bouquin", "roman"}},
        {"Horloge", {85},
         {"horloge", "horloges", "clock", "clocks", "pendule", "montre", "réveil"}},
        {"Vase", {86},
         {"vase", "vases", "urne", "amphore"}},
        {"Ciseaux", {87},
         {"ciseaux", "scissors", "paire de ciseaux"}},
        {"Ours en peluche", {88},
         {"ours en peluche", "teddy bear", "teddy bears", "peluche", "peluches", "nounours", "doudou"}},
        {"Sèche-cheveux", {89},
         {"sèche-cheveux", "hair drier", "hair dryer", "hairdryer", "séchoir"}},
        {"Brosse à dents", {90},
         {"brosse à dents", "brosses à dents", "toothbrush", "toothbrushes"}},
    };
    return v;
}

// Folds text to a comparison key: lower case, no accents, and single spaces in place of
// punctuation. "Plan d'Eau !" becomes "plan d eau" and "Sac à dos" becomes "sac a dos". The result
// is ASCII, and folding it again changes nothing. Text without a usable character gives an empty
// string.
std::string normaliserMot(const std::string& mot) {
    std::string s;
    // Adds a space only after a non-space, which rules out leading and doubled spaces however many
    // separators follow each other.
    auto separateur = [&s] {
        if (!s.empty() && s.back() != ' ') s.push_back(' ');
    };
    const std::size_t n = mot.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(mot[i]);
        if (c < 0x80) {
            // Hyphens and apostrophes count as spaces, so "hot-dog" and "hot dog" share one key.
            // Digits and ASCII signs outside this list are kept as they are.
            if (std::string_view(" \t\n\r-'_.!?:;\"()/").find(char(c)) != std::string_view::npos) separateur();
            else s.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : char(c));
            ++i;
        } else if (c == 0xC3) {
            // A lead byte at the very end has no second byte to read; it counts as a separator and
            // ends the scan.
            if (i + 1 >= n) {
                separateur();
                break;
            }
            const unsigned char d0 = static_cast<unsigned char>(mot[i + 1]);
            // In UTF-8 the second bytes of lower-case accented letters lie 0x20 above their
            // capitals, so one subtraction merges the cases: é (0xA9) and É (0x89) both become
            // 0x89, which gives "e".
            const unsigned char d = d0 > 0x9F ? d0 - 0x20 : d0;
            const char* f = nullptr;
            // ÿ is tested before folding, because its folded value, 0x9F, is the byte of ß.
            // Characters that get no letter in this chain, such as ß, ø or ×, leave f null and
            // split the word.
            if (d0 == 0xBF) f = "y";
            else if (d >= 0x80 && d <= 0x85) f = "a";
            else if (d == 0x86) f = "ae";
            else if (d == 0x87) f = "c";
            else if (d >= 0x88 && d <= 0x8B) f = "e";
            else if (d >= 0x8C && d <= 0x8F) f = "i";
            else if (d == 0x91) f = "n";
            else if (d >= 0x92 && d <= 0x96) f = "o";
            else if (d >= 0x99 && d <= 0x9C) f = "u";
            else if (d == 0x9D) f = "y";
            if (f) s += f;
            else separateur();
            i += 2;
        } else if (c == 0xC5) {
            // Œ and œ become two letters, so "bœuf" finds the vocabulary's "boeuf". Other letters
            // with this lead byte act as separators.
            if (i + 1 < n && (static_cast<unsigned char>(mot[i + 1]) == 0x92 || static_cast<unsigned char>(mot[i + 1]) == 0x93))
                s += "oe";
            else separateur();
            i += 2;
        } else {
            separateur();
            // The lead byte gives the character's length, so the whole character makes one
            // separator. The typographic apostrophe takes three bytes, and "l’eau" folds to "l
            // eau" just as it does with the plain one. The step may pass the end, which the loop
            // condition allows.
            i += c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        }
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // A separator at the end of the text has left one space that would defeat exact lookups.
    return s;
}

// Finds the entry for a text already folded by normaliserMot, going from the strictest reading to
// the loosest: as typed, singular, each word singular, then without its article. The first hit
// wins, and null means that no reading is known.
const EntreeVocabulaire* chercherMot(const std::string& m, std::string* forme) {
    if (m.empty()) return nullptr;
    // The exact form must come first because some singulars end in s: "ours" would otherwise be
    // cut to "our".
    if (const EntreeVocabulaire* e = trouver(m, forme)) return e;
    // Regular plurals: "sapins" is not listed but gives "sapin". The minimum of four bytes leaves
    // short words such as "gaz" or "bus" whole.
    if (m.size() >= 4 && (m.back() == 's' || m.back() == 'x'))
        if (const EntreeVocabulaire* e = trouver(m.substr(0, m.size() - 1), forme)) return e;
    // French plurals in -aux: "chevaux" first fails as "chevau", then becomes "chev" + "al" and
    // finds "cheval".
    if (m.size() >= 5 && finitPar(m, "aux"))
        if (const EntreeVocabulaire* e = trouver(m.substr(0, m.size() - 3) + "al", forme)) return e;
    // Removing the last letter is not enough when several words are plural. "plantes vertes"
    // becomes "plante verte" here, and "plans d eau" becomes "plan d eau".
    std::string joint;
    bool change = false;
    // The end of the text counts as a final space: j is then m.size(), and i moves one past it,
    // which stops the loop.
    for (std::size_t i = 0; i <= m.size();) {
        const std::size_t j = std::min(m.find(' ', i), m.size());
        std::string mot = m.substr(i, j - i);
        if (mot.size() >= 4 && (mot.back() == 's' || mot.back() == 'x')) mot.pop_back(), change = true;
        if (!joint.empty()) joint += ' ';
        joint += mot;
        i = j + 1;
    }
    // Without a change the joined text equals m, which has already been looked up.
    if (change)
        if (const EntreeVocabulaire* e = trouver(joint, forme)) return e;
    // Articles come last, so a listed phrase starting with one would still match whole. "l " is
    // what remains of an elided "l'".
    for (const char* article : {"les ", "des ", "le ", "la ", "l ", "un ", "une ", "the ", "a ", "an ", "some "}) {
        const std::string_view a(article);
        // The strict size comparison leaves at least one byte after the article. The remainder
        // goes through all the steps again, so "les chevaux" reaches "cheval"; the recursion ends
        // because the text gets shorter at each call.
        if (m.size() > a.size() && m.compare(0, a.size(), a) == 0)
            if (const EntreeVocabulaire* e = chercherMot(m.substr(a.size()), forme)) return e;
    }
    return nullptr;
}

// Trims the ends only and keeps inner spacing, case and accents, since the result is shown to the
// user.
std::string rognerEspaces(const std::string& texte) {
    const char* blancs = " \t\n\r";
    const std::size_t a = texte.find_first_not_of(blancs);
    // Text that is empty or all blank stops here, so the search from the end below is certain to
    // find a character.
    if (a == std::string::npos) return {};
    return texte.substr(a, texte.find_last_not_of(blancs) - a + 1);
}

// Sorts the pieces of the text into known terms and unknown ones, both in the order typed. An
// empty text gives an empty description. Repeated terms are kept here and merged later by
// categories() and libelle().
Description interpreterDescription(const std::string& texte) {
    Description d;
    for (std::size_t i = 0; i <= texte.size();) {
        // Commas and semicolons separate the terms; spaces do not, so "sac à dos" stays one term.
        // The last piece runs to the end of the text.
        const std::size_t j = std::min(texte.find_first_of(",;", i), texte.size());
        const std::string piece = rognerEspaces(texte.substr(i, j - i));
        // Advancing before the checks below lets them use continue without looping on the same
        // piece.
        i = j + 1;
        // Doubled or trailing commas leave empty pieces: "ciel,,mer" gives two terms.
        if (piece.empty()) continue;
        const std::string f = normaliserMot(piece);
        // A piece such as "!!" folds to nothing. It is dropped rather than reported as unknown, as
        // there is no word to quote.
        if (f.empty()) continue;
        std::string forme;
        if (const EntreeVocabulaire* e = chercherMot(f, &forme)) {
            // Keeps both what was typed and what matched: "Les chevaux" is stored with the form
            // "cheval", the label "Cheval" and category 19.
            d.termes.push_back({piece, forme, e->libelle, e->categories});
            continue;
        }
        d.inconnus.push_back(piece);
        // Suggestions from all unknown pieces share one list. Each piece adds at most three
        // labels, and a label already proposed by an earlier piece is not repeated.
        for (std::string& l : motsProches(piece, 3))
            if (std::find(d.suggestions.begin(), d.suggestions.end(), l) == d.suggestions.end())
                d.suggestions.push_back(std::move(l));
    }
    return d;
}

// Merges the ids of the terms, keeping the order of first appearance. "ciel, mer, eau" gives 187,
// 155, 178, 148: the 155 of "eau" is already there. The lists are short enough for a linear
// search.
std::vector<int> Description::categories() const {
    std::vector<int> r;
    for (const TermeDecrit& t : termes)
        for (int c : t.categories)
            if (std::find(r.begin(), r.end(), c) == r.end()) r.push_back(c);
    return r;
}

// Joins the labels of the terms for display and drops repeats, so "chien, dog" gives just "Chien".
// With no known term the result is empty.
std::string Description::libelle() const {
    std::vector<std::string> vus;
    std::string r;
    for (const TermeDecrit& t : termes) {
        if (std::find(vus.begin(), vus.end(), t.libelle) != vus.end()) continue;
        if (!r.empty()) r += ", ";
        r += t.libelle;
        vus.push_back(t.libelle);
    }
    return r;
}

// Proposes up to nombre labels for a word that was not recognised, nearest first. An entry is
// judged by its closest spelling and kept if that is within two edits. The result may be shorter
// than asked, or empty.
std::vector<std::string> motsProches(const std::string& mot, std::size_t nombre) {
    const std::string q = normaliserMot(mot);
    if (nombre == 0 || q.empty()) return {};
    struct Candidat {
        std::size_t distance;
        std::size_t entree;
    };
    std::vector<Candidat> candidats;
    const auto& v = vocabulaire();
    for (std::size_t e = 0; e < v.size(); ++e) {
        // Starts at the largest value, so an entry without a usable spelling cannot pass the limit
        // below.
        std::size_t meilleure = SIZE_MAX;
        for (const char* m : v[e].mots) {
            // Both sides are folded, so a missing accent or a capital costs nothing in the
            // distance.
            const std::string f = normaliserMot(m);
            if (f.empty()) continue;
            std::size_t d = distanceEdition(q, f);
            const std::size_t court = std::min(q.size(), f.size());
            // When one word begins with the whole of the other, over at least three bytes, the
            // distance is capped so that long endings still qualify. "chiennes" is 3 edits from
            // "chien" but counts as 1; the unfinished "cam" is 3 from "camion" but counts as 2. An
            // exact match keeps its 0.
            if (court >= 3 && q.compare(0, court, f, 0, court) == 0) d = std::min<std::size_t>(d, f.size() <= q.size() ? 1 : 2);
            meilleure = std::min(meilleure, d);
        }
        // For one or two bytes only an exact match counts, because two edits can turn any two-byte
        // word into any other.
        if (meilleure <= 2 && (q.size() >= 3 || meilleure == 0)) candidats.push_back({meilleure, e});
    }
    // The stable sort keeps the vocabulary's order among equal distances, so the same word gives
    // the same suggestions every time.
    std::stable_sort(candidats.begin(), candidats.end(),
                     [](const Candidat& a, const Candidat& b) { return a.distance < b.distance; });
    std::vector<std::string> r;
    for (const Candidat& c : candidats) {
        if (r.size() >= nombre) break;
        std::string l = v[c.entree].libelle;
        // Checks the label because the list holds labels, not entries: two entries carrying the
        // same label would show up as one.
        if (std::find(r.begin(), r.end(), l) == r.end()) r.push_back(std::move(l));
    }
    return r;
}

// The accepted spellings as written in the table, with their accents, rather than folded keys. The
// list is built once and shared by reference.
const std::vector<std::string>& motsDuVocabulaire() {
    static const std::vector<std::string> mots = [] {
        std::vector<std::string> m;
        for (const EntreeVocabulaire& e : vocabulaire())
            for (const char* w : e.mots) m.emplace_back(w);
        // unique removes only neighbouring duplicates, so it needs the sort. The order is by byte:
        // words starting with an accented letter come after those starting with z.
        std::sort(m.begin(), m.end());
        m.erase(std::unique(m.begin(), m.end()), m.end());
        return m;
    }();
    return mots;
}

// Quotes the user's text as typed, apart from the blanks at its ends.
std::string messageRienTrouve(const std::string& texte) {
    return "Rien ne correspond à « " + rognerEspaces(texte) + " » dans cette photo";
}

std::string messageMotsInconnus(const Description& d) {
    // An empty result tells the caller that all the words were understood and there is nothing to
    // show.
    if (d.inconnus.empty()) return {};
    std::string liste;
    for (const std::string& p : d.inconnus) {
        if (!liste.empty()) liste += ", ";
        liste += "« " + p + " »";
    }
    // The parentheses make the choice of singular or plural happen before the text is appended.
    // Two unknown pieces give "Mots inconnus : « xq », « zz »."
    std::string m = (d.inconnus.size() == 1 ? "Mot inconnu : " : "Mots inconnus : ") + liste + ".";
    // With nothing close enough to propose, the message points to the field's list instead.
    if (d.suggestions.empty()) return m + " Les mots reconnus sont ceux de la liste du champ.";
    std::string s;
    for (const std::string& l : d.suggestions) {
        if (!s.empty()) s += ", ";
        s += l;
    }
    // The suggestions were already stripped of repeats by interpreterDescription, so they are
    // joined as they stand.
    return m + " Essayez : " + s + ".";
}

}  // namespace vantorel::ai
