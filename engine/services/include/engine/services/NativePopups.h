#pragma once

#include <functional>
#include <string>

namespace engine::services {

/// The button a native popup was closed with.
enum class MessageState { OK = 0, YES = 1, NO = 2, RATED = 3, REMIND = 4, DECLINED = 5, CLOSED = 6 };

/// The platform's native popups: a message box with one OK button, a rate-us prompt (rate,
/// remind later, decline) that opens its store link when the player rates, and a yes/no dialog
/// that opens its link on yes. One popup is up at a time; later ones wait their turn. Each
/// reports the button that closed it to the handlers of its kind, on the main thread, during
/// the services' poll.
class NativePopups {
public:
    enum class Kind { RateUs, Dialog, Message };
    using Handler = std::function<void(MessageState)>;

    virtual ~NativePopups() = default;
    /// Adds a completion handler for popups of `kind`; the token removes it again.
    virtual int Subscribe(Kind kind, Handler handler) = 0;
    /// Removes the handler of `token`; unknown tokens are ignored.
    virtual void Unsubscribe(int token) = 0;

    virtual void ShowMessage(const std::string& title, const std::string& message) = 0;
    virtual void ShowRateUs(const std::string& title, const std::string& message,
                            const std::string& storeLink) = 0;
    virtual void ShowDialog(const std::string& title, const std::string& message,
                            const std::string& link) = 0;
    /// True while a popup is up or waiting.
    virtual bool Showing() const = 0;
};

} // namespace engine::services
