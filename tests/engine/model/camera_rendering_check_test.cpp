/*
 * Exercises verifierStructureRenduBoitier, which accepts the text held in a camera profile only if
 * it is a JSON object in compact form. One table pairs texts with the exact message expected, and
 * a second test covers texts the JSON parser itself rejects.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/model/camera_rendering_check.h"

namespace vantorel::engine {
namespace {

// Only the checked text is set; the rest of the profile keeps its defaults.
CameraProfile renderingProfile(const std::string& text) {
    CameraProfile p;
    p.boitierTramevoile = text;
    return p;
}

TEST(CameraRenderingCheck, AcceptsOnlyCompactObjects) {
    struct Case {
        std::string text;
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        {R"({"model":"ILCE-7CR","tone":{"knots":[[0.1,0.2]]},"version":13})", nullptr},
        {R"({"model":"Velvia ☀"})", nullptr},
        {"{}", nullptr},
        {"", "Rendu v13 sans préparation boîtier"},
        {"null", "Préparation boîtier : objet JSON attendu"},
        {"[1]", "Préparation boîtier : objet JSON attendu"},
        {R"("texte")", "Préparation boîtier : objet JSON attendu"},
        {R"({ "version":13})", "Préparation boîtier : texte JSON non compact"},
        {"{\"version\":13}\n", "Préparation boîtier : texte JSON non compact"},
        {R"({"version":13,"model":"X"})", "Préparation boîtier : texte JSON non compact"},
        {R"({"gain":1.50})", "Préparation boîtier : texte JSON non compact"},
        {R"({"m":"\u00e9"})", "Préparation boîtier : texte JSON non compact"},
        {"{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}", "Préparation boîtier trop imbriquée"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // The preset text reveals whether success leaves the error untouched.
        std::string err = "inchangé";
        const bool ok = verifierStructureRenduBoitier(renderingProfile(c.text), &err);
        EXPECT_EQ(ok, c.message == nullptr);
        EXPECT_EQ(err, c.message ? c.message : "inchangé");
        // The error pointer is optional and must not influence the verdict.
        EXPECT_EQ(verifierStructureRenduBoitier(renderingProfile(c.text), nullptr), ok);
    }
}

// Trailing content and comments count as syntax errors. Only the parse_error marker is matched,
// since the rest of the message is the library's wording.
TEST(CameraRenderingCheck, TextThatIsNotJsonGivesTheParserMessage) {
    for (const char* text : {"{", R"({"a":1} {"b":2})", "{\"a\":1} // note", "pas du json"}) {
        SCOPED_TRACE(text);
        std::string err;
        EXPECT_FALSE(verifierStructureRenduBoitier(renderingProfile(text), &err));
        EXPECT_NE(err.find("parse_error"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace vantorel::engine
