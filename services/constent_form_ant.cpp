/*
 * Runs the consent SDK's steps as a chain of callbacks, each starting the next: information
 * update, form load, form display, then another load after dismissal. The chain stops at an error,
 * when no form is available after the update, or when the status is not Required once a form has
 * loaded. The callbacks capture an eng::Ref instead of the bare pointer and check it before
 * calling the component.
 */
#include "services/constent_form_ant.h"

namespace consent = platform::consent;

void ConstentFormAnt::awake() {
    if (seCargaAuto) CargaContentForm();
}

void ConstentFormAnt::CargaContentForm() {
    consent::ConsentDebugSettings debug;
    debug.debugGeography = consent::DebugGeography::EEA;
    debug.testDeviceHashedIds = {consent::TestDeviceHashedId()};
    consent::ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = false;
    request.consentDebugSettings = debug;
    // The SDK answers on a later frame; a component destroyed meanwhile hears nothing.
    eng::Ref<ConstentFormAnt> self(this);
    consent::ConsentInformation::Update(request, [self](std::shared_ptr<consent::FormError> error) {
        if (auto* me = self.get()) me->OnConsentInfoUpdated(std::move(error));
    });
}

void ConstentFormAnt::OnConsentInfoUpdated(std::shared_ptr<consent::FormError> error) {
    if (error) {
        eng::Log::error(error->ToString());
        return;
    }
    if (consent::ConsentInformation::IsConsentFormAvailable()) LoadConsentForm();
}

void ConstentFormAnt::LoadConsentForm() {
    eng::Ref<ConstentFormAnt> self(this);
    consent::ConsentForm::Load(
        [self](std::shared_ptr<consent::ConsentForm> form, std::shared_ptr<consent::FormError> error) {
            if (auto* me = self.get()) me->OnLoadConsentForm(std::move(form), std::move(error));
        });
}

void ConstentFormAnt::OnLoadConsentForm(std::shared_ptr<consent::ConsentForm> form,
                                        std::shared_ptr<consent::FormError> error) {
    if (error) {
        eng::Log::error(error->ToString());
        return;
    }
    // Stored before the status check, so after the player has answered, the reloaded form is kept
    // but not shown. That check is what ends the loop between OnShowForm and LoadConsentForm.
    _consentForm = std::move(form);
    if (!_consentForm || consent::ConsentInformation::GetConsentStatus() != consent::ConsentStatus::Required) return;
    eng::Ref<ConstentFormAnt> self(this);
    _consentForm->Show([self](std::shared_ptr<consent::FormError> e) {
        if (auto* me = self.get()) me->OnShowForm(std::move(e));
    });
}

void ConstentFormAnt::OnShowForm(std::shared_ptr<consent::FormError> error) {
    if (error) {
        eng::Log::error(error->ToString());
        return;
    }
    // A fresh form; it is shown again while the status is still required.
    LoadConsentForm();
}
