#pragma once
// The about box: the program's name and a few lines about it, with OK. OK hides it;
// the same box is shown again by the next About.
//
// Thread-safety: main thread only.

#include <QDialog>

namespace qnd::importer {

class AboutWindow : public QDialog {
public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

}  // namespace qnd::importer
