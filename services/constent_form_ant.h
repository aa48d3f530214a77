#pragma once
// Gathers the player's advertising consent through the consent SDK: updates the consent
// information, loads the form when one is available and shows it while consent is required; the
// form comes back after each dismissal until the player has answered. Errors end the sequence and
// the game goes on without the form.
#include <memory>

#include "engine/core/engine.h"
#include "platform/consent.h"

class ConstentFormAnt : public eng::ComponentT<ConstentFormAnt> {
public:
    std::shared_ptr<platform::consent::ConsentForm> _consentForm;
    bool seCargaAuto = false;  // start the consent request at creation

    void awake() override;

    void CargaContentForm();
    void LoadConsentForm();
    void OnConsentInfoUpdated(std::shared_ptr<platform::consent::FormError> error);
    void OnLoadConsentForm(std::shared_ptr<platform::consent::ConsentForm> form,
                           std::shared_ptr<platform::consent::FormError> error);
    void OnShowForm(std::shared_ptr<platform::consent::FormError> error);
};
