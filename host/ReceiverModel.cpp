// The simulated receiver: its settings, the stations it hears, and its answers to the plug-ins' requests.
#include "ReceiverModel.h"

#include "HostCalls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

const char* const ReceiverModeNames[ModeCount] = {"CW",  "AM",  "FMN", "FMW", "LSB", "USB", "FMM", "FSK",
                                                  "SAM", "DAB", "FM3", "FM6", "AMN", "DSB", "ISB"};

namespace {

constexpr uint32_t TensOfHertzBit = 0x80000000u;
constexpr int64_t LargestHertzWord = 2'000'000'000;
constexpr int32_t NoiseFloor = 3;
constexpr int32_t PreampGain = 10;
constexpr int32_t AttenuatorLoss = 20;
// RSS 0 is -120 dBm, RSS 120 is 0 dBm.
constexpr int32_t DbmOffset = 120;

// A little of every kind of band, so that a sweep over any of them finds something.
constexpr TStation Stations[] = {
    {0.549, 75, 9},       {0.999, 60, 9},       {6.070, 55, 10},      {9.420, 65, 10},     {27.185, 40, 10},
    {88.5, 80, 200},      {91.2, 65, 200},      {94.3, 95, 200},      {98.7, 70, 200},     {101.1, 100, 200},
    {104.6, 55, 200},     {106.9, 75, 200},     {118.7, 50, 25},      {121.5, 35, 25},     {145.5, 70, 12.5},
    {145.725, 55, 12.5},  {433.5, 40, 12.5},    {446.05, 45, 12.5},   {1090.0, 60, 2000},  {2437.0, 50, 20000},
};

// A Gaussian bump whose half height lies at width/2 from the centre.
double Contribution(const TStation& station, double mhz) {
  const double offsetKHz = (mhz - station.FrequencyMHz) * 1000.0;
  const double relative = 2.0 * offsetKHz / station.WidthKHz;
  return station.Strength * std::exp(-std::log(2.0) * relative * relative);
}

int32_t Level(const void* record) {
  int32_t level;
  std::memcpy(&level, record, sizeof level);
  return level;
}

template <typename T>
std::string Number(T value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, error == std::errc() ? end : text);
}

// Locale-free: the host's locale may write a decimal comma.
std::string Megahertz(int64_t hz) {
  char text[48];
  auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<double>(hz) / 1e6,
                                    std::chars_format::fixed, 6);
  return std::string(text, error == std::errc() ? end : text) + " MHz";
}

std::string Hex(uint32_t value) {
  char text[16];
  auto [end, error] = std::to_chars(text, text + sizeof text, value, 16);
  return "0x" + std::string(text, error == std::errc() ? end : text);
}

std::string ModeText(int32_t mode) {
  return Number(mode) + (mode >= 0 && mode < ModeCount ? std::string(" (") + ReceiverModeNames[mode] + ")" : "");
}

bool HasRecord(int32_t lparam, const void* data) {
  return data != nullptr && lparam >= static_cast<int32_t>(sizeof(int32_t));
}

}  // namespace

std::span<const TStation> DefaultStations() { return Stations; }

int64_t FrequencyWordToHz(uint32_t word) {
  if (word & TensOfHertzBit) return static_cast<int64_t>(word & ~TensOfHertzBit) * 10;
  return word;
}

uint32_t HzToFrequencyWord(int64_t hz) {
  if (hz <= LargestHertzWord) return static_cast<uint32_t>(std::max<int64_t>(hz, 0));
  return (static_cast<uint32_t>(hz / 10) & ~TensOfHertzBit) | TensOfHertzBit;
}

TReceiverModel::TReceiverModel(int32_t noise, uint32_t seed) : Noise_(std::max(noise, 0)), Random_(seed) {}

bool TReceiverModel::IsReceiverRequest(int32_t message) { return HostMessageName(message) != nullptr; }

int32_t TReceiverModel::Answer(int32_t message, int32_t wparam, int32_t lparam, void* data) {
  if (Failing_) return HostFailure;
  TReceiverSettings& s = Settings_;
  switch (message) {
    case hcGetValue: return ReadValue(wparam, lparam, data);
    case hcSetFrequency: s.FrequencyHz = FrequencyWordToHz(static_cast<uint32_t>(wparam)); return 0;
    case hcSetMode:
      if (wparam < 0 || wparam >= ModeCount) return HostFailure;
      s.Mode = wparam;
      return 0;
    case hcSetModeParam: s.ModeParam = wparam; return 0;
    case hcSetSquelch:
      if (!HasRecord(lparam, data)) return HostFailure;
      s.Squelch = static_cast<uint32_t>(Level(data));
      return 0;
    case hcSetPower: s.Power = wparam; return 0;
    case hcSetPreamp: s.Preamp = wparam; return 0;
    case hcSetAttenuator: s.Attenuator = wparam; return 0;
    case hcSetAgc: s.Agc = wparam; return 0;
    case hcSetIfGain: s.IfGain = wparam; return 0;
    case hcSetIfGainDb: s.IfGainDb = wparam; return 0;
    case hcSetVolume: s.Volume = wparam; return 0;
    default: return HostFailure;
  }
}

int32_t TReceiverModel::ReadValue(int32_t code, int32_t lparam, void* data) {
  const TReceiverSettings& s = Settings_;
  switch (code) {
    case hcFrequency: return static_cast<int32_t>(HzToFrequencyWord(s.FrequencyHz));
    case hcMode: return s.Mode;
    case hcSignal: return ReadSignal();
    case hcSignalDbm: return ReadSignal() - DbmOffset;
    case hcSquelch:
      // The level travels in the record; the result only says that the read worked.
      if (!HasRecord(lparam, data)) return HostFailure;
      std::memcpy(data, &s.Squelch, sizeof s.Squelch);
      return 0;
    case hcPower: return s.Power;
    case hcAttenuator: return s.Attenuator;
    case hcPreamp: return s.Preamp;
    case hcAgc: return s.Agc;
    case hcIfGain: return s.IfGain;
    case hcIfGainDb: return s.IfGainDb;
    case hcVolume: return s.Volume;
    default: return HostFailure;
  }
}

int32_t TReceiverModel::SignalLevel() const {
  if (Settings_.Power == 0) return 0;
  const double mhz = static_cast<double>(Settings_.FrequencyHz) / 1e6;
  double level = NoiseFloor;
  for (const TStation& station : Stations) level += Contribution(station, mhz);
  if (Settings_.Preamp != 0) level += PreampGain;
  if (Settings_.Attenuator != 0) level -= AttenuatorLoss;
  return std::clamp(static_cast<int32_t>(std::lround(level)), 0, SignalMax);
}

int32_t TReceiverModel::ReadSignal() {
  if (Settings_.Power == 0) return 0;
  const int32_t noise = Noise_ ? static_cast<int32_t>(Random_() % static_cast<uint32_t>(Noise_ + 1)) : 0;
  return std::min(SignalLevel() + noise, SignalMax);
}

std::string DescribeRequest(int32_t message, int32_t wparam, int32_t lparam, const void* data, int32_t result) {
  const bool failed = result == HostFailure;
  const std::string answer = failed ? " -> failure" : " -> " + Number(result);
  if (message == hcGetValue) {
    const char* value = HostValueName(wparam);
    std::string line = std::string("hcGetValue ") + (value ? value : Hex(static_cast<uint32_t>(wparam)).c_str());
    if (failed) return line + answer;
    switch (wparam) {
      case hcFrequency:
        return line + " -> " + Number(static_cast<uint32_t>(result)) + " (" +
               Megahertz(FrequencyWordToHz(static_cast<uint32_t>(result))) + ")";
      case hcMode: return line + " -> " + ModeText(result);
      case hcSquelch: return line + " -> level " + Number(static_cast<uint32_t>(Level(data)));
      default: return line + answer;
    }
  }
  const char* name = HostMessageName(message);
  if (!name) {
    return "message " + Hex(static_cast<uint32_t>(message)) + " (" + Number(wparam) + ", " + Number(lparam) + ")" +
           answer;
  }
  std::string line = name;
  switch (message) {
    case hcSetFrequency:
      line += " " + Number(static_cast<uint32_t>(wparam)) + " (" +
              Megahertz(FrequencyWordToHz(static_cast<uint32_t>(wparam))) + ")";
      break;
    case hcSetMode: line += " " + ModeText(wparam); break;
    case hcSetSquelch:
      line += HasRecord(lparam, data) ? " level " + Number(Level(data)) : std::string(" without a record");
      break;
    default: line += " " + Number(wparam); break;
  }
  return line + answer;
}
