/*
 * Builds the widgets of one options page from its index. buildOptionPage makes a short-lived
 * PageBuilder, whose build() makes a sheet holding a group box with a grid and then calls the
 * page's own method to fill the grid. Each control comes from the OptionBinder by its setting
 * name; the builder only places it. row_ counts the grid's rows as controls are added. When the
 * page is full, the first empty row and column 2 take the spare room. The browse buttons' handlers
 * capture the binder, model and dialog rather than the builder, which is gone once buildOptionPage
 * returns.
 */
#include "gui/option_pages.h"

#include "settings/equalizer_presets.h"
#include "shell/folders.h"
#include "gui/option_binder.h"
#include "settings/settings_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>
#include <string>

namespace sondrel::gui {

// The options window shows the settings catalog and model; it speaks their terms.
using namespace settings;
namespace {

// Makes a label with no parent from a UTF-8 caption; it gets its parent when a layout that is set
// on a widget takes it.
QLabel* text(const char* caption) { return new QLabel(QString::fromUtf8(caption)); }

// Lays out one page's controls; each page is a grid of caption and control rows.
class PageBuilder {
 public:
  // The binder and model are held by reference and must outlive every page built. dialog is the
  // context of the browse connections and the parent of their file dialogs.
  PageBuilder(OptionBinder& binder, SettingsModel& model, QWidget* dialog)
      : binder_(binder), model_(model), dialog_(dialog) {}

  // page must be an index of kOptionPages, which is read without a check. An index with no case of
  // its own gets an empty group box. For example, kApePage goes to withLevel("ape"), which binds
  // "apesamplecom", "apebitcom", "apechannelcom" and "apelevelcom".
  QWidget* build(int page) {
    const OptionPage& info = kOptionPages[static_cast<std::size_t>(page)];
    auto* sheet = new QWidget;
    sheet->setObjectName(QString::fromLatin1(info.objectName));
    auto* box = new QGroupBox(QString::fromUtf8(info.groupCaption));
    auto* outer = new QVBoxLayout(sheet);
    // No margins, so the group box fills the whole sheet.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    // Each build starts a fresh grid at row 0, so a builder could fill more than one page.
    grid_ = new QGridLayout(box);
    row_ = 0;
    switch (page) {
      case kOutputPage: output(); break;
      case kMiscPage: misc(); break;
      case kDspPage: dsp(); break;
      case kEqualizerPage: equalizer(); break;
      case kWavPage: basics("wav"); break;
      case kMp3Page: mp3(); break;
      case kWmaPage: wma(); break;
      case kOggPage: ogg(); break;
      case kApePage: withLevel("ape"); break;
      case kFlacPage: withLevel("flac"); break;
      case kWavPackPage: wavpack(); break;
      case kMpcPage: mpc(); break;
      case kAacPage: aac(); break;
      case kCuePage: cue(); break;
      case kOpusPage: opus(); break;
      default: break;
    }
    // row_ is now the first empty row; its stretch keeps the controls packed at the top.
    grid_->setRowStretch(row_, 1);
    // Captions in column 0 keep their natural width, and the spare width goes to the controls.
    grid_->setColumnStretch(2, 1);
    return sheet;
  }

 private:
  // A caption in column 0 and the control spanning the rest.
  void row(const char* caption, QWidget* control) {
    grid_->addWidget(text(caption), row_, 0);
    // The caption and the control share one row; only then does row_ move on.
    grid_->addWidget(control, row_++, 1, 1, 3);
  }
  // Spans all four columns, for a text, a lone check box or a nested layout.
  void whole(QWidget* widget) { grid_->addWidget(widget, row_++, 0, 1, 4); }
  void whole(QLayout* layout) { grid_->addLayout(layout, row_++, 0, 1, 4); }

  // A check or radio button with its control, and an optional value label.
  void option(QWidget* button, QWidget* control, QWidget* label = nullptr) {
    grid_->addWidget(button, row_, 0);
    // With a label the control spans columns 1 and 2 and the label takes column 3; without one the
    // control spans 1 to 3.
    grid_->addWidget(control, row_, 1, 1, label ? 2 : 3);
    if (label) grid_->addWidget(label, row_, 3);
    ++row_;
  }

  // The slider is made first: its label starts from the slider's state.
  void sliderOption(QWidget* button, const std::string& sliderName) {
    QSlider* bar = binder_.slider(sliderName);
    option(button, bar, binder_.valueLabel(sliderName));
  }

  // Every format page starts with these three combos, named after the prefix, for example "wav"
  // gives "wavsamplecom", "wavbitcom" and "wavchannelcom".
  void basics(const std::string& prefix) {
    row("SampleRate:", binder_.combo(prefix + "samplecom"));
    row("Bits Per Sample:", binder_.combo(prefix + "bitcom"));
    row("Channel:", binder_.combo(prefix + "channelcom"));
  }

  // Used by the APE and FLAC pages, which add a compression level combo to the basics.
  void withLevel(const std::string& prefix) {
    basics(prefix);
    row("Compres level:", binder_.combo(prefix + "levelcom"));
  }

  // Places the widgets side by side in the order given; the layout has no parent until whole()
  // adds it to the grid.
  QHBoxLayout* line(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets) layout->addWidget(w);
    return layout;
  }

  QToolButton* browseButton() {
    auto* button = new QToolButton;
    button->setText(QStringLiteral("..."));
    return button;
  }

  // The output page: folder, naming rule with its preview, then the check boxes for what happens
  // around each conversion.
  void output() {
    whole(text("Select a directory to store output files"));
    QLineEdit* folder = binder_.edit("efolder");
    QToolButton* browse = browseButton();
    browse->setObjectName(QStringLiteral("efolderbrowse"));
    // The builder is gone when the button is clicked: capture what lives on.
    QObject::connect(browse, &QToolButton::clicked, dialog_, [&binder = binder_, &model = model_, dialog = dialog_] {
      // The picker opens at the folder the model holds now.
      const QString chosen =
          QFileDialog::getExistingDirectory(dialog, QString(), QString::fromStdString(model.text("efolder")));
      // A cancelled picker returns an empty string, and the model is left as it was.
      if (chosen.isEmpty()) return;
      // The model is changed directly rather than through a control, so the binder is refreshed
      // afterwards to bring its controls in line.
      model.setText("efolder", shell::AddSlash(chosen.toStdString()));
      binder.refresh();
    });
    whole(line({folder, browse}));
    whole(text("Naming rule for output files"));
    QLineEdit* pattern = binder_.edit("epattern");
    pattern->setToolTip(QStringLiteral(
        "<artist> <albumartist> <album> <title> <track> <disc> <year> <genre> <filename> <folder>, "
        "and / for sub-folders"));
    // Wide enough to show a whole pattern of the usual kind.
    pattern->setMinimumWidth(pattern->fontMetrics().horizontalAdvance(QStringLiteral("<artist>/<album>/<track> - <title>")) + 24);
    // The name combo keeps its size; the pattern edit takes the spare width.
    QHBoxLayout* rule = line({binder_.combo("namecom"), pattern});
    rule->setStretch(1, 1);
    whole(rule);
    // Where the pattern puts the selected row; the window fills it in.
    auto* preview = new QLabel;
    preview->setObjectName(QStringLiteral("lpatternpreview"));
    // Plain text, so a path holding '<' and '>' is shown as written and not read as markup.
    preview->setTextFormat(Qt::PlainText);
    whole(preview);
    whole(binder_.checkBox("coverwrite"));
    whole(binder_.checkBox("copen"));
    whole(binder_.checkBox("ctag"));
    whole(binder_.checkBox("cverify"));
    // The cover check box, the size spin box and a caption for the spin box's units all go on one
    // row.
    option(binder_.checkBox("ccover"), binder_.spin("spincoversize"), text("pixels at most (0: as it is)"));
    whole(binder_.checkBox("creplaygain"));
    whole(binder_.checkBox("cupdate"));
  }

  void misc() {
    row("Default Output format :", binder_.combo("cdefaultformatcom"));
    row("Default cut action:", binder_.combo("cpartcom"));
    row("Play Mode:", binder_.combo("playmodecom"));
    whole(text("Use Custom Sound Font (SF2) for MIDI:"));
    QLineEdit* font = binder_.edit("esf2");
    QToolButton* browse = browseButton();
    browse->setObjectName(QStringLiteral("esf2browse"));
    // Works like the output folder's browse button, but picks one file through the SF2 filter and
    // hands it to model.pickSoundFont.
    QObject::connect(browse, &QToolButton::clicked, dialog_, [&binder = binder_, &model = model_, dialog = dialog_] {
      const QString chosen = QFileDialog::getOpenFileName(dialog, QString(), QString::fromStdString(model.text("esf2")),
                                                          QStringLiteral("SF2/SF2PACK (*.sf2 *.sf2pack)"));
      if (chosen.isEmpty()) return;
      model.pickSoundFont(chosen.toStdString());
      binder.refresh();
    });
    whole(line({font, browse}));
    row("Skin:", binder_.combo("skincom"));
    // The hue slider sits in a plain row with no value label.
    row("Skin HUE:", binder_.slider("barskinhue"));
    row("Simultaneous conversions:", binder_.spin("spinjobs"));
  }

  void dsp() {
    whole(text("When Converting"));
    option(binder_.checkBox("cnorm"), binder_.spin("spinnorm"));
    sliderOption(binder_.checkBox("clowpass"), "barlowcut");
    sliderOption(binder_.checkBox("chighpass"), "barhighcut");
    whole(binder_.checkBox("cbandpass"));
    // An empty widget stands in column 0 so the band-pass sliders line up under the band-pass
    // check box with the other sliders.
    sliderOption(new QWidget, "barbandlowcut");
    sliderOption(new QWidget, "barbandhighcut");
    whole(text("Note:low/high pass max value is half source's sample "));
    whole(text("(eg source is 44100hz then max value:22050hz)"));
  }

  void equalizer() {
    whole(binder_.checkBox("ceq"));
    row("Preset:", binder_.combo("equcom"));
    // Left to right: the scale, the gain slider, then one column per equalizer band.
    auto* bands = new QHBoxLayout;
    // The scale beside the sliders: top, middle, bottom.
    auto* scale = new QVBoxLayout;
    scale->addWidget(text("+12db"));
    scale->addStretch();
    scale->addWidget(text("0"));
    scale->addStretch();
    scale->addWidget(text("-12db"));
    bands->addLayout(scale);
    // Each column is a vertical slider at least 110 pixels high, which takes the column's stretch,
    // with its caption centred below it.
    auto column = [&](QWidget* bar, const QString& caption) {
      auto* layout = new QVBoxLayout;
      bar->setMinimumHeight(110);
      layout->addWidget(bar, 1, Qt::AlignHCenter);
      auto* label = new QLabel(caption);
      label->setAlignment(Qt::AlignHCenter);
      layout->addWidget(label);
      bands->addLayout(layout);
    };
    // The gain slider's column has no caption.
    column(binder_.slider("bargain", Qt::Vertical), QString());
    for (int band = 0; band < kEqualizerBandCount; ++band) {
      // Setting names count from 1 and the property counts from 0; for example band 0 is "eq1"
      // with band property 0.
      QSlider* bar = binder_.slider("eq" + std::to_string(band + 1), Qt::Vertical);
      // The band number, as the effect chain addresses bands.
      bar->setProperty("band", band);
      const auto label = kEqualizerBands[static_cast<std::size_t>(band)].label;
      // The label is converted with its length, so it needs no terminator.
      column(bar, QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size())));
    }
    whole(bands);
  }

  // Three radio buttons pick the mode: preset, constant bitrate, or variable bitrate, whose min,
  // max and quality rows follow it.
  void mp3() {
    basics("mp3");
    option(binder_.radio("cmp3preset"), binder_.combo("mp3presetcom"));
    option(binder_.radio("cmp3cbr"), binder_.combo("mp3cbrbitratecom"));
    // The variable bitrate radio gets a row to itself, with nothing beside it; its three settings
    // take the rows below.
    grid_->addWidget(binder_.radio("cmp3vbr"), row_++, 0);
    row("Min:", binder_.combo("mp3minbitratecom"));
    row("Max:", binder_.combo("mp3maxbitratecom"));
    auto* quality = binder_.combo("mp3qualitycom");
    // Typed text picks a listed quality; it adds none of its own.
    quality->setEditable(true);
    quality->setInsertPolicy(QComboBox::NoInsert);
    row("Quailty:", quality);
    option(binder_.checkBox("cmp3abr"), binder_.spin("emp3abr"), text("Kbps"));
    // The three header flags share one row inside their own group box.
    auto* header = new QGroupBox(QStringLiteral("Header Options"));
    auto* flags = new QHBoxLayout(header);
    flags->addWidget(binder_.checkBox("cmp3crc"));
    flags->addWidget(binder_.checkBox("cmp3copy"));
    flags->addWidget(binder_.checkBox("cmp3non"));
    whole(header);
  }

  void wma() {
    basics("wma");
    row("WMA Codec:", binder_.combo("wmacodeccom"));
    // Each radio button has a row to itself, and the row of the setting it governs follows it.
    whole(binder_.radio("cwmacbr"));
    row("BitRate(kbps):", binder_.combo("wmacbrbitratecom"));
    whole(binder_.radio("cwmavbr"));
    row("Quality:", binder_.combo("wmaqualitycom"));
  }

  void ogg() {
    basics("ogg");
    // The quality mode has its slider beside it; the average mode's three bitrate combos follow.
    sliderOption(binder_.radio("coggquality"), "baroggquality");
    whole(binder_.radio("coggaverage"));
    row("Normal Bitrate:", binder_.combo("oggnorbitratecom"));
    row("Min Bitrate:", binder_.combo("oggminbitratecom"));
    row("Max Bitrate:", binder_.combo("oggmaxbitratecom"));
  }

  void wavpack() {
    basics("wp");
    whole(binder_.checkBox("cwpcompress"));
    row("Mode:", binder_.combo("wpqualitycom"));
    auto* type = new QGroupBox(QStringLiteral("Compression type"));
    // The grid has three columns: the radio button, the slider, which takes the spare width, and
    // its value label.
    auto* layout = new QGridLayout(type);
    layout->addWidget(binder_.radio("cwpbs"), 0, 0);
    layout->addWidget(binder_.slider("barwpbs"), 0, 1);
    layout->addWidget(binder_.valueLabel("barwpbs"), 0, 2);
    layout->addWidget(binder_.radio("cwpks"), 1, 0);
    layout->addWidget(binder_.slider("barwpks"), 1, 1);
    layout->addWidget(binder_.valueLabel("barwpks"), 1, 2);
    layout->setColumnStretch(1, 1);
    whole(type);
  }

  void mpc() {
    basics("mpc");
    row("Channel Mode:", binder_.combo("mpccmodecom"));
    row("Format type:", binder_.combo("mpcformatcom"));
    auto* quality = new QGroupBox(QStringLiteral("Quality"));
    auto* layout = new QGridLayout(quality);
    layout->addWidget(binder_.radio("cmpcpreset"), 0, 0);
    // The preset combo spans columns 1 to 4, the width of the custom row's Low, slider, High and
    // value.
    layout->addWidget(binder_.combo("mpcpresetcom"), 0, 1, 1, 4);
    layout->addWidget(binder_.radio("cmpccustomset"), 1, 0);
    layout->addWidget(text("Low"), 1, 1);
    layout->addWidget(binder_.slider("barmpcquality"), 1, 2);
    layout->addWidget(text("High"), 1, 3);
    layout->addWidget(binder_.valueLabel("barmpcquality"), 1, 4);
    layout->setColumnStretch(2, 1);
    whole(quality);
  }

  void aac() {
    basics("aac");
    row("Format Type:", binder_.combo("aacformatcom"));
    row("Mpeg Version:", binder_.combo("aacmpegcom"));
    sliderOption(binder_.radio("caacvbr"), "baraacquality");
    sliderOption(binder_.radio("caacabr"), "baraacabr");
    sliderOption(binder_.checkBox("caacbandwith"), "baraacbandwith");
  }

  void cue() {
    row("Output format for CUE:", binder_.combo("cueformatcom"));
    row("Out name for CUE:", binder_.edit("ecuename"));
    option(binder_.checkBox("ccuegrap"), binder_.spin("ecuegrap"), text("seconds between tracks"));
    whole(binder_.checkBox("ccueape2"));
    whole(binder_.checkBox("ccuemfile"));
  }

  void opus() {
    basics("opus");
    // A plain label takes column 0 where other pages put a radio button or check box.
    sliderOption(text("Bitrate:"), "baropusbitrate");
    auto* mode = new QGroupBox(QStringLiteral("Bitrate mode"));
    auto* modes = new QHBoxLayout(mode);
    modes->addWidget(binder_.radio("copusvbr"));
    modes->addWidget(binder_.radio("copuscvbr"));
    modes->addWidget(binder_.radio("copuscbr"));
    whole(mode);
    sliderOption(text("Complexity:"), "baropuscomplexity");
  }

  OptionBinder& binder_;
  SettingsModel& model_;
  QWidget* dialog_;
  // Stays null until build() makes the page's grid.
  QGridLayout* grid_ = nullptr;
  // The next free grid row.
  int row_ = 0;
};

}  // namespace

// One temporary builder per page. The sheet has no parent when it is returned; the caller places
// it.
QWidget* buildOptionPage(int page, OptionBinder& binder, SettingsModel& model, QWidget* dialog) {
  return PageBuilder(binder, model, dialog).build(page);
}

}  // namespace sondrel::gui
