// What the progress views are told of a command: files done of the total,
// the seconds of audio behind them, the files converting now, and from these
// the speed against real time and the time left.
#include <gtest/gtest.h>

#include "convert/batch_meter.h"

namespace sondrel::convert {
namespace {

TEST(BatchMeter, CountsFilesAndSecondsAndNamesTheRunningOnes) {
  BatchMeter meter;
  meter.start({"a.flac", "b.flac", "c.flac"}, {10, 20, 30});
  BatchProgress facts = meter.facts();
  EXPECT_EQ(facts.filesDone, 0);
  EXPECT_EQ(facts.filesTotal, 3);
  EXPECT_DOUBLE_EQ(facts.secondsTotal, 60);
  EXPECT_TRUE(facts.running.empty());
  EXPECT_LT(facts.secondsLeft(), 0) << "nothing to tell before any audio has gone through";

  // Two side by side: both named, in list order, each with its share.
  meter.progress(1, 0.5);
  meter.progress(0, 0.5);
  facts = meter.facts();
  EXPECT_EQ(facts.running, (std::vector<std::string>{"a.flac", "b.flac"}));
  EXPECT_DOUBLE_EQ(facts.secondsDone, 5 + 10);

  // A file done with (converted or failed) counts whole and runs no more;
  // what is out of range changes nothing.
  meter.finish(0);
  meter.progress(0, 0.1);
  meter.progress(7, 0.5);
  facts = meter.facts();
  EXPECT_EQ(facts.filesDone, 1);
  EXPECT_EQ(facts.running, (std::vector<std::string>{"b.flac"}));
  EXPECT_DOUBLE_EQ(facts.secondsDone, 10 + 10);
  for (size_t k = 0; k < 3; ++k) meter.finish(k);
  facts = meter.facts();
  EXPECT_EQ(facts.filesDone, 3);
  EXPECT_DOUBLE_EQ(facts.secondsDone, 60);
  EXPECT_DOUBLE_EQ(facts.secondsLeft(), 0);
}

TEST(BatchMeter, SpeedAndTimeLeftComeFromTheAudioDoneSoFar) {
  BatchProgress facts;
  facts.secondsTotal = 300;
  facts.secondsDone = 60;
  facts.elapsed = 4;
  EXPECT_DOUBLE_EQ(facts.speed(), 15);        // 60 s of audio in 4 s
  EXPECT_DOUBLE_EQ(facts.secondsLeft(), 16);  // 240 s more at 15 times real time
  facts.elapsed = 0;
  EXPECT_EQ(facts.speed(), 0);
  EXPECT_LT(facts.secondsLeft(), 0);
}

}  // namespace
}  // namespace sondrel::convert
