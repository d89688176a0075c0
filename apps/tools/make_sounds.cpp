// Writes the game's sounds into content/sounds/ (or the folder given as the one argument),
// all synthesised here so the game ships no recording it did not make itself. Rerun after
// changing a sound (the content target does):
//
//   build/release/sf_make_sounds content/sounds
//
// 16-bit mono PCM WAV, 44100 Hz (the music at 11025 Hz, to keep it small). Each cue peaks
// well below full scale, so several at once leave the mixer headroom. The output is the
// same byte for byte on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool WriteWav(const std::filesystem::path& path, const std::vector<double>& samples, int rate) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return false;
  auto u32 = [f](uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [f](uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  for (double s : samples) {
    double c = s > 1 ? 1 : (s < -1 ? -1 : s);
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0))));
  }
  return std::fclose(f) == 0;
}

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// The same noise on every machine: the files are committed and must regenerate byte for byte.
class Noise {
 public:
  double Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53) * 2 - 1;
  }

 private:
  uint64_t state_ = 0x5eed5eedULL;
};

// One-pole low pass; `cutoff` in Hz.
class LowPass {
 public:
  explicit LowPass(double cutoff) { Set(cutoff); }
  void Set(double cutoff) { a_ = 1 - std::exp(-2 * kPi * cutoff / kRate); }
  double operator()(double x) { return y_ += a_ * (x - y_); }

 private:
  double a_ = 0, y_ = 0;
};

std::vector<double> Silence(double seconds) { return std::vector<double>(static_cast<size_t>(kRate * seconds), 0.0); }
double TimeOf(size_t i) { return static_cast<double>(i) / kRate; }

// A struck bell-like tone: a sine with a quiet octave, a 4 ms attack and an exponential decay.
void AddTone(std::vector<double>& out, double at, double freq, double decay, double gain) {
  const auto start = static_cast<size_t>(at * kRate);
  for (size_t i = start; i < out.size(); ++i) {
    double t = TimeOf(i - start);
    double env = std::exp(-t * decay) * std::min(1.0, t / 0.004);
    out[i] += gain * env * (std::sin(2 * kPi * freq * t) + 0.3 * std::sin(4 * kPi * freq * t));
  }
}

// Scales the sound so its loudest sample is `peak`: every cue leaves headroom for the others
// it plays over.
std::vector<double> Peak(std::vector<double> s, double peak) {
  double m = 0;
  for (double v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (double& v : s) v *= peak / m;
  return s;
}

// Fades the ends so a one-shot never starts or stops with a click.
std::vector<double> Edges(std::vector<double> s, double in = 0.004, double out = 0.02) {
  const double n = static_cast<double>(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    double t = TimeOf(i), left = (n - static_cast<double>(i)) / kRate;
    s[i] *= std::min({1.0, t / in, left / out});
  }
  return s;
}

std::vector<double> Click() {
  std::vector<double> out = Silence(0.035);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = TimeOf(i);
    out[i] = 0.6 * std::sin(2 * kPi * 1800 * t) * std::exp(-t * 160);
  }
  return out;
}

std::vector<double> Coin() {
  std::vector<double> out = Silence(0.35);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = TimeOf(i);
    double f = t < 0.08 ? 988 : 1319;  // B5 then E6
    double since = t < 0.08 ? t : t - 0.08;
    out[i] = 0.45 * std::sin(2 * kPi * f * t) * std::exp(-since * 12) * (t < 0.004 ? t / 0.004 : 1);
  }
  return out;
}

// The can's jet: bright hiss that loops without a seam (the loop point falls on a crossfade
// of the noise's own beginning).
std::vector<double> SprayHiss() {
  Noise n;
  std::vector<double> raw = Silence(0.6);
  LowPass lp(9000), lo(1500);
  for (double& v : raw) {
    double x = n.Next();
    v = lp(x) - 0.7 * lo(x);  // a band around the upper mids: air through a nozzle
  }
  const size_t loop = static_cast<size_t>(kRate * 0.5), fade = raw.size() - loop;
  std::vector<double> out(raw.begin(), raw.begin() + static_cast<long>(loop));
  for (size_t i = 0; i < fade; ++i) {
    double w = static_cast<double>(i) / static_cast<double>(fade);
    out[i] = out[i] * w + raw[loop + i] * (1 - w);
  }
  return Peak(out, 0.35);
}

// A finished step: two quick rising notes.
std::vector<double> StepDone() {
  std::vector<double> out = Silence(0.45);
  AddTone(out, 0, 1047, 14, 0.5);     // C6
  AddTone(out, 0.07, 1568, 10, 0.5);  // G6
  return Edges(Peak(out, 0.5));
}

// The finished picture: an arpeggio up to a held chord with a sparkle on top.
std::vector<double> PictureDone() {
  std::vector<double> out = Silence(1.4);
  const double notes[] = {523, 659, 784, 1047};  // C5 E5 G5 C6
  for (int k = 0; k < 4; ++k) AddTone(out, 0.09 * k, notes[k], 5, 0.35);
  AddTone(out, 0.36, 659, 3, 0.25);
  AddTone(out, 0.36, 784, 3, 0.25);
  for (int k = 0; k < 6; ++k) AddTone(out, 0.4 + 0.05 * k, 2093 + 260 * k, 18, 0.12);
  return Edges(Peak(out, 0.55));
}

// A band of noise shaped by `shape(t)` (0 to 1) through a low pass that `cutoff(t)` moves.
template <class Shape, class Cutoff>
std::vector<double> Swish(double seconds, Shape shape, Cutoff cutoff, double highCut) {
  Noise n;
  std::vector<double> out = Silence(seconds);
  LowPass lp(1000), body(highCut);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = TimeOf(i);
    lp.Set(cutoff(t));
    double x = n.Next();
    out[i] = (lp(x) - 0.5 * body(x)) * shape(t);
  }
  return out;
}

// The scraper: gritty, in quick strokes as the blade catches the paper's grain.
std::vector<double> Scrape() {
  auto shape = [](double t) { return (0.55 + 0.45 * std::sin(2 * kPi * 17 * t)) * std::min(1.0, t / 0.05); };
  return Edges(Peak(Swish(1.0, shape, [](double) { return 5200.0; }, 700), 0.4), 0.01, 0.15);
}

// The hand: a soft, low smear that swells and fades with the stroke.
std::vector<double> Smear() {
  auto shape = [](double t) { return std::sin(kPi * std::min(1.0, t / 1.0)); };
  return Edges(Peak(Swish(1.0, shape, [](double t) { return 500 + 900 * std::sin(kPi * t); }, 120), 0.4), 0.01, 0.1);
}

// The newspaper: crackles, a paper's many small folds giving way.
std::vector<double> Rustle() {
  Noise n, pick;
  std::vector<double> out = Silence(1.0);
  LowPass lp(6000), lo(900);
  double burst = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (pick.Next() > 0.9985) burst = 0.6 + 0.4 * pick.Next();
    burst *= 0.9975;
    double x = n.Next();
    out[i] = (lp(x) - lo(x)) * (0.35 + burst);
  }
  return Edges(Peak(out, 0.4), 0.01, 0.12);
}

// The bowl: a wash of water and a few bubbles.
std::vector<double> Splash() {
  Noise n;
  std::vector<double> out = Silence(0.9);
  LowPass lp(3000);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = TimeOf(i);
    lp.Set(3000 * std::exp(-t * 3) + 300);
    out[i] = lp(n.Next()) * std::exp(-t * 4) * std::min(1.0, t / 0.02);
  }
  const double bubbles[][2] = {{0.08, 620}, {0.19, 780}, {0.3, 540}, {0.42, 900}};
  for (const auto& b : bubbles) {
    const auto start = static_cast<size_t>(b[0] * kRate);
    for (size_t i = start; i < out.size(); ++i) {
      double t = TimeOf(i - start);
      out[i] += 0.25 * std::sin(2 * kPi * b[1] * t * (1 + 2 * t)) * std::exp(-t * 30);
    }
  }
  return Edges(Peak(out, 0.45));
}

// One coin landing in the wallet: a short high tick, brighter than the wallet's coin.
std::vector<double> CoinLand() {
  std::vector<double> out = Silence(0.18);
  AddTone(out, 0, 2637, 30, 0.5);  // E7
  AddTone(out, 0.025, 3136, 30, 0.4);
  return Edges(Peak(out, 0.4));
}

// A purchase: the till's two bells over a short rattle of coins.
std::vector<double> Purchase() {
  Noise n;
  std::vector<double> out = Silence(0.7);
  LowPass lp(7000);
  for (size_t i = 0; i < static_cast<size_t>(kRate * 0.12); ++i) out[i] = 0.3 * lp(n.Next()) * std::exp(-TimeOf(i) * 25);
  AddTone(out, 0.06, 1760, 8, 0.45);
  AddTone(out, 0.14, 2217, 6, 0.45);
  return Edges(Peak(out, 0.5));
}

// A panel coming in: a short airy whoosh rising in pitch.
std::vector<double> Whoosh() {
  auto shape = [](double t) { return std::sin(kPi * t / 0.3); };
  return Edges(Peak(Swish(0.3, shape, [](double t) { return 600 + 6000 * t; }, 200), 0.3));
}

// The confetti: a party popper's pop and a falling zip.
std::vector<double> Confetti() {
  Noise n;
  std::vector<double> out = Silence(0.4);
  LowPass lp(4000);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = TimeOf(i);
    out[i] = lp(n.Next()) * std::exp(-t * 40) + 0.2 * std::sin(2 * kPi * (1200 - 1500 * t) * t) * std::exp(-t * 8);
  }
  return Edges(Peak(out, 0.4), 0.001);
}

// The music: a quiet eight-bar loop of soft plucks over a bass, at a quarter rate to keep it small.
// Its length is a whole number of beats and the tails of the last notes are folded into the
// start, so it loops without a seam.
std::vector<double> Music(int rate) {
  const double beat = 0.5;  // 120 beats a minute
  const int beats = 32;
  const size_t n = static_cast<size_t>(rate * beat * beats), tail = static_cast<size_t>(rate * 1.5);
  std::vector<double> out(n + tail, 0.0);
  const double chords[4][3] = {{262, 330, 392}, {220, 262, 330}, {175, 220, 262}, {196, 247, 294}};  // C Am F G
  auto pluck = [&](double at, double f, double decay, double gain) {
    const auto start = static_cast<size_t>(at * rate);
    for (size_t i = start; i < out.size() && i < start + tail; ++i) {
      double t = static_cast<double>(i - start) / rate;
      out[i] += gain * std::sin(2 * kPi * f * t) * std::exp(-t * decay) * std::min(1.0, t / 0.01);
    }
  };
  const int pattern[] = {0, 1, 2, 1};
  for (int b = 0; b < beats; ++b) {
    const double* chord = chords[(b / 8) % 4];
    double at = b * beat;
    if (b % 4 == 0) pluck(at, chord[0] / 2, 2.5, 0.5);
    pluck(at, chord[pattern[b % 4]] * 2, 6, 0.25);
    if (b % 2 == 1) pluck(at + beat / 2, chord[2] * 2, 8, 0.12);
  }
  for (size_t i = 0; i < tail; ++i) out[i] += out[n + i];
  out.resize(n);
  return Peak(out, 0.3);
}
}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "content/sounds";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  constexpr int kMusicRate = kRate / 4;
  struct Sound {
    const char* file;
    std::vector<double> samples;
    int rate;
  } sounds[] = {{"click.wav", Click(), kRate},          {"coin.wav", Coin(), kRate},
                {"spray_hiss.wav", SprayHiss(), kRate}, {"step_done.wav", StepDone(), kRate},
                {"picture_done.wav", PictureDone(), kRate}, {"scrape.wav", Scrape(), kRate},
                {"smear.wav", Smear(), kRate},          {"rustle.wav", Rustle(), kRate},
                {"splash.wav", Splash(), kRate},        {"coin_land.wav", CoinLand(), kRate},
                {"purchase.wav", Purchase(), kRate},    {"whoosh.wav", Whoosh(), kRate},
                {"confetti.wav", Confetti(), kRate},    {"music.wav", Music(kMusicRate), kMusicRate}};
  for (const Sound& s : sounds) {
    if (!WriteWav(folder / s.file, s.samples, s.rate)) {
      std::fprintf(stderr, "sf_make_sounds: cannot write %s\n", (folder / s.file).string().c_str());
      return 1;
    }
    std::printf("%s\n", (folder / s.file).string().c_str());
  }
  return 0;
}
