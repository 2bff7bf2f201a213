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
#include <optional>

struct AlertRequest {
    enum class Style { Informational, Warning, Critical };
    Style style = Style::Informational;
    QString title;
    QString text;
    /// The buttons, the default first; never empty.
    QStringList buttons;
};

/// What became of an alert that was waited for: the button the user chose, or none
/// at all when the program's quit closed it while it waited. A quit is never read as
/// a button (least of all the default one): whoever asked stops, as after its own
/// "Quit", and goes on with nothing the question was about.
class AlertAnswer {
public:
    /// The user chose the button at `index`, in the alert's order (0 the default).
    /// Not explicit: a presenter answers with the index of the button chosen.
    AlertAnswer(int index) : button_(index) {}
    /// The alert was closed unanswered by the program's quit.
    static AlertAnswer closedByQuit() { return AlertAnswer(); }

    /// True when the program's quit closed the alert, unanswered.
    bool isQuit() const { return !button_.has_value(); }
    /// True when the user chose the button at `index`; never after a quit.
    bool is(int index) const { return button_ == index; }
    /// The index of the button chosen; none after a quit.
    std::optional<int> button() const { return button_; }

private:
    AlertAnswer() = default;
    std::optional<int> button_;
};

/// Shows the alert and waits for its answer.
using AlertPresenter = std::function<AlertAnswer(const AlertRequest& alert)>;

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
/// it, and its answer is given before the asker returns (none when a quit closed it).
inline AlertAsker askThrough(AlertPresenter presenter) {
    return [presenter = std::move(presenter)](
               const AlertRequest& alert,
               std::function<void(int answer)> answered) -> std::unique_ptr<OpenAlert> {
        const std::optional<int> answer = presenter(alert).button();
        if (answer && answered) answered(*answer);
        return nullptr;
    };
}
