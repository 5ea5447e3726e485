// The simulated receiver: set and read back every value, frequency words, the squelch record, the signal.
#include "HostInterface.h"
#include "ReceiverModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Talks to a TReceiverModel through Answer, with message codes as a plug-in would send them. The
// tests check that values come back as set, that refused requests change nothing, and that the
// signal follows the frequency and the settings. The fixture's receiver adds no noise, so its
// readings can be compared exactly; the noise tests build a receiver of their own. DescribeRequest
// is checked apart from the model, as text made from a request and its result.
constexpr uint32_t TensBit = 0x80000000u;

// The squelch record as raw bytes, all zero at first, with the level in the first four. memcpy is
// used because a byte array need not be aligned for an int32_t.
struct TRecord {
  std::array<uint8_t, SquelchRecordSize> Bytes{};
  int32_t Level() const {
    int32_t level;
    std::memcpy(&level, Bytes.data(), sizeof level);
    return level;
  }
  void SetLevel(int32_t level) { std::memcpy(Bytes.data(), &level, sizeof level); }
};

class ReceiverModelTest : public testing::Test {
 protected:
  TReceiverModel Receiver{0};

  int32_t Set(int32_t message, int32_t value) { return Receiver.Answer(message, value, 0, nullptr); }
  int32_t Read(int32_t code) { return Receiver.Answer(hcGetValue, code, 0, nullptr); }
  // The added 0.5 rounds to the nearest hertz; the cast alone would cut a product that falls just
  // below a whole number, as 101.1 * 1e6 may. A failed ASSERT here leaves Tune but not the test
  // that called it.
  void Tune(double mhz) { ASSERT_EQ(Set(hcSetFrequency, static_cast<int32_t>(mhz * 1e6 + 0.5)), 0); }
};

// Sent and ReadBack are words as they travel, Hz is what the model has to hold. Hz needs 64 bits:
// the largest word means 2147483647 tens, or 21474836470 Hz.
struct TFrequencyCase {
  uint32_t Sent;
  int64_t Hz;
  uint32_t ReadBack;
};

// Hertz up to 2000 MHz, tens of hertz with bit 31 above; a tens-of-hertz word at or below 2000 MHz reads back
// in hertz, which the program converts to the same MHz.
TEST_F(ReceiverModelTest, FrequencyWordsInBothForms) {
  // With bit 31 set the other 31 bits count tens of hertz, so 300000000 means 3000000000 Hz.
  // 150000000 tens are 1500000000 Hz, which fits the plain form and so comes back without the bit.
  const TFrequencyCase cases[] = {
      {145'500'000, 145'500'000, 145'500'000},
      {2'000'000'000, 2'000'000'000, 2'000'000'000},
      {300'000'000 | TensBit, 3'000'000'000, 300'000'000 | TensBit},
      {200'000'001 | TensBit, 2'000'000'010, 200'000'001 | TensBit},
      {150'000'000 | TensBit, 1'500'000'000, 1'500'000'000},
      {0xFFFFFFFFu, 21'474'836'470, 0xFFFFFFFFu},
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sent);
    ASSERT_EQ(Set(hcSetFrequency, static_cast<int32_t>(c.Sent)), 0);
    EXPECT_EQ(Receiver.Settings().FrequencyHz, c.Hz);
    EXPECT_EQ(static_cast<uint32_t>(Read(hcFrequency)), c.ReadBack);
  }
  // Above 2000 MHz the word carries whole tens, so the last hertz is lost: 2000000001 travels as
  // 200000000 tens and comes back as 2000000000.
  EXPECT_EQ(FrequencyWordToHz(HzToFrequencyWord(2'000'000'001)), 2'000'000'000);
}

TEST_F(ReceiverModelTest, ModeSetAndRead) {
  for (int32_t mode = 0; mode < ModeCount; ++mode) {
    ASSERT_EQ(Set(hcSetMode, mode), 0);
    EXPECT_EQ(Read(hcMode), mode);
  }
  // A known good mode first, so that the read after the two refusals shows that neither replaced
  // it.
  Set(hcSetMode, 2);
  EXPECT_EQ(Set(hcSetMode, 15), HostFailure);
  EXPECT_EQ(Set(hcSetMode, -1), HostFailure);
  EXPECT_EQ(Read(hcMode), 2);
  EXPECT_EQ(Set(hcSetModeParam, 6500), 0);
  EXPECT_EQ(Receiver.Settings().ModeParam, 6500);
  EXPECT_STREQ(ReceiverModeNames[7], "FSK");
}

// Each value is set with one code and read with another.
TEST_F(ReceiverModelTest, PlainValuesReadBackWhatWasSet) {
  const std::pair<int32_t, int32_t> codes[] = {
      {hcSetVolume, hcVolume},   {hcSetPower, hcPower}, {hcSetAttenuator, hcAttenuator}, {hcSetPreamp, hcPreamp},
      {hcSetAgc, hcAgc},         {hcSetIfGain, hcIfGain}, {hcSetIfGainDb, hcIfGainDb},
  };
  for (auto [set, read] : codes) {
    SCOPED_TRACE(set);
    // Negative values must come back unchanged too; the model neither clamps nor refuses them.
    for (int32_t value : {7, 0, -1, -2}) {
      ASSERT_EQ(Set(set, value), 0);
      EXPECT_EQ(Read(read), value);
    }
  }
  Set(hcSetVolume, 3);
  Set(hcSetAgc, 9);
  EXPECT_EQ(Read(hcVolume), 3);  // 0x0E00 sets the AGC, it does not read the volume into it
  EXPECT_EQ(Receiver.Settings().Agc, 9);
}

TEST_F(ReceiverModelTest, SquelchTravelsInTheRecord) {
  TRecord sent;
  sent.SetLevel(40);
  // The level is taken from the record and not from wparam, which is 1 here while the squelch
  // becomes 40.
  ASSERT_EQ(Receiver.Answer(hcSetSquelch, 1, SquelchRecordSize, sent.Bytes.data()), 0);
  EXPECT_EQ(Receiver.Settings().Squelch, 40u);

  TRecord read;
  // The answer is just checked against failure, because the level itself comes back in the record.
  ASSERT_NE(Receiver.Answer(hcGetValue, hcSquelch, SquelchRecordSize, read.Bytes.data()), HostFailure);
  EXPECT_EQ(read.Level(), 40);
  // The record began zeroed, so this shows that the model puts nothing but zeros behind the level.
  for (size_t i = 4; i < read.Bytes.size(); ++i) EXPECT_EQ(read.Bytes[i], 0) << i;

  sent.SetLevel(-1);
  Receiver.Answer(hcSetSquelch, 1, SquelchRecordSize, sent.Bytes.data());
  Receiver.Answer(hcGetValue, hcSquelch, SquelchRecordSize, read.Bytes.data());
  // The level is kept bit for bit: -1 comes back as 0xFFFFFFFF and is not raised to 0.
  EXPECT_EQ(static_cast<uint32_t>(read.Level()), 0xFFFFFFFFu);
}

TEST_F(ReceiverModelTest, SquelchWithoutRecordIsRefused) {
  TRecord record;
  // A short length or a null pointer is each enough for a refusal, in both directions. The length
  // of 2 in the last case would not even hold the four bytes of the level.
  EXPECT_EQ(Receiver.Answer(hcSetSquelch, 1, 0, record.Bytes.data()), HostFailure);
  EXPECT_EQ(Receiver.Answer(hcSetSquelch, 1, SquelchRecordSize, nullptr), HostFailure);
  EXPECT_EQ(Receiver.Answer(hcGetValue, hcSquelch, SquelchRecordSize, nullptr), HostFailure);
  EXPECT_EQ(Receiver.Answer(hcGetValue, hcSquelch, 2, record.Bytes.data()), HostFailure);
  EXPECT_EQ(Receiver.Settings().Squelch, 0u);
}

TEST_F(ReceiverModelTest, SignalShowsStations) {
  Tune(101.1);
  const int32_t onStation = Read(hcSignal);
  EXPECT_GE(onStation, 100);
  Tune(101.2);  // half the width away: about half the strength
  EXPECT_NEAR(Read(hcSignal), 53, 4);
  Tune(89.85);  // between two broadcast stations
  EXPECT_LT(Read(hcSignal), 10);
  Tune(3000.0);
  EXPECT_LT(Read(hcSignal), 10);
  Tune(145.5);
  EXPECT_GE(Read(hcSignal), 70);
  // The same level, shifted so that the top of the scale becomes 0 dBm. Two separate reads can be
  // compared because this receiver has no noise.
  EXPECT_EQ(Read(hcSignalDbm), Read(hcSignal) - SignalMax);
}

TEST_F(ReceiverModelTest, SignalStaysInRangeOverEveryBand) {
  // Noise and preamp both raise the level, so together they press against the upper limit checked
  // in the loop.
  TReceiverModel noisy(6, 7);
  int32_t lowest = SignalMax, highest = 0;
  // 120001 readings. The counter has 64 bits because khz * 1000 reaches 3000000000, more than an
  // int32_t holds.
  for (int64_t khz = 0; khz <= 3'000'000; khz += 25) {
    noisy.Answer(hcSetPreamp, 1, 0, nullptr);
    const auto word = static_cast<int32_t>(HzToFrequencyWord(khz * 1000));
    noisy.Answer(hcSetFrequency, word, 0, nullptr);
    const int32_t signal = noisy.Answer(hcGetValue, hcSignal, 0, nullptr);
    ASSERT_GE(signal, 0) << khz;
    ASSERT_LE(signal, SignalMax) << khz;
    lowest = std::min(lowest, signal);
    highest = std::max(highest, signal);
  }
  // A model that gave one constant reading would pass the range checks; these two bounds catch it.
  EXPECT_LE(lowest, 15);
  EXPECT_GE(highest, 100);
}

TEST_F(ReceiverModelTest, AttenuatorPreampAndPowerChangeTheSignal) {
  Tune(94.3);
  const int32_t plain = Read(hcSignal);
  Set(hcSetAttenuator, 1);
  EXPECT_EQ(Read(hcSignal), plain - 20);
  // Taken off first, so that the preamp's 10 is measured from plain and not from plain - 20.
  Set(hcSetAttenuator, 0);
  Set(hcSetPreamp, 1);
  EXPECT_EQ(Read(hcSignal), plain + 10);
  Set(hcSetPower, 0);
  // The preamp is still on here: without power there is no signal, whatever the other settings
  // are.
  EXPECT_EQ(Read(hcSignal), 0);
  EXPECT_EQ(Receiver.SignalLevel(), 0);
}

TEST_F(ReceiverModelTest, NoiseStaysWithinItsAmplitude) {
  TReceiverModel noisy(6, 3);
  noisy.Answer(hcSetFrequency, 94'300'000, 0, nullptr);
  // SignalLevel leaves the noise out. Noise is expected to add 0 to 6 and never to take away, so
  // this is the lower bound for the readings.
  const int32_t exact = noisy.SignalLevel();
  bool varied = false;
  int32_t first = noisy.Answer(hcGetValue, hcSignal, 0, nullptr);
  for (int i = 0; i < 200; ++i) {
    const int32_t signal = noisy.Answer(hcGetValue, hcSignal, 0, nullptr);
    ASSERT_GE(signal, exact);
    ASSERT_LE(signal, exact + 6);
    varied = varied || signal != first;
  }
  EXPECT_TRUE(varied);
}

TEST_F(ReceiverModelTest, UnknownRequestsAreRefused) {
  // First a known message with an unknown value code, then an unknown message.
  EXPECT_EQ(Read(0x0B02), HostFailure);
  EXPECT_EQ(Set(0x1234, 1), HostFailure);
  EXPECT_TRUE(TReceiverModel::IsReceiverRequest(hcGetValue));
  EXPECT_TRUE(TReceiverModel::IsReceiverRequest(hcSetPower));
  EXPECT_FALSE(TReceiverModel::IsReceiverRequest(hcClose));
  EXPECT_FALSE(TReceiverModel::IsReceiverRequest(hcWindowClosed));
}

TEST_F(ReceiverModelTest, FailingReceiverRefusesAndKeepsItsSettings) {
  Set(hcSetVolume, 5);
  Receiver.SetFailing(true);
  EXPECT_EQ(Set(hcSetVolume, 9), HostFailure);
  EXPECT_EQ(Read(hcVolume), HostFailure);
  EXPECT_EQ(Set(hcSetFrequency, 1), HostFailure);
  Receiver.SetFailing(false);
  EXPECT_EQ(Read(hcVolume), 5);
  // The starting frequency, as this test never tuned with success: the refused hcSetFrequency left
  // no trace.
  EXPECT_EQ(Receiver.Settings().FrequencyHz, 94'300'000);
}

TEST(DescribeRequest, SaysWhatWasAskedAndAnswered) {
  TRecord record;
  record.SetLevel(40);
  // Result is the answer being described, Line the whole expected text. Frequency words are
  // printed unsigned, so 300000000 with bit 31 shows as 2447483648. For the squelch read Result is
  // 0, so the 40 in the line has to come from the record.
  struct TCase {
    int32_t Message, Wparam, Lparam;
    const void* Data;
    int32_t Result;
    const char* Line;
  } cases[] = {
      {hcSetFrequency, 145'500'000, 0, nullptr, 0, "hcSetFrequency 145500000 (145.500000 MHz) -> 0"},
      {hcSetFrequency, static_cast<int32_t>(300'000'000 | TensBit), 0, nullptr, 0,
       "hcSetFrequency 2447483648 (3000.000000 MHz) -> 0"},
      {hcGetValue, hcFrequency, 0, nullptr, 145'500'000, "hcGetValue hcFrequency -> 145500000 (145.500000 MHz)"},
      {hcSetMode, 2, 0, nullptr, 0, "hcSetMode 2 (FMN) -> 0"},
      {hcGetValue, hcMode, 0, nullptr, 7, "hcGetValue hcMode -> 7 (FSK)"},
      {hcSetSquelch, 1, 28, record.Bytes.data(), 0, "hcSetSquelch level 40 -> 0"},
      {hcGetValue, hcSquelch, 28, record.Bytes.data(), 0, "hcGetValue hcSquelch -> level 40"},
      {hcSetVolume, -2, 0, nullptr, HostFailure, "hcSetVolume -2 -> failure"},
      {hcGetValue, 0x0B02, 0, nullptr, HostFailure, "hcGetValue 0xb02 -> failure"},
      {0x7003, 1, 2, nullptr, HostFailure, "message 0x7003 (1, 2) -> failure"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeRequest(c.Message, c.Wparam, c.Lparam, c.Data, c.Result), c.Line);
}

}  // namespace
