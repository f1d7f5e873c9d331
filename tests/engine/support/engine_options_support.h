#pragma once
// Engine options for tests: the process's environment with a few variables
// set or removed, read by the options reader as the program would read it.

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/compute/engine_options.h"

namespace vantorel::engine::testopt {

struct Variable {
    const char* name;
    const char* value;  // null: unset
};

// The variables that live Variables scopes put in place of the environment's.
inline std::map<std::string, std::optional<std::string>>& replacedVariables() {
    static std::map<std::string, std::optional<std::string>> replaced;
    return replaced;
}

// The options of the process's environment with the live scopes' variables
// and then `variables` in place.
inline EngineOptions optionsWith(std::initializer_list<Variable> variables) {
    std::map<std::string, std::optional<std::string>> given = replacedVariables();
    for (const Variable& v : variables)
        given[v.name] = v.value != nullptr ? std::optional<std::string>(v.value) : std::nullopt;
    return readEngineOptions([&given](const char* name) -> const char* {
        const auto it = given.find(name);
        if (it == given.end()) return std::getenv(name);
        return it->second ? it->second->c_str() : nullptr;
    });
}

// optionsWith(variables) as the process's options while it lives; scopes
// nest, each adding its variables to those of the scopes around it.
class Variables {
public:
    Variables(std::initializer_list<Variable> variables)
        : previous_(replacedVariables()), scope_(std::make_unique<ScopedEngineOptions>(optionsWith(variables))) {
        for (const Variable& v : variables)
            replacedVariables()[v.name] = v.value != nullptr ? std::optional<std::string>(v.value) : std::nullopt;
    }
    ~Variables() {
        scope_.reset();
        replacedVariables() = previous_;
    }
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;

private:
    std::map<std::string, std::optional<std::string>> previous_;
    std::unique_ptr<ScopedEngineOptions> scope_;
};

}  // namespace vantorel::engine::testopt
