#pragma once
// Questions asked without waiting, shown one at a time: a question asked while
// another is on screen waits for that one's answer and then comes up. Boxes that
// nothing waits for open where the window manager puts them, most often all on one
// spot, where the newest would hide the others.
//
// Thread-safety: main thread only, as the asker it shows them through.

#include <deque>
#include <functional>
#include <memory>

#include "core/runtime/ControllerAlerts.h"

class QuestionsInTurn {
public:
    explicit QuestionsInTurn(AlertAsker asker);
    /// Closes the question on screen unanswered; the waiting ones are never shown.
    ~QuestionsInTurn();
    QuestionsInTurn(const QuestionsInTurn&) = delete;
    QuestionsInTurn& operator=(const QuestionsInTurn&) = delete;

    /// Shows the question now when none is on screen, else once the ones before it
    /// are answered; `answered` gets the index of the button chosen.
    void ask(AlertRequest question, std::function<void(int answer)> answered);

private:
    struct Waiting {
        AlertRequest question;
        std::function<void(int answer)> answered;
    };
    void showNext();

    AlertAsker asker_;
    std::deque<Waiting> waiting_;
    /// The question on screen, unanswered; none while none is.
    std::unique_ptr<OpenAlert> shown_;
    bool showing_ = false;
    /// Counts the questions shown, so an answer given before the asker returned is
    /// told from one still to come.
    unsigned turn_ = 0;
};
