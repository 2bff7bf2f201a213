/*
 * Runs the editor of one graph. setUp unpacks the record into the controls, the screen view and
 * the shared web picture; after that a control's handler changes both views, asks for a screen
 * redraw and writes the changed field to the store. A new name goes the other way round: the store
 * must accept it first. Frame changes take two routes, told apart by placingFrame_: those made
 * through setFrame are not stored, while the user's own are, a move at once and a resize after a
 * quiet spell.
 */
#include "customgraphs/windows/CustomGraphWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "customgraphs/view/windows/CustomGraphViewWidget.h"
#include "customgraphs/windows/CustomGraphManager.h"
#include "customgraphs/windows/ScreenFrame.h"

namespace customgraphs {

namespace {

QColor toQColor(const GraphColour& c) {
    return QColor::fromRgbF(c.red, c.green, c.blue, c.alpha);
}

GraphColour toGraphColour(const QColor& c) {
    return GraphColour{static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                       static_cast<float>(c.blueF()), static_cast<float>(c.alphaF())};
}

// Numbers are shown and typed in the user's locale; C-locale text is taken too.
bool readFloat(const QLineEdit* field, float& value) {
    bool ok = false;
    // The locale's reading comes first and wins where both would do: with a decimal comma, "1,5"
    // reads as 1.5 here and "1.5" only on the second try, but German "1.500" is 1500.
    float read = QLocale().toFloat(field->text().trimmed(), &ok);
    if (!ok) read = QLocale::c().toFloat(field->text().trimmed(), &ok);
    // `value` is written only on success, so the caller must test the result before using it.
    if (ok) value = read;
    return ok;
}

// Reads as readFloat does, but whole numbers only: empty text or "12.5" gives false and leaves
// `value` alone.
bool readInt(const QLineEdit* field, int& value) {
    bool ok = false;
    int read = QLocale().toInt(field->text().trimmed(), &ok);
    if (!ok) read = QLocale::c().toInt(field->text().trimmed(), &ok);
    if (ok) value = read;
    return ok;
}

QString numberText(float value) {
    // Six significant digits: 0.78539816 shows as 0.785398 with the locale's decimal sign. The
    // field is thus a rounded form of the value that the views and the store hold.
    return QLocale().toString(value, 'g', 6);
}

}  // namespace

// buildControls comes before setUp, which fills the widgets it makes. The web picture is held by
// shared pointer because the manager's list, and a page being drawn, hold it too.
CustomGraphWindow::CustomGraphWindow(const CustomGraphRecord& record, CustomGraphManager& manager)
    : QWidget(nullptr),
      manager_(manager),
      view_(manager.host()),
      web_(std::make_shared<CustomGraphWebPicture>(manager.host())) {
    resizeQuiet_.setSingleShot(true);
    resizeQuiet_.setInterval(manager.options().resizeQuietMs);
    connect(&resizeQuiet_, &QTimer::timeout, this, [this] { endResize(); });
    buildControls();
    setUp(record);
}

CustomGraphWindow::~CustomGraphWindow() {
    if (animation_) animation_->stop();
    // The screen widget lets go of view_ when it is destroyed, so it goes before
    // view_ does rather than with the other children after it.
    delete viewWidget_;
}

// The handlers hang on activated, clicked and editingFinished, which setCurrentIndex, setChecked
// and setText do not send. That lets setUp and the menu fillers set the controls without a handler
// running and writing to the store. A signal such as currentIndexChanged would break this.
void CustomGraphWindow::buildControls() {
    auto* outer = new QVBoxLayout(this);
    viewWidget_ = new CustomGraphViewWidget(view_, this);
    viewWidget_->setMinimumSize(50, 50);
    // The graph has the only stretch in the column, so spare height goes to it and not to the
    // settings.
    outer->addWidget(viewWidget_, 1);

    auto* bar = new QHBoxLayout;
    controls_.disclosure = new QToolButton(this);
    controls_.disclosure->setCheckable(true);
    controls_.disclosure->setAutoRaise(true);
    controls_.disclosure->setArrowType(Qt::RightArrow);
    controls_.disclosure->setToolTip(tr("Show or hide the graph's settings"));
    connect(controls_.disclosure, &QToolButton::clicked, this,
            [this](bool open) { handleDisclosure(open); });
    bar->addWidget(controls_.disclosure);
    controls_.viewSize = new QLabel(this);
    bar->addWidget(controls_.viewSize, 1);
    outer->addLayout(bar);

    controls_.box = new QWidget(this);
    auto* grid = new QGridLayout(controls_.box);
    int row = 0;
    auto label = [&](const QString& text, int r, int c) {
        grid->addWidget(new QLabel(text, controls_.box), r, c);
    };
    // Makes a field in the box and stores it through the reference. The `take` callbacks read the
    // field back through controls_ when editing ends, so they may be written before the field
    // exists.
    auto lineEdit = [&](QLineEdit*& field, auto take) {
        field = new QLineEdit(controls_.box);
        field->setMaximumWidth(90);
        connect(field, &QLineEdit::editingFinished, this, take);
        return field;
    };

    label(tr("Name:"), row, 0);
    grid->addWidget(lineEdit(controls_.name, [this] { handleName(controls_.name->text()); }), row,
                    1, 1, 3);
    // Lifts the limit of 90 that the helper sets, since the name spans three columns.
    controls_.name->setMaximumWidth(QWIDGETSIZE_MAX);
    label(tr("Web Tag:"), row, 4);
    controls_.webTag = new QLineEdit(controls_.box);
    controls_.webTag->setReadOnly(true);
    // Wide enough for the longest tag a template can name.
    controls_.webTag->setMinimumWidth(
        controls_.webTag->fontMetrics().horizontalAdvance(QStringLiteral("CUSTOMGRAPH$9999$")) +
        16);
    grid->addWidget(controls_.webTag, row, 5);
    ++row;

    label(tr("Type:"), row, 0);
    controls_.type = new QComboBox(controls_.box);
    // The position in this list is the type number itself: it goes unchanged to the views and the
    // store. "Average Bars" is 8, for example, so an item put in earlier would give stored graphs
    // another type.
    controls_.type->addItems({tr("Real Time"), tr("Average"), tr("Min/Max"), tr("Min/Max/Average"),
                              tr("Real Time (Anchored)"), tr("Average (Anchored)"),
                              tr("Min/Max (Anchored)"), tr("Min/Max/Average (Anchored)"),
                              tr("Average Bars"), tr("Min/Max Bars"), tr("Min/Max/Average Bars")});
    connect(controls_.type, &QComboBox::activated, this, [this](int t) { handleGraphType(t); });
    grid->addWidget(controls_.type, row, 1, 1, 2);
    label(tr("Period:"), row, 3);
    controls_.period = new QComboBox(controls_.box);
    connect(controls_.period, &QComboBox::activated, this, [this](int p) { handlePeriod(p); });
    grid->addWidget(controls_.period, row, 4, 1, 2);
    ++row;

    label(tr("Series"), row, 1);
    label(tr("Style"), row, 2);
    label(tr("Colour"), row, 3);
    label(tr("Line Width"), row, 4);
    label(tr("Shadow"), row, 5);
    ++row;
    for (int i = 0; i < 3; ++i, ++row) {
        // The arrays count from 0 and the handlers from 1, so the callbacks copy `i` for the
        // widget and `n` for the handler. `row` advances with the loop and ends on the first free
        // row.
        const int n = i + 1;
        label(tr("Series %1:").arg(n), row, 0);
        controls_.series[i] = new QComboBox(controls_.box);
        connect(controls_.series[i], &QComboBox::activated, this,
                [this, n](int p) { handleSeries(n, p); });
        grid->addWidget(controls_.series[i], row, 1);
        controls_.styles[i] = new QComboBox(controls_.box);
        // The position is the stored style number, as with the types.
        controls_.styles[i]->addItems({tr("Line"), tr("Dashed"), tr("Dotted"), tr("Filled")});
        connect(controls_.styles[i], &QComboBox::activated, this,
                [this, n](int s) { handleDrawingStyle(n, s); });
        grid->addWidget(controls_.styles[i], row, 2);
        controls_.colours[i] = new QPushButton(controls_.box);
        connect(controls_.colours[i], &QPushButton::clicked, this, [this, i, n] {
            chooseColour(controls_.colours[i],
                         [this, n](const QColor& c) { handleSeriesColour(n, c); });
        });
        grid->addWidget(controls_.colours[i], row, 3);
        QLineEdit* width = lineEdit(controls_.lineWidths[i], [this, i, n] {
            // Text that does not read as a number changes neither the views nor the store; the
            // field keeps what was typed.
            float value = 0.0f;
            if (readFloat(controls_.lineWidths[i], value)) handleLineWidth(n, value);
        });
        grid->addWidget(width, row, 4);
        controls_.shadows[i] = new QCheckBox(controls_.box);
        connect(controls_.shadows[i], &QCheckBox::clicked, this,
                [this, n](bool on) { handleShadow(n, on); });
        grid->addWidget(controls_.shadows[i], row, 5);
    }

    label(tr("Background:"), row, 0);
    controls_.background = new QPushButton(controls_.box);
    connect(controls_.background, &QPushButton::clicked, this, [this] {
        chooseColour(controls_.background, [this](const QColor& c) { handleBackgroundColour(c); });
    });
    grid->addWidget(controls_.background, row, 1);
    controls_.gradients = new QCheckBox(tr("Use Gradients"), controls_.box);
    connect(controls_.gradients, &QCheckBox::clicked, this,
            [this](bool on) { handleGradients(on); });
    grid->addWidget(controls_.gradients, row, 2);
    ++row;
    label(tr("Shadow Angle:"), row, 0);
    grid->addWidget(lineEdit(controls_.shadowAngle,
                             [this] {
                                 float value = 0.0f;
                                 if (readFloat(controls_.shadowAngle, value))
                                     handleShadowAngle(value);
                             }),
                    row, 1);
    label(tr("Light Distance:"), row, 2);
    grid->addWidget(lineEdit(controls_.lightDistance,
                             [this] {
                                 float value = 0.0f;
                                 if (readFloat(controls_.lightDistance, value))
                                     handleLightDistance(value);
                             }),
                    row, 3);
    ++row;

    label(tr("Web Width:"), row, 0);
    grid->addWidget(lineEdit(controls_.webWidth,
                             [this] {
                                 int value = 0;
                                 if (readInt(controls_.webWidth, value)) handleWebWidth(value);
                             }),
                    row, 1);
    label(tr("Web Height:"), row, 2);
    grid->addWidget(lineEdit(controls_.webHeight,
                             [this] {
                                 int value = 0;
                                 if (readInt(controls_.webHeight, value)) handleWebHeight(value);
                             }),
                    row, 3);

    // The box keeps one size, as a laid-out panel does; the window follows it.
    controls_.box->setFixedSize(controls_.box->sizeHint());
    outer->addWidget(controls_.box, 0);
}

QSize CustomGraphWindow::boxSize() const {
    // The fixed size set in buildControls is also the minimum size, so this holds while the box is
    // hidden.
    return controls_.box->minimumSize();
}

// Makes the same change to both views. The screen view is changed directly, the web view inside
// one change(), so whatever a single `apply` does reaches a web picture together. `apply` runs
// twice and must not move from what it captures, or the web view would get emptied values.
void CustomGraphWindow::applyToViews(const std::function<void(CustomGraphView&)>& apply) {
    apply(view_);
    web_->change([&](CustomGraphWebWindow& web) { apply(web.view()); });
}

void CustomGraphWindow::redrawBoth() {
    // The web view is drawn when its picture is asked for.
    viewWidget_->update();
}

void CustomGraphWindow::redrawNow() {
    // repaint() paints before it returns, where update() waits for the event loop and merges
    // requests.
    viewWidget_->repaint();
}

// Needs type_ to be set already, because the list depends on it. Both views get the same list as
// the menus, so a position means the same series in all three. Clearing a menu loses its
// selection, so selectSeries must follow.
void CustomGraphWindow::fillSeriesMenus() {
    seriesList_ = seriesListForType(type_, manager_.channels());
    const QStringList titles = seriesList_.titles();
    for (QComboBox* menu : controls_.series) {
        menu->clear();
        menu->addItems(titles);
    }
    std::vector<DataTypeCode> codes(seriesList_.codes.begin(), seriesList_.codes.end());
    std::vector<QString> names(seriesList_.names.begin(), seriesList_.names.end());
    applyToViews([&](CustomGraphView& view) { view.setSeriesList(codes, names); });
}

void CustomGraphWindow::selectSeries() {
    // A position past the end of its list names no item: it shows as "None".
    for (int i = 0; i < 3; ++i)
        controls_.series[i]->setCurrentIndex(seriesList_.namesItem(series_[i]) ? series_[i] : 0);
}

// The titles come from the screen view's plotter, so setType must have run for the new type.
// Without a plotter or a host the menu stays empty. The callers choose the current item
// afterwards.
void CustomGraphWindow::fillPeriodMenu() {
    controls_.period->clear();
    const auto plotter = view_.getGraphPlotter();
    if (plotter && manager_.host())
        controls_.period->addItems(plotter->periodTitles(*manager_.host()));
}

// The order counts: type_ before the series list, the list before the selection, and the view's
// type before the period titles. The window is shown last, when its controls and frame are set.
void CustomGraphWindow::setUp(const CustomGraphRecord& r) {
    uniqueId_ = r.unique_id;
    name_ = r.graph_name;
    webTag_ = r.web_tag;
    type_ = r.type_menu;
    period_ = r.period_menu;
    series_ = {r.series1_menu, r.series2_menu, r.series3_menu};
    setWindowTitle(name_);

    fillSeriesMenus();
    applyToViews([&](CustomGraphView& view) {
        view.setType(type_);
        view.setName(name_);
    });
    // A type outside the list, such as 11, leaves the menu without a selection, while type_ and
    // the views keep the number as stored.
    controls_.type->setCurrentIndex(type_ >= 0 && type_ < controls_.type->count() ? type_ : -1);

    // Shown as 1, never written back: without a station every stored series would
    // otherwise become 1.
    const int channels = manager_.channels() ? manager_.channels()->channelCount() : 0;
    for (int& position : series_) position = editorSeriesPosition(position, channels);
    selectSeries();
    const std::array<int, 3> styles{r.drawing_style_menu1, r.drawing_style_menu2,
                                    r.drawing_style_menu3};
    const std::array<float, 3> widths{r.drawing_width1, r.drawing_width2, r.drawing_width3};
    const std::array<bool, 3> shadows{r.drawing_shadow1, r.drawing_shadow2, r.drawing_shadow3};
    colours_ = {toQColor(r.series1colour), toQColor(r.series2colour), toQColor(r.series3colour)};
    background_ = toQColor(r.background_colour);
    for (int i = 0; i < 3; ++i) {
        // Only the menu gets the clamped number: a stored 7 selects item 3, Filled, and -1 selects
        // item 0, Line. The views below are given the stored style.
        QComboBox* style = controls_.styles[i];
        // Any style above 2 is a filled one.
        style->setCurrentIndex(std::clamp(styles[i], 0, style->count() - 1));
        controls_.lineWidths[i]->setText(numberText(widths[i]));
        controls_.shadows[i]->setChecked(shadows[i]);
        showColour(controls_.colours[i], colours_[i]);
    }
    showColour(controls_.background, background_);
    controls_.gradients->setChecked(r.use_gradients);
    controls_.webWidth->setText(QString::number(r.web_width));
    controls_.webHeight->setText(QString::number(r.web_height));
    controls_.shadowAngle->setText(numberText(r.shadow_angle));
    controls_.lightDistance->setText(numberText(r.light_distance));
    controls_.name->setText(name_);
    controls_.webTag->setText(webTag_);

    applyToViews([&](CustomGraphView& view) {
        for (int i = 0; i < 3; ++i) {
            // These are the positions as adjusted above for the editor, not those of the record,
            // so the views draw what the menus offer.
            view.setSeries(i + 1, series_[i]);
            view.setDrawingStyle(i + 1, styles[i]);
            view.setSeriesLineWidth(i + 1, widths[i]);
            view.setSeriesShadow(i + 1, shadows[i]);
            view.setSeriesColour(i + 1, colours_[i]);
        }
        view.setBackgroundColour(background_);
        view.setShadowAngle(r.shadow_angle);
        view.setLightDistance(r.light_distance);
        view.setUseGradients(r.use_gradients);
        view.setWebWidth(r.web_width);
        view.setWebHeight(r.web_height);
        view.setPeriod(period_);
    });
    // Both views have the web size as a setting; the web view alone also takes it as the size it
    // draws at. The screen view's size follows the widget.
    web_->change([&](CustomGraphWebWindow& web) {
        web.setWidth(r.web_width);
        web.setHeight(r.web_height);
    });
    fillPeriodMenu();
    // With five titles, a stored period of 6 selects nothing; period_ and the views keep the 6.
    controls_.period->setCurrentIndex(period_ < controls_.period->count() ? period_ : -1);

    // Placed at once, since there is nothing on screen yet to animate.
    setFrame(toQtGeometry(r.window, primaryScreenGeometry()), false);
    const QSize box = boxSize();
    // The box is visible as built, so only the closed branch has to hide it. An open box of 600 by
    // 280 asks for a window of at least 630 by 530, which leaves room for the graph above it.
    if (r.disclosure_open) {
        controls_.disclosure->setChecked(true);
        controls_.disclosure->setArrowType(Qt::DownArrow);
        setMinimumSize(box.width() + 30, box.height() + 250);
    } else {
        controls_.box->hide();
        controls_.disclosure->setChecked(false);
        controls_.disclosure->setArrowType(Qt::RightArrow);
        setMinimumSize(300, 200);
    }
    if (r.window_open) {
        show();
        raise();
        activateWindow();
    }
}

void CustomGraphWindow::showColour(QPushButton* button, const QColor& colour) {
    QPixmap swatch(24, 14);
    swatch.fill(colour);
    button->setIcon(QIcon(swatch));
}

void CustomGraphWindow::chooseColour(QPushButton* button,
                                     const std::function<void(const QColor&)>& take) {
    // The dialog starts from the colour kept in the members: background_ for the background
    // button, or colours_[1] for the second series button. The handlers must therefore keep these
    // members up to date.
    const QColor initial =
        button == controls_.background
            ? background_
            : colours_[static_cast<size_t>(std::max<qsizetype>(
                  0, std::find(controls_.colours.begin(), controls_.colours.end(), button) -
                         controls_.colours.begin()))];
    const QColor chosen =
        QColorDialog::getColor(initial, this, QString(), QColorDialog::ShowAlphaChannel);
    // A cancelled dialog returns an invalid colour, and nothing changes.
    if (chosen.isValid()) take(chosen);
}

// A type brings its own series list and period titles, so the old positions are converted for the
// new type and the period starts again at 0. The menus are refilled around that, and five fields
// go to the store even if only the type differs.
void CustomGraphWindow::handleGraphType(int type) {
    type_ = type;
    fillSeriesMenus();
    for (int& position : series_) position = seriesPositionAfterTypeChange(position, type);
    selectSeries();
    period_ = 0;
    applyToViews([&](CustomGraphView& view) {
        for (int i = 0; i < 3; ++i) view.setSeries(i + 1, series_[i]);
        // Follows the converted series within the same change, and must precede fillPeriodMenu,
        // which asks the new plotter for its titles.
        view.setType(type);
        view.setPeriod(0);
    });
    fillPeriodMenu();
    // An empty menu, as when there is no plotter, has no item 0 to select.
    controls_.period->setCurrentIndex(controls_.period->count() > 0 ? 0 : -1);
    redrawBoth();
    CustomGraphStore& store = manager_.store();
    (void)store.updateType(type, uniqueId_);
    (void)store.updatePeriod(0, uniqueId_);
    (void)store.updateSeries1(series_[0], uniqueId_);
    (void)store.updateSeries2(series_[1], uniqueId_);
    (void)store.updateSeries3(series_[2], uniqueId_);
}

// Views first, then the redraw, then the store, whose result is dropped: if the write fails, the
// new setting still shows until the window is built again. The other setting handlers work in the
// same way.
void CustomGraphWindow::handlePeriod(int period) {
    period_ = period;
    applyToViews([&](CustomGraphView& view) { view.setPeriod(period); });
    redrawBoth();
    (void)manager_.store().updatePeriod(period, uniqueId_);
}

void CustomGraphWindow::handleSeries(int n, int position) {
    // `n` must be 1 to 3, as it indexes the array here and picks one of three store methods below.
    series_[static_cast<size_t>(n - 1)] = position;
    applyToViews([&](CustomGraphView& view) { view.setSeries(n, position); });
    redrawBoth();
    CustomGraphStore& store = manager_.store();
    if (n == 1) (void)store.updateSeries1(position, uniqueId_);
    if (n == 2) (void)store.updateSeries2(position, uniqueId_);
    if (n == 3) (void)store.updateSeries3(position, uniqueId_);
}

// The window keeps no copy of the style; the menu, the views and the store hold it. The same goes
// for line widths and shadows.
void CustomGraphWindow::handleDrawingStyle(int n, int style) {
    applyToViews([&](CustomGraphView& view) { view.setDrawingStyle(n, style); });
    redrawBoth();
    CustomGraphStore& store = manager_.store();
    if (n == 1) (void)store.updateDrawingStyle1(style, uniqueId_);
    if (n == 2) (void)store.updateDrawingStyle2(style, uniqueId_);
    if (n == 3) (void)store.updateDrawingStyle3(style, uniqueId_);
}

void CustomGraphWindow::handleSeriesColour(int n, const QColor& colour) {
    // Kept here as well, because chooseColour opens with this colour next time.
    colours_[static_cast<size_t>(n - 1)] = colour;
    showColour(controls_.colours[static_cast<size_t>(n - 1)], colour);
    applyToViews([&](CustomGraphView& view) { view.setSeriesColour(n, colour); });
    redrawBoth();
    CustomGraphStore& store = manager_.store();
    if (n == 1) (void)store.updateSeries1Colour(toGraphColour(colour), uniqueId_);
    if (n == 2) (void)store.updateSeries2Colour(toGraphColour(colour), uniqueId_);
    if (n == 3) (void)store.updateSeries3Colour(toGraphColour(colour), uniqueId_);
}

void CustomGraphWindow::handleBackgroundColour(const QColor& colour) {
    // The next colour dialog for the background starts from this member.
    background_ = colour;
    showColour(controls_.background, colour);
    applyToViews([&](CustomGraphView& view) { view.setBackgroundColour(colour); });
    redrawBoth();
    (void)manager_.store().updateBackgroundColour(toGraphColour(colour), uniqueId_);
}

void CustomGraphWindow::handleLineWidth(int n, float width) {
    applyToViews([&](CustomGraphView& view) { view.setSeriesLineWidth(n, width); });
    redrawBoth();
    CustomGraphStore& store = manager_.store();
    if (n == 1) (void)store.updateDrawingWidth1(width, uniqueId_);
    if (n == 2) (void)store.updateDrawingWidth2(width, uniqueId_);
    if (n == 3) (void)store.updateDrawingWidth3(width, uniqueId_);
}

void CustomGraphWindow::handleShadow(int n, bool on) {
    applyToViews([&](CustomGraphView& view) { view.setSeriesShadow(n, on); });
    redrawBoth();
    CustomGraphStore& store = manager_.store();
    if (n == 1) (void)store.updateDrawingShadow1(on, uniqueId_);
    if (n == 2) (void)store.updateDrawingShadow2(on, uniqueId_);
    if (n == 3) (void)store.updateDrawingShadow3(on, uniqueId_);
}

// The number goes from field to views to store without conversion, so all of them use the same
// unit.
void CustomGraphWindow::handleShadowAngle(float radians) {
    applyToViews([&](CustomGraphView& view) { view.setShadowAngle(radians); });
    redrawBoth();
    (void)manager_.store().updateShadowAngle(radians, uniqueId_);
}

void CustomGraphWindow::handleLightDistance(float points) {
    applyToViews([&](CustomGraphView& view) { view.setLightDistance(points); });
    redrawBoth();
    (void)manager_.store().updateLightDistance(points, uniqueId_);
}

void CustomGraphWindow::handleGradients(bool on) {
    applyToViews([&](CustomGraphView& view) { view.setUseGradients(on); });
    redrawBoth();
    (void)manager_.store().updateUseGradients(on, uniqueId_);
}

// Both views learn the new setting, but no screen redraw is asked for. In the web window the
// setting and the drawing size change under one lock, so a picture cannot have one without the
// other. From 600 by 300, a width of 800 gives 800 by 300.
void CustomGraphWindow::handleWebWidth(int width) {
    // Only the web picture changes size; the window on screen keeps its own.
    view_.setWebWidth(width);
    web_->change([&](CustomGraphWebWindow& web) {
        web.view().setWebWidth(width);
        web.setWidth(width);
    });
    (void)manager_.store().updateWebWidth(width, uniqueId_);
}

// Works as the width does, but as a change of its own: a picture asked for between the two edits
// has the new width and the old height.
void CustomGraphWindow::handleWebHeight(int height) {
    view_.setWebHeight(height);
    web_->change([&](CustomGraphWebWindow& web) {
        web.view().setWebHeight(height);
        web.setHeight(height);
    });
    (void)manager_.store().updateWebHeight(height, uniqueId_);
}

void CustomGraphWindow::handleName(const QString& name) {
    // Leaving the field with the same text needs no write and no rebuilt menus.
    if (name == name_) return;
    // The store decides first. If it refuses, the title, the views and name_ keep the old name; if
    // it accepts, the manager has already renamed the menu items.
    if (!manager_.updateWindowName(name, uniqueId_)) return;
    name_ = name;
    setWindowTitle(name_);
    applyToViews([&](CustomGraphView& view) { view.setName(name); });
    redrawBoth();
}

// Opening makes room for the settings box and remembers the frame from before; closing hides the
// box and goes back to that frame.
void CustomGraphWindow::handleDisclosure(bool open) {
    view_.setResizing(true);
    const QSize box = boxSize();
    const QRect frame = geometry();
    if (open) {
        savedFrame_ = frame;
        const QSize minimum(box.width() + 30, box.height() + 250);
        if (frame.width() < minimum.width() || frame.height() < minimum.height()) {
            // Only a side that is too small grows: 700 by 300 against a minimum of 630 by 530
            // becomes 700 by 530. QRect's bottom() is top plus height minus 1, hence the + 1 in
            // the next step. With the top at 400, bottom() is 699 and the new top is 700 - 530 =
            // 170, so the lower edge stays at 699.
            const QSize size = frame.size().expandedTo(minimum);
            // The bottom-left corner stays: the window grows upward and to the right.
            // The minimum waits for the frame: set first, it would make the window jump.
            setFrame(QRect(QPoint(frame.left(), frame.bottom() + 1 - size.height()), size), true,
                     [this, minimum] { setMinimumSize(minimum); });
        } else {
            setMinimumSize(minimum);
        }
        controls_.box->show();
        controls_.disclosure->setArrowType(Qt::DownArrow);
    } else {
        controls_.box->hide();
        controls_.disclosure->setArrowType(Qt::RightArrow);
        // The minimum must fall before the frame shrinks, or the larger one would hold the window
        // open.
        setMinimumSize(300, 200);
        // A width of 0 means no frame was saved, as when the window was set up with its box
        // already open. The window then keeps its present size.
        if (savedFrame_.width() != 0) {
            setFrame(savedFrame_, true);
            // Cleared so that the saved frame serves for one closing only.
            savedFrame_ = QRect();
        }
    }
    (void)manager_.store().updateDisclosure(open, uniqueId_);
}

// Moves the window to `geometry`, at once or over the configured time, and runs `then` when it is
// there. Move and resize events that arrive while placingFrame_ is set count as the program's own,
// so they are neither stored nor shown as a live resize.
void CustomGraphWindow::setFrame(const QRect& geometry, bool animated,
                                 const std::function<void()>& then) {
    const int duration = manager_.options().frameAnimationMs;
    // An animation stopped before its end sends no finished signal, so its `then` is dropped.
    // Closing the box in the middle of its opening thus does not bring back the larger minimum.
    // placingFrame_ is still true from the stopped animation, and both branches below end by
    // clearing it.
    if (animation_) animation_->stop();
    if (!animated || duration <= 0 || !isVisible()) {
        placingFrame_ = true;
        setGeometry(geometry);
        placingFrame_ = false;
        if (then) then();
        return;
    }
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(duration);
    // With no start value set, the animation begins at the present geometry, so a reversed one
    // carries on from where the window stands.
    animation->setEndValue(geometry);
    placingFrame_ = true;
    connect(animation, &QPropertyAnimation::finished, this, [this, then] {
        placingFrame_ = false;
        if (then) then();
    });
    animation_ = animation;
    // The animation deletes itself once it has stopped.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CustomGraphWindow::storeFrame() {
    (void)manager_.store().updateSize(toGraphFrame(geometry(), primaryScreenGeometry()), uniqueId_);
}

// Runs once, when the resize timer has expired, so a long drag costs one write of the frame and
// not one for each step. The view leaves its resizing state before the update, so the last repaint
// draws it in its normal state.
void CustomGraphWindow::endResize() {
    controls_.viewSize->clear();
    storeFrame();
    view_.setResizing(false);
    viewWidget_->update();
}

void CustomGraphWindow::closeEvent(QCloseEvent* event) {
    // Refused by the store while the program quits: the window opens again next time.
    (void)manager_.store().updateWindowOpen(false, uniqueId_);
    // Accepting only hides the window. The manager still owns it and can show it again.
    event->accept();
}

void CustomGraphWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A move is stored at once, without the wait that a resize has.
    if (!placingFrame_) storeFrame();
}

void CustomGraphWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (placingFrame_) return;
    // Qt tells of no end of a live resize: a quiet spell after the last resize is one.
    const QSize graph = viewWidget_->size();
    controls_.viewSize->setText(tr("Graph Size:%1x%2").arg(graph.width()).arg(graph.height()));
    view_.setResizing(true);
    // Starting a running timer begins its wait again. With 300 ms, resizes at 0, 100 and 250 ms
    // lead to one endResize at about 550 ms.
    resizeQuiet_.start();
}

}  // namespace customgraphs
