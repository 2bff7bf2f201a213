/*
 * Fills one reusable message box with the version and credits and brings it to the front.
 */
#include "core/windows/AboutBox.h"

#include <QTextDocument>

AboutBox::AboutBox(QWidget* parent) : QMessageBox(parent) {
    setWindowTitle(tr("About QND"));
    setIcon(QMessageBox::Information);
    setStandardButtons(QMessageBox::Ok);
    setWindowModality(Qt::NonModal);
}

AboutBox::~AboutBox() = default;

void AboutBox::showAbout(const QString& credits, const QString& version) {
    // The version is escaped because the surrounding markup makes the whole text rich.
    setText(QStringLiteral("<b>Quillmoor Nimbus Desk</b><br>") + version.toHtmlEscaped());
    // Credits from a file are rich text; the fixed ones are plain, in the user's font
    // at size 10.
    if (Qt::mightBeRichText(credits)) {
        setInformativeText(credits);
    } else {
        // Escaping comes before the line breaks are put in; the other way round they would show as
        // literal text.
        const QString size = QString::number(10);
        setInformativeText(QStringLiteral("<span style=\"font-size:%1pt\">%2</span>")
                               .arg(size, credits.toHtmlEscaped().replace(QLatin1Char('\n'),
                                                                          QStringLiteral("<br>"))));
    }
    show();
    // Needed when the box is already open behind another window.
    raise();
    activateWindow();
}
