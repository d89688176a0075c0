// Writes the interface's sounds into content/sounds/ (or the folder given as the one
// argument): the click and the coin chime, synthesised here so the game
// ships no recording it did not make itself. Rerun after changing a sound:
//
//   build/release/sf_make_sounds content/sounds
//
// All are 16-bit mono PCM WAV at 44100 Hz, the rate the desktop front end mixes at.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

bool WriteWav(const std::filesystem::path& path, const std::vector<double>& samples) {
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
  u32(kRate);
  u32(kRate * 2);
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

std::vector<double> Click() {
  std::vector<double> out(static_cast<size_t>(kRate * 0.035));
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    out[i] = 0.6 * std::sin(2 * kPi * 1800 * t) * std::exp(-t * 160);
  }
  return out;
}

std::vector<double> Coin() {
  std::vector<double> out(static_cast<size_t>(kRate * 0.35));
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double f = t < 0.08 ? 988 : 1319;  // B5 then E6
    double since = t < 0.08 ? t : t - 0.08;
    out[i] = 0.45 * std::sin(2 * kPi * f * t) * std::exp(-since * 12) * (t < 0.004 ? t / 0.004 : 1);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "content/sounds";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct Sound {
    const char* file;
    std::vector<double> samples;
  } sounds[] = {{"click.wav", Click()}, {"coin.wav", Coin()}};
  for (const Sound& s : sounds) {
    if (!WriteWav(folder / s.file, s.samples)) {
      std::fprintf(stderr, "sf_make_sounds: cannot write %s\n", (folder / s.file).string().c_str());
      return 1;
    }
    std::printf("%s\n", (folder / s.file).string().c_str());
  }
  return 0;
}
