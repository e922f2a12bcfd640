#include "session/session.h"

#include <QCoreApplication>
#include <QObject>
#include <filesystem>

#include "audio/engine.h"
#include "audio/stream.h"
#include "convert/converter.h"
#include "convert/tag_transfer.h"
#include "formats/file_info.h"
#include "effects/effect_chain.h"
#include "playback/player.h"
#include "session/playback_effects.h"
#include "settings/settings_model.h"
#include "shell/cue_sheet_reader.h"
#include "shell/file_list.h"
#include "shell/reading_pool.h"

namespace sondrel::session {
namespace {

// Every file the converter writes gets the effects the settings ask for at
// that moment, on a chain of its own. The processors hold the chain's state;
// the chain object itself is only needed while attaching. The converter asks
// first whether any is on, to choose the layout of the file's stream.
void installEffects(convert::Converter& converter, const settings::SettingsModel& settings) {
  converter.effectsSwitchedOn = [&settings] { return effects::conversionEffectsOn(settings); };
  converter.attachEffects = [&settings](audio::Stream& feed) {
    effects::EffectChain chain(effects::EffectFormat::of(feed));
    chain.attachForConversion(feed, settings);
  };
}

}  // namespace

Session::Session(Folders folders)
    : folders_(std::move(folders)),
      engine_(std::make_unique<audio::Engine>()),
      list_(std::make_unique<shell::FileList>(*engine_, port_)),
      cueReader_(std::make_unique<shell::CueSheetReader>(*engine_, *list_, port_)),
      settings_(std::make_unique<settings::SettingsModel>(folders_.data, folders_.music, folders_.skin())),
      converter_(std::make_unique<convert::Converter>(*engine_, *settings_, *list_, port_, progress_,
                                                      folders_.encoders)),
      tags_(std::make_unique<convert::TagTransfer>(*settings_, *cueReader_)) {
  list_->setCueExpander(cueReader_.get());
  settings_->setHost(this);
  installEffects(*converter_, *settings_);
  converter_->transferTags = [this](convert::OutputFormat format, const shell::TAudioItem& source,
                                    const std::string& caption, const std::string& outputPath) {
    return tags_->TransferTags(format, source, caption, outputPath);
  };
  converter_->sheetFileOf = [this](const shell::TAudioItem& row) {
    const shell::CueSheetSlot* sheet = cueReader_->slot(row.cueSheet);
    return sheet ? sheet->sheetFile : std::string();
  };
  converter_->rowTags = [this](const shell::TAudioItem& row, const std::string& caption) {
    return tags_->BuildFileInfo(row, caption).tags;
  };
  converter_->namingFields = [this](const shell::TAudioItem& row, const std::string& caption) {
    return tags_->namingFieldsOf(row, caption);
  };
  converter_->rowDisc = [this](const shell::TAudioItem& row) {
    convert::SheetDisc disc;
    if (const shell::CueSheetSlot* sheet = cueReader_->slot(row.cueSheet))
      disc = {sheet->discPerformer, sheet->discTitle, sheet->discDate, sheet->discGenre};
    return disc;
  };
  player_ = std::make_unique<playback::Player>(*engine_, *list_, *settings_, port_);
  player_->setEffects(playbackEffects(*settings_));
  // With an event loop on this thread, the end of a row arrives there as a
  // queued call; without one (sondrel-cli) the front end runs the player's
  // pending calls itself.
  if (QCoreApplication::instance()) {
    dispatcher_ = std::make_unique<QObject>();
    player_->setPoster([target = dispatcher_.get()](std::function<void()> call) {
      QMetaObject::invokeMethod(target, std::move(call), Qt::QueuedConnection);
    });
  }
}

Session::~Session() {
  // The output stops pulling before anything it reaches goes.
  player_->setListener(nullptr);
  player_->StopPlayback();
  settings_->setHost(nullptr);
  list_->setCueExpander(nullptr);
}

void Session::attach(shell::UserPort* port, convert::ProgressView* progress, settings::SettingsHost* host) {
  port_.attach(port);
  progress_.attach(progress);
  host_ = host;
}

void Session::addPaths(const std::vector<std::string>& paths) {
  std::vector<shell::AddSource> sources;
  for (const auto& p : paths) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(p, ec).lexically_normal().string();
    sources.push_back({path, std::filesystem::is_directory(path, ec), true});
  }
  list_->addSources(std::move(sources));
}

bool Session::loadSoundFont(const std::string& path) { return engine_->loadSoundFont(path); }

void Session::outputFolderChanged(const std::string& folder) {
  converter_->setOutputFolder(folder);
  if (host_) host_->outputFolderChanged(folder);
}

void Session::skinChanged(const std::string& name, int hue) {
  if (host_) host_->skinChanged(name, hue);
}

void Session::information(const std::string& text) {
  if (host_) host_->information(text);
  else port_.showInfo(text);
}

void Session::settingChanged(const std::string& control) {
  player_->settingChanged(control);
  if (host_) host_->settingChanged(control);
}

}  // namespace sondrel::session
