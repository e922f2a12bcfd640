// A cue-track row of the disc image fixture (image612.flac: 8000 Hz mono,
// 612.5 s, second n holds the value 32 n), added to a list as the cue sheet
// reader would add it.
#pragma once

#include <memory>
#include <string>

#include "shell/decoders.h"
#include "shell/file_list.h"
#include "support/test_support.h"

namespace sondrel::test {

// The track from `start` s to `start + length` s; returns its row.
inline int addImageTrack(shell::FileList& list, int start, int length, bool checked = false) {
  shell::FileRow row;
  row.caption = "Track at " + std::to_string(start);
  row.item = std::make_unique<shell::TAudioItem>();
  row.item->rowKind = shell::RowKind::CueTrack;
  row.item->decoder = shell::kDecoderFLAC;
  row.item->fileName = fixture("image612.flac");
  row.item->duration = 612.5;
  row.item->sampleRate = 8000;
  row.item->channels = 1;
  row.item->bitsPerSample = 16;
  row.item->trackStart = start;
  row.item->trackLength = length;
  row.checked = checked;
  list.appendRow(std::move(row));
  return list.rowCount() - 1;
}

}  // namespace sondrel::test
