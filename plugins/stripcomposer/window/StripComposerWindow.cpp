/*
 * Builds the editor window and turns its controls into settings and new items. The constructor
 * creates the widgets, fills them from the stored settings in loadPrefs() and then connects them
 * to handlePrefs(), which writes them back. The item menu is built together with channelTypes_,
 * and handleItemMenu() uses an entry's position to look up the type to add. The plug-in supplies
 * the model, the settings and the host, so it has to outlive the window.
 */
#include "plugins/stripcomposer/window/StripComposerWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/stripcomposer/BannerItem.h"
#include "plugins/stripcomposer/BannerModel.h"
#include "plugins/stripcomposer/BannerTexts.h"
#include "plugins/stripcomposer/window/BannerCanvas.h"
#include "plugins/stripcomposer/window/BannerItemField.h"

namespace {

QString scTr(const char* text) {
    return QCoreApplication::translate("StripComposer", text);
}

/// Selects the entry whose data (its tag) equals `tag`; none when no entry has it.
void selectTag(QComboBox& menu, int tag) {
    // findData() gives -1 for an unknown tag, which clears the selection: a stored 7 minutes shows
    // a blank menu.
    menu.setCurrentIndex(menu.findData(tag));
}

}  // namespace

StripComposerWindow::StripComposerWindow(StripComposer& plugIn, QWidget* parent)
    : QWidget(parent), plugIn_(plugIn) {
    setWindowTitle(scTr("Strip Composer"));
    setObjectName(QStringLiteral("com.quillmoor.qnd.StripComposerWindow"));

    // The callback keeps a reference to the plug-in and runs when typing begins in an item. The
    // model is dereferenced here, so it must exist before the window does.
    canvas_ = new BannerCanvas(
        *plugIn.model(), [&plugIn] { plugIn.resetUploadTimer(); }, this);

    addButton_ = new QToolButton(this);
    addButton_->setText(scTr("Add Item"));
    addButton_->setPopupMode(QToolButton::InstantPopup);
    itemMenu_ = new QMenu(addButton_);
    addButton_->setMenu(itemMenu_);
    buildItemMenu();

    rateMenu_ = new QComboBox(this);
    for (int minutes : {1, 2, 5, 10, 15, 30, 60}) {
        rateMenu_->addItem(
            minutes == 1 ? scTr("Every minute") : scTr("Every %1 minutes").arg(minutes), minutes);
    }
    formatMenu_ = new QComboBox(this);
    // The tags 1 to 3 are what gets stored, not the positions, so they have to stay the same when
    // entries are added or moved.
    formatMenu_->addItem(QStringLiteral("JPEG"), 1);
    formatMenu_->addItem(QStringLiteral("GIF"), 2);
    formatMenu_->addItem(QStringLiteral("PNG"), 3);
    ftpTickBox_ = new QCheckBox(scTr("Upload by FTP"), this);
    coords_ = new QLabel(this);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    version_ = new QLabel(this);

    auto* controls = new QHBoxLayout;
    controls->addWidget(addButton_);
    controls->addWidget(new QLabel(scTr("Generate:"), this));
    controls->addWidget(rateMenu_);
    controls->addWidget(new QLabel(scTr("Format:"), this));
    controls->addWidget(formatMenu_);
    controls->addWidget(ftpTickBox_);
    controls->addStretch();
    auto* status = new QHBoxLayout;
    status->addWidget(coords_);
    status->addStretch();
    status->addWidget(version_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(canvas_);
    layout->addWidget(problem_);
    layout->addLayout(status);

    loadPrefs();
    // activated and clicked are sent for the user's actions alone, so setting the controls from
    // code does not write the settings back.
    connect(rateMenu_, &QComboBox::activated, this, &StripComposerWindow::handlePrefs);
    connect(formatMenu_, &QComboBox::activated, this, &StripComposerWindow::handlePrefs);
    connect(ftpTickBox_, &QCheckBox::clicked, this, &StripComposerWindow::handlePrefs);
    connect(plugIn.model(), &BannerModel::coordsChanged, coords_, &QLabel::setText);
}

// Entry n after the first belongs to channelTypes_[n - 1], so menu and list have to grow in the
// same order. With three channels, entry 0 is the custom text, 1 to 3 are the channels and 4 to 7
// the misc texts; entry 5 finds CurrentConditions at position 4. Without a host the misc texts
// start at entry 1.
void StripComposerWindow::buildItemMenu() {
    itemMenu_->clear();
    channelTypes_.clear();
    auto addEntry = [this](const QString& title) {
        const int entry = static_cast<int>(itemMenu_->actions().size());
        // A menu reads a single '&' as a mnemonic ("Current Date & Time" would show
        // "Current Date _Time"): the entry shows the title as written.
        QString shown = title;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        itemMenu_->addAction(shown, this, [this, entry] { handleItemMenu(entry); });
    };
    addEntry(scTr("Custom Text"));
    if (AppPlugInManagerAPI* host = plugIn_.host()) {
        for (int c = 0; c < host->getNumberOfChannels(); ++c) {
            channelTypes_.append(static_cast<int>(host->getChannelType(c)));
            addEntry(host->getChannelLocalisedName(c));
        }
    }
    for (int type : {BannerItemType::BarometricTrend, BannerItemType::CurrentConditions,
                     BannerItemType::CurrentTime, BannerItemType::CurrentDateAndTime}) {
        channelTypes_.append(type);
        addEntry(BannerTexts::miscTitle(type));
    }
}

void StripComposerWindow::loadPrefs() {
    namespace s = qnd::setting;
    const qnd::Defaults& d = plugIn_.defaults();
    selectTag(*rateMenu_, d.get(s::StripComposerMinutesForGeneration));
    selectTag(*formatMenu_, d.get(s::StripComposerOutputFormat));
    ftpTickBox_->setChecked(d.get(s::StripComposerFTPUpload));
    coords_->clear();
    version_->setText(QStringLiteral("V1.02"));
    problem_->setText(plugIn_.model()->problem());
    // Hidden while there is no problem, so that it takes no room in the layout.
    problem_->setVisible(!plugIn_.model()->problem().isEmpty());
}

void StripComposerWindow::handlePrefs() {
    namespace s = qnd::setting;
    qnd::Defaults& d = plugIn_.defaults();
    d.set(s::StripComposerFTPUpload, ftpTickBox_->isChecked());
    // With nothing selected, currentData() would convert to 0; the stored value is left as it is
    // instead.
    if (rateMenu_->currentIndex() >= 0) {
        d.set(s::StripComposerMinutesForGeneration, rateMenu_->currentData().toInt());
    }
    if (formatMenu_->currentIndex() >= 0) {
        d.set(s::StripComposerOutputFormat, formatMenu_->currentData().toInt());
    }
}

void StripComposerWindow::handleItemMenu(int entry) {
    BannerModel& model = *plugIn_.model();
    if (entry == 0) {
        const int index = model.addCustomTextItem();
        // Typing starts at once in a new custom text.
        if (BannerItemField* field = canvas_->field(index)) field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An entry beyond the list gives -1 and adds nothing.
    const int type = channelTypes_.value(entry - 1, -1);
    if (type < 0) return;
    // The split rests on the numbering of BannerItemType, so a new type has to be numbered on the
    // right side of CurrentTime.
    if (type < BannerItemType::CurrentTime) {
        model.addDataItem(type);
    } else {
        model.addMiscItem(type);
    }
}

void StripComposerWindow::show() {
    // The class prefix matters: a plain show() would call this method again without end. Raising
    // and activating are for a window that is already open behind others.
    QWidget::show();
    raise();
    activateWindow();
}

void StripComposerWindow::close() {
    QWidget::close();
}
