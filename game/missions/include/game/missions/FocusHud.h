#pragma once

#include "game/core/Singletons.h"

namespace game {

/// What a camera focus shot or a cutscene asks of the in-game HUD: focus mode. The UI manager
/// implements it, so camera and cutscene code never depend on the UI.
class FocusHud {
public:
    /// The implementer of the loaded scenes: recorded when created, looked up on first use.
    static FocusHud* Instance() { return s_instance.Get(); }

    /// Focus mode on or off: player control off and the HUD faded out while on.
    virtual void Focus(bool focus) = 0;

protected:
    ~FocusHud() = default;
    /// The implementer calls this when it is created.
    void RecordFocusHud() { s_instance.Record(this); }

private:
    static inline LookedUpInterface<FocusHud> s_instance;
};

} // namespace game
