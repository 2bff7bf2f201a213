#pragma once
// The alert panels the controller shows (start-up questions, the critical alerts
// of the station drivers): a style, a title, a text and the buttons, the first
// being the default. Who shows them is given to the controller: message boxes in
// the program (core/windows/ControllerAlertBox.h), a script of answers in tests.
// An alert is either waited for (AlertPresenter) or asked without waiting, its
// answer handled when it is given (AlertAsker).
//
// Thread-safety: main thread only.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct AlertRequest {
    enum class Style { Informational, Warning, Critical };
    Style style = Style::Informational;
    QString title;
    QString text;
    /// The buttons, the default first; never empty.
    QStringList buttons;
};

/// Shows the alert and answers the index of the button chosen.
using AlertPresenter = std::function<int(const AlertRequest& alert)>;

/// An alert on screen that nothing waits for (AlertAsker). Letting it go closes it;
/// its answer is then never given.
class OpenAlert {
public:
    virtual ~OpenAlert() = default;
};

/// Shows the alert and returns at once: the program goes on while it is open, and
/// `answered` gets the index of the button chosen when the user chooses one (on the
/// main thread, at most once; at once, before the return, where an answer is given
/// without a window). The result, when there is one, is the alert on screen.
using AlertAsker = std::function<std::unique_ptr<OpenAlert>(
    const AlertRequest& alert, std::function<void(int answer)> answered)>;

/// An asker over a presenter: the alert is shown through `presenter`, which waits for
/// it, and its answer is given before the asker returns.
inline AlertAsker askThrough(AlertPresenter presenter) {
    return [presenter = std::move(presenter)](
               const AlertRequest& alert,
               std::function<void(int answer)> answered) -> std::unique_ptr<OpenAlert> {
        const int answer = presenter(alert);
        if (answered) answered(answer);
        return nullptr;
    };
}
