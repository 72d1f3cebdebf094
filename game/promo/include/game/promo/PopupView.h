#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/services/NativePopups.h"

#include <vector>

namespace game {

/// The button a native popup was closed with, as the popup plug-in reports it.
using MessageState = engine::services::MessageState;

/// The platform's popups: the rate-us prompt two seconds after the scene starts (once the player
/// has left the main menu, "POP" 1, and unless suppressed, "MGRU" 1), the "No Internet!" message
/// the first time in a run the device loses the network, and a yes/no dialog on request. The
/// answers are only logged.
class PopupView : public engine::Behaviour {
public:
    /// True until the no-internet message has been shown once in this process.
    static inline bool internet = true;

    void ShowRNow();
    void OnRatePopUp();
    void OnMessagePopUp();
    void OnDialogPopUp();

    static void Bind(engine::TypeBuilder<PopupView>& t);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    static void OnRateUsComplete(MessageState state);
    static void OnDialogComplete(MessageState state);
    static void OnMessageComplete(MessageState state);

    std::vector<int> m_tokens;
};

} // namespace game
