#pragma once
// Shared by the side-panel widget tests: a theme set for the scope of a test
// (classic, studio dark, studio light, glass) with the tokens it fills, and a
// time zone set for the scope of a test.

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/fenetre_native.h"
#include "tests/ui/develop/core_support.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace arl_volets {

enum class Apparence { classique, sombre, clair, verre };

class ThemePose {
public:
    explicit ThemePose(Apparence a)
        : theme_(vantorel::theme::detail::gTheme), verre_(vantorel::theme::detail::gVerre),
          opaque_(vantorel::verre::detail::gOpaque), jetons_(vantorel::theme::detail::gJetons) {
        const int t = a == Apparence::classique ? 0 : (a == Apparence::clair ? 2 : 1);
        vantorel::theme::poserTheme(t);
        vantorel::theme::detail::gTheme = t;
        vantorel::theme::detail::gVerre = a == Apparence::verre;
        vantorel::verre::detail::gOpaque = false;
    }
    ~ThemePose() {
        vantorel::theme::detail::gTheme = theme_;
        vantorel::theme::detail::gVerre = verre_;
        vantorel::verre::detail::gOpaque = opaque_;
        vantorel::theme::detail::gJetons = jetons_;
    }
    ThemePose(const ThemePose&) = delete;
    ThemePose& operator=(const ThemePose&) = delete;

private:
    int theme_;
    bool verre_;
    bool opaque_;
    vantorel::theme::Jetons jetons_;
};

// "--selftest" among the application's arguments while it lives: animations
// are reduced (the application keeps references to argc and argv).
class AnimationsReduites {
public:
    AnimationsReduites() {
        arl_dev::application();
        static char preuve[] = "--selftest";
        arl_dev::gArgv[arl_dev::gArgc++] = preuve;
    }
    ~AnimationsReduites() { arl_dev::gArgv[--arl_dev::gArgc] = nullptr; }
    AnimationsReduites(const AnimationsReduites&) = delete;
    AnimationsReduites& operator=(const AnimationsReduites&) = delete;
};

class FuseauPose {
public:
    explicit FuseauPose(const char* tz) {
        const char* avant = std::getenv("TZ");
        if (avant != nullptr) ancien_ = avant, avait_ = true;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~FuseauPose() {
        if (avait_)
            ::setenv("TZ", ancien_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    FuseauPose(const FuseauPose&) = delete;
    FuseauPose& operator=(const FuseauPose&) = delete;

private:
    std::string ancien_;
    bool avait_ = false;
};

} // namespace arl_volets
