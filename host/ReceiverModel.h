// The simulated receiver: its settings, the stations it hears, and its answers to the plug-ins' requests.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>

// A transmitter on the air. Its signal is full at its frequency and half at width/2 away.
struct TStation {
  double FrequencyMHz;
  int32_t Strength;  // signal level at the centre, 0..120
  double WidthKHz;
};

// The receiver's settings, as the panel shows them.
struct TReceiverSettings {
  int64_t FrequencyHz = 94'300'000;
  int32_t Mode = 3;  // FMW
  int32_t ModeParam = 0;
  int32_t Volume = 20;
  uint32_t Squelch = 0;
  int32_t Attenuator = 0;
  int32_t Preamp = 0;
  int32_t Agc = 1;
  int32_t IfGain = 0;
  int32_t IfGainDb = 0;
  int32_t Power = 1;
};

constexpr int32_t SignalMax = 120;
constexpr int32_t ModeCount = 15;
constexpr int32_t SquelchRecordSize = 28;

// The receiver's own names of its modes, by mode number.
extern const char* const ReceiverModeNames[ModeCount];
// The stations of the simulated band plan.
std::span<const TStation> DefaultStations();

// Frequency words: hertz up to 2,000,000,000; above that tens of hertz with bit 31 set.
int64_t FrequencyWordToHz(uint32_t word);
uint32_t HzToFrequencyWord(int64_t hz);

class TReceiverModel {
 public:
  // noise: the largest random addition to a signal reading; 0 makes readings exact.
  explicit TReceiverModel(int32_t noise = 6, uint32_t seed = 1);

  // True for the messages that this receiver answers (hcGetValue and the set messages).
  static bool IsReceiverRequest(int32_t message);
  // Answers one request: the value for a read, 0 for a set, HostFailure for a request the receiver refuses.
  int32_t Answer(int32_t message, int32_t wparam, int32_t lparam, void* data);

  const TReceiverSettings& Settings() const { return Settings_; }
  // The signal at the tuned frequency without noise, 0..SignalMax; 0 when the power is off.
  int32_t SignalLevel() const;
  // While failing, every request is refused and changes nothing.
  void SetFailing(bool failing) { Failing_ = failing; }
  bool Failing() const { return Failing_; }

 private:
  int32_t ReadValue(int32_t code, int32_t lparam, void* data);
  int32_t ReadSignal();

  TReceiverSettings Settings_;
  int32_t Noise_;
  std::minstd_rand Random_;
  bool Failing_ = false;
};

// One line of the request log: a request that has been answered, and the answer, in words.
std::string DescribeRequest(int32_t message, int32_t wparam, int32_t lparam, const void* data, int32_t result);
