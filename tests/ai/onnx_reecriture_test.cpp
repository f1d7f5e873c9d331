// ONNX rewriting on the wire bytes: float16 rounding, the exact layout of a
// converted graph, its refusals, the global-mean rewrite, and converted
// graphs checked by onnx.checker and run beside the float32 graph.

#include "ai/onnx_reecriture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ai/runtime/session.h"
#include "tests/support/chemin_construction.h"

namespace vantorel::ai {
namespace {

namespace fs = std::filesystem;
using Octets = std::vector<uint8_t>;

// A tiny protobuf writer for hand-made graphs.
Octets varint(uint64_t v) {
    // Low seven bits come first, and the high bit is set while more follow, so 300 (0x12C) gives
    // 0xAC then 0x02. Zero skips the loop and still takes the one byte the format needs.
    Octets o;
    while (v >= 0x80) o.push_back(uint8_t(v | 0x80)), v >>= 7;
    o.push_back(uint8_t(v));
    return o;
}
Octets operator+(Octets a, const Octets& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Tag, length, content: wire type 2 sits in the low three bits with the field number above them,
// so field 7 opens with 0x3A. The length is counted from the content, hence nested messages are
// built from the inside out.
Octets ld(int n, const Octets& contenu) { return varint(uint64_t(n) << 3 | 2) + varint(contenu.size()) + contenu; }
Octets ld(int n, const std::string& s) { return ld(n, Octets(s.begin(), s.end())); }
Octets vi(int n, uint64_t v) { return varint(uint64_t(n) << 3) + varint(v); }
// Wraps the node as field 1 of a graph. The attributes come in already encoded, tag included, and
// are appended untouched, which lets a test pass a non-minimal length or a subgraph.
Octets noeud(const std::vector<std::string>& in, const std::vector<std::string>& out, const std::string& nom,
             const std::string& op, const Octets& attributs = {}) {
    Octets n;
    for (const auto& i : in) n = n + ld(1, i);
    for (const auto& o : out) n = n + ld(2, o);
    return ld(1, n + ld(3, nom) + ld(4, op) + attributs);
}
// champ picks the graph's list: 11 for inputs, 12 for outputs, 13 for intermediate values. type is
// the ONNX element code (1 float32, 7 int64, 10 float16); no shape is written.
Octets valeur(int champ, const std::string& nom, uint64_t type) {
    return ld(champ, ld(1, nom) + ld(2, ld(1, vi(1, type))));
}
Octets modele(const Octets& graphe) { return vi(1, 8) + ld(7, graphe); }

Octets lireFichier(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Octets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(OnnxFp16, Rounding) {
    struct Cas {
        float v;
        uint16_t h;
    };
    // Nonzero magnitudes are held between 1e-7 and 10000: 0x70E2 is 8192 × (1 + 226/1024) = 10000,
    // which 65504, 70000 and infinity share, and 1e-8 becomes 0x0002 like 1e-7, whose 1.68 steps
    // of 2^-24 round to 2. Zero keeps its sign. In the last case 3.0e-5 is 503.3 such steps, hence
    // 503 = 0x01F7.
    for (const Cas& c : {Cas{1.0f, 0x3C00}, Cas{-2.0f, 0xC000}, Cas{0.0f, 0x0000}, Cas{-0.0f, 0x8000},
                         Cas{1e-8f, 0x0002}, Cas{-1e-8f, 0x8002}, Cas{1e-7f, 0x0002}, Cas{70000.0f, 0x70E2},
                         Cas{-INFINITY, 0xF0E2}, Cas{NAN, 0x7E00}, Cas{65504.0f, 0x70E2},
                         Cas{1.0f + 1.0f / 2048, 0x3C00},         // tie, to even
                         Cas{1.0f + 3.0f / 2048, 0x3C02},         // tie, to even upward
                         Cas{2047.0f / 1024 + 1.0f / 2048, 0x4000},  // carry into the exponent
                         Cas{6.1035156e-05f, 0x0400},             // smallest normal
                         Cas{3.0e-5f, 0x01F7}}) {                 // subnormal
        SCOPED_TRACE(c.v);
        EXPECT_EQ(flottantVersFp16(c.v), c.h);
    }
}

TEST(OnnxFp16, ModelsWithoutAGraphOrUnreadable) {
    Octets sortie;
    std::string erreur;
    // 0x08 alone is a tag with no value, and 0x00 names field 0, which protobuf forbids. The last
    // case is well formed at model level, but its node announces five bytes and holds one, so it
    // fails when the graph is walked and the message takes the conversion prefix.
    for (const auto& [octets, message] : std::vector<std::pair<Octets, std::string>>{
             {{}, "le fichier ne porte aucun graphe"},
             {vi(1, 8), "le fichier ne porte aucun graphe"},
             {{0x08}, "le fichier n'est pas un graphe ONNX lisible"},
             {{0x00, 0x01}, "le fichier n'est pas un graphe ONNX lisible"},
             {ld(7, Octets{0x0A, 0x05, 0x01}), "conversion fp16 : graphe illisible"}}) {
        EXPECT_FALSE(convertirOnnxEnFp16(octets, &sortie, &erreur));
        EXPECT_EQ(erreur, message);
    }
    // The input is empty here too, yet the null output is what gets reported: that argument is
    // tested first.
    EXPECT_FALSE(convertirOnnxEnFp16({}, nullptr, &erreur));
    EXPECT_EQ(erreur, "sortie nulle");
}

TEST(OnnxFp16, ExactLayoutOfAConvertedGraph) {
    // X -> Relu (an attribute whose length uses a two-byte varint) -> Y,
    // an INT64 initializer and a float one in packed float_data.
    const Octets attributLong = Octets{0x2A, 0x85, 0x00} + ld(1, "a") + vi(3, 1);  // length 5 in two bytes
    const Octets entier = ld(5, vi(1, 1) + vi(2, 7) + ld(8, "k") + ld(9, Octets(8, 0)));
    // 1.0f and -2.0f in little-endian order. They leave field 4 and come back as raw_data in field
    // 9, four bytes instead of eight, placed after the name.
    const Octets flottant = ld(5, vi(1, 2) + vi(2, 1) + ld(4, Octets{0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}) + ld(8, "w"));
    const Octets graphe = noeud({"X", "w"}, {"Y"}, "relu", "Relu", attributLong) + ld(2, "g") + entier + flottant +
                          valeur(11, "X", 1) + valeur(12, "Y", 1) + valeur(13, "V", 1);
    Octets sortie;
    std::string erreur;
    ASSERT_TRUE(convertirOnnxEnFp16(modele(graphe), &sortie, &erreur)) << erreur;

    // The attribute bytes read as the name "to", the integer t in field 3, then field 20, whose
    // two-byte tag is 0xA0 0x01, holding the attribute type INT (2).
    auto cast = [](const std::string& in, const std::string& out, const std::string& nom, uint8_t t) {
        return ld(1, ld(1, in) + ld(2, out) + ld(3, nom) + ld(4, "Cast") +
                         ld(5, Octets{0x0A, 0x02, 't', 'o', 0x18, t, 0xA0, 0x01, 0x02}));
    };
    // Input casts go ahead of the body because ONNX wants nodes in dependency order, and output
    // casts go last. X and Y stay float32 for the caller, while the inner value V turns to type
    // 10. The attribute's length is rewritten in one byte.
    const Octets attendu =
        vi(1, 8) +
        ld(7, cast("X", "X__fp16", "cast_entree_X", 0x0A) +
                  noeud({"X__fp16", "w"}, {"Y__fp16"}, "relu", "Relu", ld(5, ld(1, "a") + vi(3, 1))) + ld(2, "g") +
                  entier + ld(5, vi(1, 2) + vi(2, 10) + ld(8, "w") + ld(9, Octets{0x00, 0x3C, 0x00, 0xC0})) +
                  valeur(11, "X", 1) + valeur(12, "Y", 1) + valeur(13, "V", 10) +
                  cast("Y__fp16", "Y", "cast_sortie_Y", 0x01));
    EXPECT_EQ(sortie, attendu);
    Octets encore;
    ASSERT_TRUE(convertirOnnxEnFp16(modele(graphe), &encore, &erreur));
    EXPECT_EQ(encore, sortie);
}

TEST(OnnxFp16, AGraphInputThatIsAnInitializerGetsNoCast) {
    // B is listed as an input and also has stored data, so that data is converted in place and the
    // node reads it under its own name. Y is declared int64, so it gets neither a cast nor a new
    // name.
    const Octets graphe = noeud({"X", "B"}, {"Y"}, "n", "Add") +
                          ld(5, vi(1, 1) + vi(2, 1) + ld(8, "B") + ld(9, Octets{0, 0, 0x80, 0x3F})) +
                          valeur(11, "X", 1) + valeur(11, "B", 1) + valeur(12, "Y", 7);
    Octets sortie;
    ASSERT_TRUE(convertirOnnxEnFp16(modele(graphe), &sortie, nullptr));
    const Octets attendu =
        vi(1, 8) + ld(7, ld(1, ld(1, "X") + ld(2, "X__fp16") + ld(3, "cast_entree_X") + ld(4, "Cast") +
                                   ld(5, Octets{0x0A, 0x02, 't', 'o', 0x18, 0x0A, 0xA0, 0x01, 0x02})) +
                             noeud({"X__fp16", "B"}, {"Y"}, "n", "Add") +
                             ld(5, vi(1, 1) + vi(2, 10) + ld(8, "B") + ld(9, Octets{0x00, 0x3C})) +
                             valeur(11, "X", 1) + valeur(11, "B", 1) + valeur(12, "Y", 7));
    EXPECT_EQ(sortie, attendu);
}

TEST(OnnxFp16, Refusals) {
    const Octets tenseur = vi(2, 1) + ld(8, "t");
    // Field 14, the data location, is refused for being there at all, even at 0, its default.
    // Three bytes are not a whole number of four-byte floats, in raw_data or in float_data. The
    // last case writes the graph's field 1 as a plain integer where a nested node is expected.
    for (const auto& [graphe, message] : std::vector<std::pair<Octets, std::string>>{
             {noeud({"c"}, {"y"}, "si", "If", ld(5, ld(1, "then_branch") + ld(6, Octets{}))),
              "sous-graphe dans un attribut : non pris en charge"},
             {noeud({}, {"y"}, "c", "Constant", ld(5, ld(1, "value") + ld(5, tenseur + vi(14, 0)))),
              "tenseur a donnees externes ou segmentees : non pris en charge"},
             {ld(15, Octets{}), "initialiseur creux : non pris en charge"},
             {ld(5, tenseur + ld(9, Octets{1, 2, 3})), "raw_data de longueur incoherente pour du fp32"},
             {ld(5, tenseur + ld(4, Octets{1, 2, 3})), "float_data de longueur incoherente"},
             {vi(1, 3), "noeud d'un codage inattendu"},
         }) {
        SCOPED_TRACE(message);
        Octets sortie;
        std::string erreur;
        EXPECT_FALSE(convertirOnnxEnFp16(modele(graphe), &sortie, &erreur));
        EXPECT_EQ(erreur, "conversion fp16 : " + message);
    }
}

// The snippet sits inside double quotes for the shell, so it quotes with single ones, and the path
// must hold none. The model is checked before the snippet runs. Standard error joins the output,
// which leaves the Python trace in sortie for the failure message.
bool verifierOnnx(const fs::path& p, const std::string& python, std::string* sortie) {
    const std::string cmd = "/usr/bin/python3 -c \"import onnx,sys; m=onnx.load(sys.argv[1]); onnx.checker.check_model(m); " +
                            python + "\" '" + p.string() + "' 2>&1";
    sortie->clear();
    std::FILE* f = ::popen(cmd.c_str(), "r");
    if (f == nullptr) return false;
    char b[512];
    while (std::fgets(b, sizeof b, f)) *sortie += b;
    return ::pclose(f) == 0;
}

class GraphesOnnx : public ::testing::Test {
protected:
    void SetUp() override {
        d_ = fs::temp_directory_path() / ("arl-onnx-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(d_);
    }
    void TearDown() override { fs::remove_all(d_); }
    // EXPECT and not ASSERT, since ASSERT returns void and this returns a value. After a failure
    // the vector is empty, so callers check the size before they index.
    static std::vector<float> executer(const std::string& graphe, const TensorF32& x) {
        std::string erreur;
        std::unique_ptr<Session> s = Session::charger(graphe, Backend::Cpu, &erreur);
        EXPECT_TRUE(s) << erreur;
        TensorF32 y;
        if (s) EXPECT_TRUE(s->executer(x, &y, &erreur)) << erreur;
        return y.valeurs;
    }
    fs::path d_;
};

TEST_F(GraphesOnnx, AConvertedGraphPassesTheCheckerAndRunsCloseToFloat32) {
    const std::string source = vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR) + "/demi_precision.onnx";
    const fs::path a = d_ / "a.onnx", b = d_ / "b.onnx";
    std::string erreur;
    ASSERT_TRUE(deriverOnnxFp16(source, a.string(), &erreur)) << erreur;
    ASSERT_TRUE(deriverOnnxFp16(source, b.string(), &erreur)) << erreur;
    EXPECT_EQ(lireFichier(a), lireFichier(b));
    std::string faits;
    ASSERT_TRUE(verifierOnnx(a,
                             "g=m.graph; print([i.type.tensor_type.elem_type for i in list(g.input)+list(g.output)]); "
                             "print([(n.name,[x.i for x in n.attribute if x.name=='to']) for n in g.node if "
                             "n.op_type=='Cast']); print(sorted((t.name,t.data_type) for t in g.initializer)); "
                             "print([(v.name,v.type.tensor_type.elem_type) for v in g.value_info]); "
                             "print([n.attribute[0].t.data_type for n in g.node if n.op_type=='Constant'])",
                             &faits))
        << faits;
    // The graph keeps float32 at its two ends. Its own cast to float now targets float16 (10), its
    // cast to int64 (7) is untouched, and both initializers are float16. The value echelles and
    // the Constant's tensor stay float32.
    EXPECT_EQ(faits,
              "[1, 1]\n[('cast_entree_x', [10]), ('vers_entier', [7]), ('vers_flottant', [10]), "
              "('cast_sortie_y', [1])]\n[('bias', 10), ('w', 10)]\n[('c', 10), ('echelles', 1)]\n[1]\n");
    TensorF32 x;
    x.forme = {1, 3, 8, 8};
    for (int i = 0; i < 192; ++i) x.valeurs.push_back(std::sin(i * 0.37f) * 2.0f);
    const std::vector<float> f32 = executer(source, x), f16 = executer(a.string(), x);
    ASSERT_EQ(f32.size(), 4u * 16 * 16);
    ASSERT_EQ(f16.size(), f32.size());
    for (std::size_t i = 0; i < f32.size(); ++i) EXPECT_NEAR(f16[i], f32[i], 1e-2 * std::max(1.0f, std::fabs(f32[i])));
}

TEST_F(GraphesOnnx, AVariantWithComputedResizeScalesDoesNotOpen) {
    const std::string source =
        vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR) + "/echelles_calculees.onnx";
    const fs::path a = d_ / "a.onnx";
    std::string erreur;
    // The source opens and converts; the trouble appears when the result is loaded. A successful
    // conversion is therefore no proof that the graph runs, and the derived file needs this same
    // check.
    ASSERT_TRUE(grapheOuvrableSurCpu(source, &erreur)) << erreur;
    ASSERT_TRUE(deriverOnnxFp16(source, a.string(), &erreur)) << erreur;
    EXPECT_FALSE(grapheOuvrableSurCpu(a.string(), &erreur));
    EXPECT_FALSE(erreur.empty());
}

TEST_F(GraphesOnnx, FileLevelMessages) {
    std::string erreur;
    const fs::path vide = d_ / "vide.onnx";
    std::ofstream(vide).flush();
    EXPECT_FALSE(deriverOnnxFp16((d_ / "absent").string(), (d_ / "x").string(), &erreur));
    EXPECT_EQ(erreur, "impossible de lire " + (d_ / "absent").string());
    EXPECT_FALSE(deriverOnnxFp16(vide.string(), (d_ / "x").string(), &erreur));
    EXPECT_EQ(erreur, "fichier vide ou illisible : " + vide.string());
    const std::string source = vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR) + "/plus_un_8.onnx";
    // The folder "non" does not exist and is not created for the caller, unlike in the global-mean
    // derivation, which makes its destination's folder.
    EXPECT_FALSE(deriverOnnxFp16(source, (d_ / "non" / "x").string(), &erreur));
    EXPECT_EQ(erreur, "impossible d'ecrire " + (d_ / "non" / "x").string());
    // No writer ever opens the pipe: a reader that waits on it never ends.
    const fs::path tube = d_ / "tube.onnx", zero = d_ / "zero.onnx";
    ASSERT_EQ(::mkfifo(tube.c_str(), 0600), 0);
    // Opening this link works and reading it never reaches an end, so the refusal cannot wait for
    // a failed open or an end of file.
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    for (const fs::path& p : {tube, zero}) {
        SCOPED_TRACE(p.string());
        EXPECT_FALSE(deriverOnnxFp16(p.string(), (d_ / "x").string(), &erreur));
        EXPECT_EQ(erreur, "impossible de lire " + p.string());
        EXPECT_FALSE(fs::exists(d_ / "x"));
    }
    // A FIFO or a link at the destination is refused at once, never waited
    // on nor written through; the decoy keeps its bytes.
    const fs::path tubeSortie = d_ / "tube-sortie.onnx", lien = d_ / "lien.onnx", leurre = d_ / "leurre.onnx";
    std::ofstream(leurre) << "leurre";
    ASSERT_EQ(::mkfifo(tubeSortie.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(leurre.c_str(), lien.c_str()), 0);
    for (const fs::path& p : {tubeSortie, lien}) {
        SCOPED_TRACE(p.string());
        EXPECT_FALSE(deriverOnnxFp16(source, p.string(), &erreur));
        EXPECT_EQ(erreur, "impossible d'ecrire " + p.string());
    }
    std::ifstream lu(leurre);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lu), std::istreambuf_iterator<char>()), "leurre");
    // Only the pipe here: a regression reading the device would fill the memory.
    EXPECT_FALSE(deriverGrapheMoyennesGlobales(tube.string(), (d_ / "y").string(), &erreur));
    EXPECT_EQ(erreur, "impossible de lire " + tube.string());
    EXPECT_FALSE(fs::exists(d_ / "y"));
}

TEST_F(GraphesOnnx, LocalMeansBecomeGlobalAveragePools) {
    const std::string source = vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR) + "/moyennes_locales.onnx";
    const fs::path dest = d_ / "sous" / "global.onnx";
    std::string erreur;
    ASSERT_TRUE(deriverGrapheMoyennesGlobales(source, dest.string(), &erreur)) << erreur;
    EXPECT_FALSE(fs::exists(dest.string() + ".partiel"));
    std::string faits;
    ASSERT_TRUE(verifierOnnx(dest, "g=m.graph; print([(n.name,n.op_type,list(n.input),list(n.output)) for n in "
                                   "g.node]); print(len(g.value_info))",
                             &faits))
        << faits;
    // One pool stands for the whole group, named with the group's prefix. It still writes m, so
    // Mul needs no change, and the list of intermediate values is empty afterwards.
    EXPECT_EQ(faits,
              "[('/blocs.0/sca/sca.0/GlobalAveragePool', 'GlobalAveragePool', ['x'], ['m']), ('/blocs.0/Mul', 'Mul', "
              "['x', 'm'], ['y'])]\n0\n");
    TensorF32 x;
    x.forme = {1, 4, 8, 8};
    // 17 does not divide 64, so the channels start at different points of the cycle and their
    // means differ (0.759, 0.784, 0.809, 0.834): a mean taken over the wrong channel would show.
    for (int i = 0; i < 256; ++i) x.valeurs.push_back(float(i % 17) * 0.1f);
    const std::vector<float> y = executer(dest.string(), x);
    ASSERT_EQ(y.size(), 256u);
    for (int c = 0; c < 4; ++c) {
        double m = 0;
        for (int i = 0; i < 64; ++i) m += x.valeurs[c * 64 + i] / 64.0;
        for (int i = 0; i < 64; ++i) EXPECT_NEAR(y[c * 64 + i], x.valeurs[c * 64 + i] * m, 1e-5);
    }
    // Nothing to replace: no file.
    EXPECT_FALSE(
        deriverGrapheMoyennesGlobales(vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR) + "/plus_un_8.onnx",
                                      (d_ / "rien.onnx").string(), &erreur));
    // For a file, nothing replaced is a failure; the call on bytes, tested below, succeeds with a
    // count of 0 instead.
    EXPECT_EQ(erreur, "aucune moyenne locale a remplacer");
    EXPECT_FALSE(fs::exists(d_ / "rien.onnx"));
    EXPECT_FALSE(fs::exists(d_ / "rien.onnx.partiel"));
}

TEST(MoyennesGlobales, GroupsThatCannotBeIsolated) {
    const std::string k = "/b/sca/sca.0/";
    // Both nodes carry the prefix k, which makes them one group. s1 passes between them and s2
    // comes out, so what the added nodes read decides whether a single value leaves the group.
    const Octets chaine = noeud({"x", "a"}, {"s1"}, k + "CumSum", "CumSum") +
                          noeud({"s1", "a"}, {"s2"}, k + "CumSum_1", "CumSum");
    struct Cas {
        const char* quoi;
        Octets graphe;
        int remplaces;
    };
    // A pool has one output, so the group can be replaced when one value leaves it, to a node or
    // as a graph output. With s1 and s2 both read outside, no single value can take their place. A
    // group without CumSum is refused too; no group at all is a success with 0.
    for (const Cas& c : std::vector<Cas>{
             {"read by one node", chaine + noeud({"x", "s2"}, {"y"}, "/b/Mul", "Mul") + valeur(12, "y", 1), 1},
             {"a graph output", chaine + valeur(12, "s2", 1), 1},
             {"read through two values", chaine + noeud({"s1"}, {"y1"}, "/u", "Relu") +
                                             noeud({"s2"}, {"y2"}, "/v", "Relu"), -1},
             {"no cumulative sum", noeud({"x"}, {"m"}, k + "Relu", "Relu") + noeud({"m"}, {"y"}, "/w", "Relu"), -1},
             {"no group", noeud({"x"}, {"y"}, "/w", "Relu"), 0},
         }) {
        SCOPED_TRACE(c.quoi);
        // Marks that a refusal must leave as they are, so the caller's earlier values survive a
        // failed call.
        Octets sortie{1};
        int n = -7;
        std::string erreur;
        const bool ok = remplacerMoyennesLocalesParGlobales(modele(c.graphe + valeur(13, "s1", 1)), &sortie, &n, &erreur);
        EXPECT_EQ(ok, c.remplaces >= 0);
        if (ok) {
            EXPECT_EQ(n, c.remplaces);
        } else {
            EXPECT_EQ(erreur, "sous-graphe " + k + " impossible a isoler");
            EXPECT_EQ(n, -7);
            EXPECT_EQ(sortie, Octets{1});
        }
    }
    std::string erreur;
    // The fault in the model is reported even with both outputs null. The second model is a field
    // that announces nine bytes and holds none.
    EXPECT_FALSE(remplacerMoyennesLocalesParGlobales(vi(1, 8), nullptr, nullptr, &erreur));
    EXPECT_EQ(erreur, "modele ONNX sans graphe");
    EXPECT_FALSE(remplacerMoyennesLocalesParGlobales({0x0A, 0x09}, nullptr, nullptr, &erreur));
    EXPECT_EQ(erreur, "modele ONNX illisible");
}

}  // namespace
}  // namespace vantorel::ai
