#pragma once
// The privacy screens' buttons: close (the screen opened from the settings), the link to the
// privacy policy, and decline (the forced first-run screen), which asks before it quits the game.
#include "engine/core/engine.h"

class PrivacyPolicy : public eng::ComponentT<PrivacyPolicy> {
public:
    // The decline confirmation on the forced screen; without one, declining quits at once.
    eng::Ref<eng::Object> confirmDecline;

    void remap(const eng::CloneMap& m) override { m.remap(confirmDecline); }
    // The back key on the decline question goes back to the notice.
    void update() override;

    void OnCloseButtonPressed();
    void OnDecline();
    // Opens the policy address of the settings ("privacyPolicyUrl").
    void OnPrivacyLinkPressed();
    void OnDeclineConfirmed();
    void OnDeclineCancelled();

private:
    void quit();
};

// The fading overlay of the first run: it stays 3 s, fades from colorA to colorB over
// tiempoDesaparece seconds and goes; once the privacy terms are accepted it goes at once, and on
// later runs it never shows.
class Desaparece : public eng::ComponentT<Desaparece> {
public:
    eng::Ref<eng::Object> objetoDesaparece;  // removed at the end; this object when not set
    float tiempoDesaparece = 3;
    eng::Color colorA = eng::Color::white();
    eng::Color colorB = eng::Color::clear();
    bool empiezaTiempo = false;
    eng::Color colorActivo;
    float timer = 0;
    std::string KeyPolicy = "privacyOK";
    bool objetoActivo = false;

    void awake() override;
    void start() override;
    void update() override;
    void remap(const eng::CloneMap& m) override { m.remap(objetoDesaparece); }

    void EmpiezaTiempoDisolve() { empiezaTiempo = true; }
    void DesapareceObjeto();
    void DisolveColor();

private:
    int privacy() const;
};

// Copies three remote values into fields once the start-up routine has finished.
class RemoteConfigMain : public eng::ComponentT<RemoteConfigMain> {
public:
    int frecuenciaAnuncios = 0;
    std::string test;
    std::string version;

    void awake() override;
    eng::Routine WaitForRemoteConfig();
};
