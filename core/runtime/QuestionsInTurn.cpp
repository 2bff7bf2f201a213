#include "core/runtime/QuestionsInTurn.h"

#include <utility>

QuestionsInTurn::QuestionsInTurn(AlertAsker asker) : asker_(std::move(asker)) {}

QuestionsInTurn::~QuestionsInTurn() {
    waiting_.clear();
    shown_.reset();
}

void QuestionsInTurn::ask(AlertRequest question, std::function<void(int answer)> answered) {
    waiting_.push_back({std::move(question), std::move(answered)});
    showNext();
}

void QuestionsInTurn::showNext() {
    if (showing_ || waiting_.empty() || !asker_) return;
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    showing_ = true;
    const unsigned turn = ++turn_;
    std::unique_ptr<OpenAlert> box =
        asker_(next.question, [this, answered = std::move(next.answered)](int answer) {
            showing_ = false;
            // The answered box closes itself; it is let go when the next one is shown.
            if (answered) answered(answer);
            showNext();
        });
    // Kept while it waits for its answer; one answered before the asker returned (or a
    // later one shown from that answer) has nothing left to keep.
    if (turn == turn_ && showing_) shown_ = std::move(box);
}
