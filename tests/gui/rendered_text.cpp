/*
 * Measures how readable a shown window is by rendering its controls twice, once as they are and
 * once with their text, icon or tick taken away, and comparing the two pictures pixel by pixel.
 * readControl gives each kind of control a toggle that hides and restores its own content through
 * the widget's setters. Reader runs each toggle with signals blocked, enabled and, where it can,
 * disabled, and turns the strongest changed pixel of each area into a text colour, a background
 * colour and their WCAG contrast ratio. Indicators are read by ticking and unticking, icons by
 * swapping in a transparent picture, and menus by popping them up at the origin. What a reading
 * changes is put back afterwards.
 */
#include "gui/rendered_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QRadioButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "gui/audio_list_view.h"
#include "gui/side_band_menu.h"

namespace sondrel::gui::test {
namespace {

// Turns one sRGB channel in 0..1 into linear light as WCAG 2 defines it: a straight division at or
// below 0.04045, a power curve above. For example, 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about
// 0.214.
double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Shows or hides the text being read.
using Toggle = std::function<void(bool shown)>;

// Labels a reading with the window's name, the control's name (or its class name when it has
// none), and the first 40 characters of its text in quotes.
QString describe(QWidget* control, const QString& text) {
  const QString name = control->objectName().isEmpty() ? QString(control->metaObject()->className()) : control->objectName();
  return control->window()->objectName() + " " + name + " \"" + text.left(40) + "\"";
}

// The part of its window `control` covers, as the window paints it.
QImage renderArea(QWidget* control) {
  // Grabbing from the window rather than the control keeps the backgrounds and frames its parents
  // paint. The rectangle is clipped to the window, and the image is converted to RGB32 so pixels
  // of both grabs compare as plain colours. Pixel coordinates match the control's own unless it is
  // cut off at the window's top or left.
  QWidget* window = control->window();
  const QRect area = QRect(control->mapTo(window, QPoint(0, 0)), control->size()) & window->rect();
  return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// The changed pixel of `part` that stands out most from what is behind it.
std::optional<TextReading> strongestChange(const QImage& with, const QImage& without, const QRect& part) {
  // A size change between the two grabs makes the pixels incomparable, so there is no reading.
  // Only changed pixels count: the one with the highest contrast against its counterpart gives the
  // text colour (from `with`) and the background (from `without`). An area with no change gives
  // nullopt.
  if (with.size() != without.size()) return std::nullopt;
  std::optional<TextReading> best;
  const QRect inside = part & with.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb a = with.pixel(x, y);
      const QRgb b = without.pixel(x, y);
      if (a == b) continue;
      const double ratio = contrastRatio(QColor(a), QColor(b));
      if (!best || ratio > best->ratio) best = TextReading{{}, true, false, QColor(a), QColor(b), ratio};
    }
  return best;
}

// Lets an item view paint everything but the item text, so selection, icons and check boxes are
// the same in both grabs and only the words differ.
class BlankTextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text.clear();
  }
};

// Appends its readings to a vector the caller owns, which must outlive the reader.
class Reader {
 public:
  explicit Reader(std::vector<TextReading>& out) : out_(out) {}

  // Reads `parts` of `control` (its whole area when none) in its present
  // state and, where it can be switched off, disabled as well.
  void read(QWidget* control, const QString& text, const Toggle& toggle, bool icon = false,
            const std::function<std::vector<QRect>()>& parts = {}) {
    readNow(control, text, toggle, icon, parts);
    QWidget* parent = control->parentWidget();
    // A second, disabled reading is taken only when switching the control off would change its
    // look. It is skipped when the control or its direct parent is already off, and for a
    // top-level window. The enabled state is restored afterwards.
    if (control->isEnabled() && (!parent || parent->isEnabled()) && !control->isWindow()) {
      control->setEnabled(false);
      readNow(control, text, toggle, icon, parts);
      control->setEnabled(true);
    }
  }

 private:
  void readNow(QWidget* control, const QString& text, const Toggle& toggle, bool icon,
               const std::function<std::vector<QRect>()>& parts) {
    // Blocking the control's signals keeps the toggles from notifying the program. The parts are
    // measured with the content shown. The final toggle(true) leaves the content shown, which for
    // edits means the sample text.
    const QSignalBlocker quiet(control);
    toggle(true);
    const std::vector<QRect> areas = parts ? parts() : std::vector<QRect>{QRect(QPoint(0, 0), control->size())};
    const QImage with = renderArea(control);
    toggle(false);
    const QImage without = renderArea(control);
    toggle(true);
    for (const QRect& area : areas)
      if (auto reading = strongestChange(with, without, area)) {
        reading->control = describe(control, text);
        reading->enabled = control->isEnabled();
        reading->icon = icon;
        out_.push_back(*reading);
      }
  }

  std::vector<TextReading>& out_;
};

// The rectangles of the items of `view` shown now, in the view's coordinates.
std::vector<QRect> shownItems(QAbstractItemView* view) {
  // Walks every row and column, descending into children from column 0, where tree items hang
  // theirs. Items clipped away or without display text are skipped. Rects are shifted by the
  // viewport's position because renderArea works in the view's coordinates, and the viewport sits
  // inside the view's frame and any header.
  std::vector<QRect> rects;
  QAbstractItemModel* model = view->model();
  if (!model) return rects;
  const QRect visible = view->viewport()->rect();
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row)
      for (int column = 0; column < model->columnCount(parent); ++column) {
        const QModelIndex index = model->index(row, column, parent);
        const QRect rect = view->visualRect(index) & visible;
        if (!rect.isEmpty() && !index.data(Qt::DisplayRole).toString().isEmpty())
          rects.push_back(rect.translated(view->viewport()->pos()));
        if (column == 0) walk(index);
      }
  };
  walk(QModelIndex());
  return rects;
}

void readControl(Reader& reader, QWidget* control) {
  // An empty audio list draws a hint instead of rows, so the hint text is what gets toggled.
  if (auto* list = qobject_cast<AudioListView*>(control); list && list->model() && list->model()->rowCount() == 0) {
    const QString hint = list->emptyHint();
    reader.read(list, hint, [list, hint](bool shown) { list->setEmptyHint(shown ? hint : QString()); });
    return;
  }
  if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
    // The blank delegate lives in this stack frame only while read runs. Its last toggle(true)
    // hands the original delegate back before the blank one goes out of scope.
    QAbstractItemDelegate* original = view->itemDelegate();
    BlankTextDelegate blank;
    reader.read(view, "items", [view, original, &blank](bool shown) { view->setItemDelegate(shown ? original : &blank); },
                false, [view] { return shownItems(view); });
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(control)) {
    const QString text = label->text();
    // Empty labels and picture labels have no words to measure.
    if (text.isEmpty() || !label->pixmap().isNull()) return;
    // The text is taken again before each hiding: a label may restate it when disabled.
    auto saved = std::make_shared<QString>();
    // The shared copy survives the copies of the lambda made inside Reader. It stays null until
    // the first hiding, so the opening toggle(true) in readNow leaves the label untouched.
    reader.read(label, text, [label, saved](bool shown) {
      if (!shown) {
        *saved = label->text();
        label->setText(QString());
      } else if (!saved->isNull()) {
        label->setText(*saved);
      }
    });
    return;
  }
  // A button's words and, for tool buttons only, its icon are taken as two separate readings. A
  // tool button with an icon but no text still gets the icon reading.
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    const QString text = button->text();
    if (!text.isEmpty())
      reader.read(button, text, [button, text](bool shown) { button->setText(shown ? text : QString()); });
    const QIcon icon = button->icon();
    if (qobject_cast<QToolButton*>(button) && !icon.isNull())
      reader.read(button, text + " icon", [button, icon](bool shown) { button->setIcon(shown ? icon : QIcon()); }, true);
    return;
  }
  // Only the title strip is measured: the full width and one font line plus 4 pixels. For example,
  // a 15-pixel font gives a strip 19 pixels tall.
  if (auto* group = qobject_cast<QGroupBox*>(control)) {
    const QString title = group->title();
    if (!title.isEmpty())
      reader.read(group, title, [group, title](bool shown) { group->setTitle(shown ? title : QString()); }, false,
                  [group] {
                    // The title only: the group's children are read on their own.
                    return std::vector<QRect>{QRect(0, 0, group->width(), group->fontMetrics().height() + 4)};
                  });
    return;
  }
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // Editable combos, combos with no current item and blank current items are skipped. Only the
    // current item's text is blanked and restored, by its index.
    const int index = combo->currentIndex();
    if (combo->isEditable() || index < 0 || combo->itemText(index).isEmpty()) return;
    const QString text = combo->itemText(index);
    reader.read(combo, text, [combo, index, text](bool shown) { combo->setItemText(index, shown ? text : QString()); });
    return;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    const QString text = edit->text();
    // An empty edit is filled with a sample so there is something to measure. The edit's own text
    // is set back afterwards, because the last shown state holds the sample.
    const QString sample = text.isEmpty() ? QStringLiteral("Sondrel 0123") : text;
    reader.read(edit, sample, [edit, text, sample](bool shown) { edit->setText(shown ? sample : QString()); });
    edit->setText(text);
    return;
  }
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    const QString text = plain->toPlainText();
    // Same as the line edit: a sample when the edit is empty, and the original text put back after
    // the reading.
    const QString sample = text.isEmpty() ? QStringLiteral("Sondrel 0123") : text;
    reader.read(plain, sample, [plain, sample](bool shown) { plain->setPlainText(shown ? sample : QString()); });
    plain->setPlainText(text);
    return;
  }
  if (auto* bar = qobject_cast<QProgressBar*>(control)) {
    // The bar's text is hidden with setTextVisible, so the groove and chunk stay the same in both
    // grabs.
    if (bar->isTextVisible() && !bar->text().isEmpty())
      reader.read(bar, bar->text(), [bar](bool shown) { bar->setTextVisible(shown); });
    return;
  }
  if (auto* menuBar = qobject_cast<QMenuBar*>(control)) {
    // The original action texts are kept in a map captured by reference, which lives until read
    // returns; the toggle needs it no longer than that. Each action's rectangle in the bar is read
    // as its own part.
    std::map<QAction*, QString> texts;
    for (QAction* a : menuBar->actions()) texts[a] = a->text();
    reader.read(
        menuBar, "menus",
        [&texts](bool shown) {
          for (auto& [a, text] : texts) a->setText(shown ? text : QString());
        },
        false,
        [menuBar] {
          std::vector<QRect> rects;
          for (QAction* a : menuBar->actions()) rects.push_back(menuBar->actionGeometry(a));
          return rects;
        });
  }
}

// The colour most pixels of `area` have: what lies behind whatever is drawn.
QColor dominantColour(const QImage& image, const QRect& area) {
  // Counts every pixel colour in the clipped area and returns the most frequent one. On a tie the
  // smaller QRgb wins, being first in map order, and an empty area yields the colour of QRgb 0.
  std::map<QRgb, int> counts;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
  QRgb most = 0;
  int best = -1;
  for (const auto& [colour, count] : counts)
    if (count > best) most = colour, best = count;
  return QColor(most);
}

// Reads one indicator: `tick(true/false)` draws it ticked or not; `area` is
// where it and its row or label are, in the window's rendering of `control`.
std::optional<IndicatorReading> readIndicator(QWidget* control, const QRect& area,
                                              const std::function<void(bool)>& tick) {
  // The indicator is drawn unticked, then ticked. The bounding box of the changed pixels is the
  // tick, and tickContrast is its strongest change, starting at 1, the lowest possible ratio. The
  // control is left ticked; the caller restores it.
  tick(false);
  const QImage unticked = renderArea(control);
  tick(true);
  const QImage ticked = renderArea(control);
  if (unticked.size() != ticked.size()) return std::nullopt;
  const QRect inside = area & unticked.rect();
  QRect changed;
  double tickContrast = 1.0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb a = unticked.pixel(x, y);
      const QRgb b = ticked.pixel(x, y);
      if (a == b) continue;
      changed |= QRect(x, y, 1, 1);
      tickContrast = std::max(tickContrast, contrastRatio(QColor(a), QColor(b)));
    }
  // Without a visible tick the box is looked for where indicators sit: at
  // the start of the control, a square of its height.
  if (changed.isEmpty()) changed = QRect(inside.left() + 2, inside.top() + 2, inside.height() - 4, inside.height() - 4);
  // The outline lies a little outside the tick; a label starts further off.
  const QRect boxArea = changed.adjusted(-4, -4, 4, 4) & inside;
  // In the fallback, a control 24 pixels tall starting at 0 gets the square QRect(2, 2, 20, 20).
  // The background is the commonest colour of the whole unticked area. boxContrast is the
  // strongest contrast of any unticked pixel near the tick against that background.
  const QColor background = dominantColour(unticked, inside);
  double boxContrast = 1.0;
  for (int y = boxArea.top(); y <= boxArea.bottom(); ++y)
    for (int x = boxArea.left(); x <= boxArea.right(); ++x)
      boxContrast = std::max(boxContrast, contrastRatio(QColor(unticked.pixel(x, y)), background));
  return IndicatorReading{{}, control->isEnabled(), boxContrast, tickContrast};
}

}  // namespace

// processEvents first lets pending layouts and paints finish, so the grabs show the current state.
// Only visible controls of this very window are read; other top-level windows found by
// findChildren are skipped.
std::vector<IndicatorReading> readIndicators(QWidget* window) {
  std::vector<IndicatorReading> out;
  QApplication::processEvents();
  const auto add = [&out](QWidget* control, const QString& what, std::optional<IndicatorReading> reading) {
    if (!reading) return;
    reading->control = describe(control, what);
    out.push_back(*reading);
  };
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (!control->isVisible() || control->window() != window) continue;
    // Only check boxes and radio buttons are read here; other checkable buttons are passed over.
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable() &&
                                                                 (qobject_cast<QCheckBox*>(button) ||
                                                                  qobject_cast<QRadioButton*>(button))) {
      const QSignalBlocker quiet(button);
      const bool was = button->isChecked();
      // An auto-exclusive button that is the checked one of its group cannot be unchecked by
      // setChecked(false). Exclusivity is therefore dropped during the reading and restored
      // together with the checked state.
      const bool exclusive = button->autoExclusive();
      button->setAutoExclusive(false);
      const auto tick = [button](bool on) { button->setChecked(on); };
      const QRect area(QPoint(0, 0), button->size());
      add(button, button->text(), readIndicator(button, area, tick));
      QWidget* parent = button->parentWidget();
      // The same disabled rule as Reader::read, minus the top-level check.
      if (button->isEnabled() && (!parent || parent->isEnabled())) {
        button->setEnabled(false);
        add(button, button->text(), readIndicator(button, area, tick));
        button->setEnabled(true);
      }
      button->setChecked(was);
      button->setAutoExclusive(exclusive);
      continue;
    }
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view || !view->model()) continue;
    QAbstractItemModel* model = view->model();
    // Only top-level rows, at column 0, are examined.
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, 0);
      // Rows that show a check box: they have a check state.
      if (!index.data(Qt::CheckStateRole).isValid()) continue;
      const QRect rect = view->visualRect(index) & view->viewport()->rect();
      if (rect.isEmpty()) continue;
      const QVariant was = index.data(Qt::CheckStateRole);
      // With the model's signals blocked the view receives no dataChanged, so tick repaints the
      // viewport itself.
      const QSignalBlocker quiet(model);
      const auto tick = [model, index, view](bool on) {
        model->setData(index, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        view->viewport()->update();
      };
      // visualRect is in viewport coordinates. Mapping the viewport's origin into the view moves
      // the rectangle to where renderArea of the view finds it.
      const QRect area = rect.translated(view->viewport()->mapTo(view, QPoint(0, 0)));
      add(view, "row " + QString::number(row) + " " + index.data().toString(), readIndicator(view, area, tick));
      // The saved check state is written back while the model is still silenced, so the viewport
      // is repainted by hand.
      model->setData(index, was, Qt::CheckStateRole);
      view->viewport()->update();
    }
  }
  return out;
}

// Each visible tool button with an icon is grabbed as it is and with a transparent picture of the
// icon's size; each differing pixel belongs to the drawing. Coverage is the changed pixels over
// their bounding box, and extent is that box over the icon size. For example, 50 changed pixels in
// a 10 by 10 box on a 16 by 16 icon give coverage 0.5 and extent 100 / 256, about 0.39.
std::vector<IconShape> readIconShapes(QWidget* window) {
  std::vector<IconShape> out;
  QApplication::processEvents();
  for (QToolButton* button : window->findChildren<QToolButton*>()) {
    if (!button->isVisible() || button->window() != window || button->icon().isNull()) continue;
    const QIcon icon = button->icon();
    const QSignalBlocker quiet(button);
    const QImage with = renderArea(button);
    // An empty picture of the same size keeps the caption where it was.
    QPixmap nothing(button->iconSize());
    nothing.fill(Qt::transparent);
    button->setIcon(QIcon(nothing));
    const QImage without = renderArea(button);
    button->setIcon(icon);
    // Buttons whose size changed between the grabs, or whose icon drew nothing, give no shape.
    if (with.size() != without.size()) continue;
    int changed = 0;
    QRect drawn;
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x)
        if (with.pixel(x, y) != without.pixel(x, y)) {
          ++changed;
          drawn |= QRect(x, y, 1, 1);
        }
    if (drawn.isEmpty()) continue;
    const QSize size = button->iconSize();
    out.push_back({describe(button, button->text() + " icon"), double(changed) / (drawn.width() * drawn.height()),
                   double(drawn.width() * drawn.height()) / (size.width() * size.height())});
  }
  return out;
}

// White gives 1 and black 0; green weighs most, blue least.
double relativeLuminance(const QColor& colour) {
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The lighter luminance over the darker, each plus 0.05, so the ratio runs from 1 for equal
// colours to 21 for black on white (1.05 / 0.05). The order of the arguments does not matter.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// findChildren returns all descendants, so nested controls are reached without recursion. Controls
// belonging to other top-level windows are skipped.
std::vector<TextReading> readTexts(QWidget* window) {
  std::vector<TextReading> out;
  Reader reader(out);
  QApplication::processEvents();
  const auto controls = window->findChildren<QWidget*>();
  for (QWidget* control : controls)
    if (control->isVisible() && control->window() == window) readControl(reader, control);
  return out;
}

std::vector<TextReading> readMenuTexts(QMenu* menu) {
  std::vector<TextReading> out;
  // Popping the menu up at the origin lays it out and gives its actions geometry to grab.
  menu->popup(QPoint(0, 0));
  QApplication::processEvents();
  const auto actions = menu->actions();
  std::map<QAction*, std::pair<QString, bool>> saved;
  for (QAction* a : actions) saved[a] = {a->text(), a->isEnabled()};
  // Reads all items in one state: every action enabled or disabled, with `active` highlighted as
  // if under the pointer. Texts are restored before the first grab so that picture holds them,
  // blanked for the second grab, then restored again. Each non-separator action's rectangle is one
  // part.
  const auto readState = [&](bool enabled, QAction* active) {
    for (QAction* a : actions) a->setEnabled(enabled);
    menu->setActiveAction(active);
    std::vector<QRect> rects;
    for (QAction* a : actions)
      if (!a->isSeparator()) rects.push_back(menu->actionGeometry(a));
    for (auto& [a, state] : saved) a->setText(state.first);
    const QImage with = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (auto& [a, state] : saved) a->setText(QString());
    const QImage without = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (auto& [a, state] : saved) a->setText(state.first);
    for (std::size_t i = 0; i < rects.size(); ++i)
      if (auto reading = strongestChange(with, without, rects[i])) {
        QAction* a = actions[static_cast<qsizetype>(i)];
        reading->control = menu->objectName() + " item" + (a == active ? " under the pointer" : "");
        reading->enabled = enabled;
        out.push_back(*reading);
      }
  };
  QAction* first = nullptr;
  for (QAction* a : actions)
    if (!a->isSeparator() && !first) first = a;
  // Three states are read: enabled with nothing highlighted, enabled with the first non-separator
  // item highlighted, and disabled. Afterwards the highlight is cleared and each action gets its
  // own enabled flag back.
  readState(true, nullptr);
  readState(true, first);
  readState(false, nullptr);
  menu->setActiveAction(nullptr);
  for (auto& [a, state] : saved) a->setEnabled(state.second);

  if (auto* banded = qobject_cast<SideBandMenu*>(menu)) {
    // The band is one colour with its caption on it.
    const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect band(0, 0, banded->bandWidth(), menu->height());
    std::map<QRgb, int> counts;
    for (int y = band.top(); y <= band.bottom(); ++y)
      for (int x = band.left(); x < band.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (auto& [colour, count] : counts)
      if (count > most) ground = colour, most = count;
    TextReading reading{menu->objectName() + " side band \"" + banded->caption() + "\"", true, false, QColor(ground),
                        QColor(ground), 1.0};
    for (auto& [colour, count] : counts) {
      const double ratio = contrastRatio(QColor(colour), QColor(ground));
      if (ratio > reading.ratio) reading.text = QColor(colour), reading.ratio = ratio;
    }
    out.push_back(reading);
  }
  // The menu was popped up here, so it is hidden before returning.
  menu->hide();
  return out;
}

}  // namespace sondrel::gui::test
