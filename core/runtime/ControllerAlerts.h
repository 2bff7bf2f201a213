#pragma once
// The alert panels the controller shows (start-up questions, the critical alerts
// of the station drivers): a style, a title, a text and the buttons, the first
// being the default. Who shows them is given to the controller: message boxes in
// the program (core/windows/ControllerAlertBox.h), a script of answers in tests.
//
// Thread-safety: main thread only.

#include <QString>
#include <QStringList>
#include <functional>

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
