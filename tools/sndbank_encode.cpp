/*
 * Turns 16-bit samples into the bank's table, data and name list, and stereo music into
 * disc-stream frames. Both encoders work by trial: for each frame they run the decoder's own
 * arithmetic over every predictor and scale and keep the pair with the least squared error. The
 * history carried to the next frame is what the decoder will hold, not the source samples, so
 * errors do not build up unseen. BuildBank encodes its ADPCM samples through EncodeAdpcm and
 * stores the others as plain PCM. Resample is a separate step to run before EncodeDiscStream,
 * which takes interleaved stereo and knows no rate.
 */
#include "tools/sndbank_encode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/audio/SP.h"
#include "host/os/Endian.h"

namespace sndbank {

namespace {

using host::os::StoreBE16;
using host::os::StoreBE32;

// Fourteen nibbles fill 7 bytes, which with the header byte make the 8-byte frame. The nibble
// addresses in BuildBank rely on the same 14.
constexpr int kFrameSamples = 14;

int16_t Clamp16(int64_t v) {
    return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

// The voice's decoding rule for one nibble.
int16_t DecodeNibble(int nibble, int scale, int c1, int c2, int16_t yn1, int16_t yn2) {
    // The coefficients have 11 fraction bits, so the nibble's step is raised by 2048 to match, and
    // 1024 rounds the final shift. With zero coefficients, nibble 3 at scale 4 gives 3 * 16 * 2048
    // + 1024 = 99328, which shifts down to 48.
    int64_t v = int64_t(c1) * yn1 + int64_t(c2) * yn2 + int64_t(nibble) * (int64_t(1) << scale) * 2048 + 1024;
    return Clamp16(v >> 11);
}

// Least-squares second-order predictor of the whole sound, in s5.11, kept stable.
void OwnPredictor(const std::vector<int16_t>& s, int16_t& c1, int16_t& c2) {
    // Sums for the 2x2 normal equations. Each term needs two earlier samples, so a sound shorter
    // than three leaves them all 0 and gets the pair 0, 0.
    double r00 = 0, r01 = 0, r11 = 0, r0x = 0, r1x = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
        double x = s[i], a = s[i - 1], b = s[i - 2];
        r00 += a * a;
        r01 += a * b;
        r11 += b * b;
        r0x += a * x;
        r1x += b * x;
    }
    double det = r00 * r11 - r01 * r01;
    double a1 = 0, a2 = 0;
    // The determinant is judged relative to the signal's energy. A constant sound makes both past
    // samples proportional and the system singular; the first-order fit then gives a1 = 1, stored
    // as 2048.
    if (std::fabs(det) > 1e-9 * (r00 * r11 + 1)) {
        a1 = (r0x * r11 - r1x * r01) / det;
        a2 = (r00 * r1x - r01 * r0x) / det;
    } else if (r00 > 0) {
        a1 = r0x / r00;
    }
    // Limited before scaling, so the stored values stay within 2028 and 4076 in magnitude and fit
    // 16 bits.
    a2 = std::clamp(a2, -0.99, 0.99);
    a1 = std::clamp(a1, -1.99, 1.99);
    c1 = int16_t(std::lround(a1 * 2048));
    c2 = int16_t(std::lround(a2 * 2048));
}

} // namespace

AdpcmData EncodeAdpcm(const std::vector<int16_t>& samples, uint32_t loopStart) {
    AdpcmData out;
    // Fixed pairs: silence-friendly, first order at 1 and 0.5, and second-order curves.
    static const int16_t kFixed[14] = {0,     0,    2048,  0,    1024,  0,    3584,
                                       -1536, 4096, -2048, 3072, -1024, 1536, -512};
    // Pair 0 is fitted to this sound and pairs 1 to 7 are the fixed ones, so a poor fit costs
    // nothing: each frame picks its own pair.
    OwnPredictor(samples, out.coefs[0], out.coefs[1]);
    std::copy(kFixed, kFixed + 14, out.coefs + 2);

    // Rounded up to whole frames: 15 samples take 2 frames, 16 bytes, and the 13 missing samples
    // are encoded towards 0.
    const std::size_t frameCount = (samples.size() + kFrameSamples - 1) / kFrameSamples;
    out.frames.assign(frameCount * 8, 0);
    int16_t yn1 = 0, yn2 = 0;
    for (std::size_t f = 0; f < frameCount; ++f) {
        int64_t bestError = std::numeric_limits<int64_t>::max();
        uint8_t bestHeader = 0;
        uint8_t bestNibbles[kFrameSamples] = {};
        int16_t bestDecoded[kFrameSamples] = {};
        for (int pair = 0; pair < 8; ++pair) {
            const int c1 = out.coefs[2 * pair], c2 = out.coefs[2 * pair + 1];
            for (int scale = 0; scale <= 12; ++scale) {
                // Each trial starts from the same decoded history; yn1 and yn2 move on only once
                // the frame's winner is known.
                int16_t h1 = yn1, h2 = yn2;
                int64_t error = 0;
                uint8_t nibbles[kFrameSamples];
                int16_t decoded[kFrameSamples];
                for (int i = 0; i < kFrameSamples; ++i) {
                    std::size_t at = f * kFrameSamples + std::size_t(i);
                    int32_t target = at < samples.size() ? samples[at] : 0;
                    int64_t predicted = int64_t(c1) * h1 + int64_t(c2) * h2;
                    double step = double(int64_t(1) << scale) * 2048.0;
                    // DecodeNibble solved for the nibble. For target 100, no prediction and scale
                    // 4, 204800 / 32768 = 6.25 rounds to 6, which decodes to 96.
                    int nibble = int(std::lround((double(target) * 2048.0 - double(predicted)) / step));
                    nibble = std::clamp(nibble, -8, 7);
                    int16_t d = DecodeNibble(nibble, scale, c1, c2, h1, h2);
                    // The neighbouring nibble may round better once the clamp and rounding are in.
                    for (int other : {nibble - 1, nibble + 1}) {
                        if (other < -8 || other > 7) continue;
                        int16_t e = DecodeNibble(other, scale, c1, c2, h1, h2);
                        if (std::abs(e - target) < std::abs(d - target)) {
                            d = e;
                            nibble = other;
                        }
                    }
                    error += int64_t(d - target) * (d - target);
                    nibbles[i] = uint8_t(nibble & 0xF);
                    decoded[i] = d;
                    h2 = h1;
                    h1 = d;
                    // A trial that can no longer win stops here with its arrays partly filled; the
                    // strict comparison below keeps them from being copied.
                    if (error >= bestError) break;
                }
                if (error < bestError) {
                    bestError = error;
                    // Pair in the high four bits, scale in the low four: pair 3 at scale 5 is
                    // 0x35.
                    bestHeader = uint8_t(pair << 4 | scale);
                    std::copy(nibbles, nibbles + kFrameSamples, bestNibbles);
                    std::copy(decoded, decoded + kFrameSamples, bestDecoded);
                }
            }
        }
        uint8_t* frame = out.frames.data() + f * 8;
        frame[0] = bestHeader;
        for (int i = 0; i < kFrameSamples; i += 2)
            frame[1 + i / 2] = uint8_t(bestNibbles[i] << 4 | bestNibbles[i + 1]);
        if (f == 0) out.firstPredScale = bestHeader;
        for (int i = 0; i < kFrameSamples; ++i) {
            std::size_t at = f * kFrameSamples + std::size_t(i);
            // The loop state is the history just before the loop's first sample, so it must be
            // taken before the shift below. A loop from 0 gets 0, 0.
            if (at == loopStart) {
                out.loopPredScale = bestHeader;
                out.loopYn1 = yn1;
                out.loopYn2 = yn2;
            }
            yn2 = yn1;
            yn1 = bestDecoded[i];
        }
    }
    return out;
}

// Builds the bank in sample order, so a sample's position is its index in both table and name
// list. On false, error says why and the bank is left partly filled; the caller must not use it.
bool BuildBank(const std::vector<Sample>& samples, Bank& bank, std::string& error) {
    namespace sp = host::audio::sp;
    std::size_t adpcmCount = 0;
    for (const Sample& s : samples) adpcmCount += s.format == Format::Adpcm;
    // Table layout: header, one entry per sample, then one decoder record per ADPCM sample. The
    // full size is set up front, since entries and records are filled side by side.
    const std::size_t entriesEnd = sp::kHeaderBytes + samples.size() * sp::kEntryBytes;
    bank.table.assign(entriesEnd + adpcmCount * sp::kDecoderInfoBytes, 0);
    bank.data.clear();
    bank.names.clear();
    StoreBE32(bank.table.data(), uint32_t(samples.size()));
    std::size_t record = entriesEnd;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const Sample& s = samples[index];
        if (s.samples.empty()) {
            error = "\"" + s.name + "\" has no samples";
            return false;
        }
        if (s.loop && s.loopStart >= s.samples.size()) {
            error = "\"" + s.name + "\": loop start " + std::to_string(s.loopStart) + " lies past its " +
                    std::to_string(s.samples.size()) + " samples";
            return false;
        }
        // The name is written between quotes on a line of its own, which a quote, backslash or
        // line break would spoil.
        if (s.name.empty() || s.name.find_first_of("\"\\\r\n") != std::string::npos) {
            error = "sample name \"" + s.name + "\" cannot be written to the name list";
            return false;
        }
        if (s.sampleRate == 0) {
            error = "\"" + s.name + "\" has no sample rate";
            return false;
        }
        // Every sample starts on a 32-byte boundary of the bank.
        bank.data.resize((bank.data.size() + 31) & ~std::size_t(31));
        const std::size_t offset = bank.data.size();
        const std::size_t n = s.samples.size();
        uint32_t type, current, end, loop;
        if (s.format == Format::Adpcm) {
            // An unlooped sound passes its length as the loop start. That may still match a
            // padding sample of the last frame, so the loop fields are written as 0 below unless
            // the sound loops.
            AdpcmData a = EncodeAdpcm(s.samples, s.loop ? s.loopStart : uint32_t(n));
            bank.data.insert(bank.data.end(), a.frames.begin(), a.frames.end());
            auto nibble = [&](std::size_t i) { return uint64_t(offset) * 2 + (i / 14) * 16 + 2 + i % 14; };
            type = s.loop ? sp::kAdpcmLooped : sp::kAdpcm;
            // ADPCM addresses count nibbles, 16 to a frame, the first two being the header. From
            // offset 0, sample 0 is at 2, sample 13 at 15 and sample 14 at 18.
            current = uint32_t(nibble(0));
            end = uint32_t(nibble(n - 1));
            loop = s.loop ? uint32_t(nibble(s.loopStart)) : 0;
            // The last sample has the highest address, so this one test on the 64-bit value covers
            // all three casts above.
            if (nibble(n - 1) >= (uint64_t(1) << 32)) {
                error = "the bank is too large for nibble addresses";
                return false;
            }
            uint8_t* d = bank.table.data() + record;
            for (int c = 0; c < 16; ++c) StoreBE16(d + 2 * c, uint16_t(a.coefs[c]));
            StoreBE16(d + 32, 0);
            StoreBE16(d + 34, a.firstPredScale);
            StoreBE16(d + 36, 0);
            StoreBE16(d + 38, 0);
            StoreBE16(d + 40, s.loop ? a.loopPredScale : 0);
            StoreBE16(d + 42, uint16_t(s.loop ? a.loopYn1 : 0));
            StoreBE16(d + 44, uint16_t(s.loop ? a.loopYn2 : 0));
            // The entry points to its decoder record by byte offset from the table's start; PCM
            // entries keep the 0 from the initial fill.
            StoreBE32(bank.table.data() + sp::kHeaderBytes + index * sp::kEntryBytes + 24, uint32_t(record));
            record += sp::kDecoderInfoBytes;
        } else if (s.format == Format::Pcm16) {
            for (int16_t v : s.samples) {
                bank.data.push_back(uint8_t(uint16_t(v) >> 8));
                bank.data.push_back(uint8_t(v & 0xFF));
            }
            type = s.loop ? sp::kPcm16Looped : sp::kPcm16;
            // PCM16 addresses count 16-bit samples, so byte offset 64 becomes 32. The 32-byte
            // alignment keeps the division exact, and end is the last sample itself, not one past
            // it.
            current = uint32_t(offset / 2);
            end = uint32_t(offset / 2 + n - 1);
            loop = s.loop ? uint32_t(offset / 2 + s.loopStart) : 0;
        } else {
            // Only the high byte is kept, still signed: -300 is 0xFED4 and becomes 0xFE, which is
            // -2.
            for (int16_t v : s.samples) bank.data.push_back(uint8_t(uint16_t(v) >> 8));
            type = s.loop ? sp::kPcm8Looped : sp::kPcm8;
            current = uint32_t(offset);
            end = uint32_t(offset + n - 1);
            loop = s.loop ? uint32_t(offset + s.loopStart) : 0;
        }
        uint8_t* e = bank.table.data() + sp::kHeaderBytes + index * sp::kEntryBytes;
        StoreBE32(e + 0, type);
        StoreBE32(e + 4, s.sampleRate);
        StoreBE32(e + 8, loop);
        StoreBE32(e + 12, end);
        StoreBE32(e + 16, end);
        StoreBE32(e + 20, current);
        bank.names += "SFX(\"" + s.name + "\", " + std::to_string(index) + ");\n";
    }
    bank.data.resize((bank.data.size() + 31) & ~std::size_t(31));
    return true;
}

namespace {

// The disc-stream decoder's prediction from the last two values (which carry 6 extra bits).
int32_t StreamPrediction(uint8_t header, int32_t s1, int32_t s2) {
    int32_t prev;
    switch (header >> 4) {
    case 1:
        prev = s1 * 0x3c;
        break;
    case 2:
        prev = s1 * 0x73 - s2 * 0x34;
        break;
    case 3:
        prev = s1 * 0x62 - s2 * 0x37;
        break;
    default:
        prev = 0;
        break;
    }
    // The factors are in 64ths, and 0x20 rounds. Filter 1 takes a last value of 6400 (sample 100)
    // to 6000. The clamp also bounds the history, which keeps the 32-bit products above from
    // overflowing.
    return std::clamp((prev + 0x20) >> 6, -(1 << 21), (1 << 21) - 1);
}

int32_t StreamValue(int nibble, uint8_t header, int32_t prediction) {
    // Nibble 3 at shift 4 gives 12288 >> 4 = 768, then 49152 with the 6 extra bits. The sum is not
    // clamped, because the history keeps the full value.
    return ((nibble * (1 << 12)) >> (header & 0xF)) * (1 << 6) + prediction;
}

} // namespace

// Each 32-byte frame holds 28 stereo pairs: 4 header bytes, then one byte per pair. An odd value
// at the end of the input is dropped.
std::vector<uint8_t> EncodeDiscStream(const std::vector<int16_t>& stereo) {
    constexpr int kPerFrame = 28;
    const std::size_t pairs = stereo.size() / 2;
    // Whole 1 KiB blocks (the reader's packet size), the rest being silent frames.
    const std::size_t frames = ((pairs + kPerFrame - 1) / kPerFrame + 31) / 32 * 32;
    // 1000 pairs need 36 frames, rounded up to 64, or 2048 bytes. The padding is encoded towards 0
    // like any other frame, so the prediction dies away instead of being cut off.
    std::vector<uint8_t> out(frames * 32, 0);
    int32_t s1[2] = {0, 0}, s2[2] = {0, 0};
    for (std::size_t f = 0; f < frames; ++f) {
        uint8_t* frame = out.data() + f * 32;
        for (int channel = 0; channel < 2; ++channel) {
            int64_t bestError = std::numeric_limits<int64_t>::max();
            uint8_t bestHeader = 0;
            uint8_t bestNibbles[kPerFrame] = {};
            int32_t bestS1 = 0, bestS2 = 0;
            for (int filter = 0; filter < 4; ++filter) {
                for (int shift = 0; shift <= 12; ++shift) {
                    uint8_t header = uint8_t(filter << 4 | shift);
                    int32_t a = s1[channel], b = s2[channel];
                    int64_t error = 0;
                    uint8_t nibbles[kPerFrame];
                    for (int i = 0; i < kPerFrame && error < bestError; ++i) {
                        std::size_t at = f * kPerFrame + std::size_t(i);
                        int32_t target = at < pairs ? stereo[2 * at + std::size_t(channel)] : 0;
                        const int32_t prediction = StreamPrediction(header, a, b);
                        // The nibble that lands nearest, and its neighbours for the rounding.
                        double ideal = (double(target) - prediction / 64.0) * double(1 << shift) / 4096.0;
                        // For target 100 with no prediction, shift 4 gives 0.39 and nibble 0,
                        // while shift 8 gives 6.25 and nibble 6, which decodes to 96.
                        int guess = std::clamp(int(std::lround(ideal)), -8, 7);
                        int bestNibble = guess;
                        int64_t nibbleError = std::numeric_limits<int64_t>::max();
                        int32_t bestValue = 0;
                        for (int nibble : {guess - 1, guess, guess + 1}) {
                            if (nibble < -8 || nibble > 7) continue;
                            int32_t value = StreamValue(nibble, header, prediction);
                            // The error is measured on the clamped output, but bestValue keeps the
                            // unclamped value for the next prediction.
                            int32_t d = Clamp16(value >> 6);
                            int64_t e = int64_t(d - target) * (d - target);
                            if (e < nibbleError) {
                                nibbleError = e;
                                bestNibble = nibble;
                                bestValue = value;
                            }
                        }
                        b = a;
                        a = bestValue;
                        error += nibbleError;
                        nibbles[i] = uint8_t(bestNibble & 0xF);
                    }
                    if (error < bestError) {
                        bestError = error;
                        bestHeader = header;
                        std::copy(nibbles, nibbles + kPerFrame, bestNibbles);
                        bestS1 = a;
                        bestS2 = b;
                    }
                }
            }
            frame[channel] = bestHeader;
            frame[2 + channel] = bestHeader; // the header is stored twice
            for (int i = 0; i < kPerFrame; ++i) {
                uint8_t& byte = frame[4 + i];
                // Left goes in the low nibble and right in the high one, each keeping the other's
                // half: left 3 and right 0xA make 0xA3.
                byte = channel == 0 ? uint8_t((byte & 0xF0) | bestNibbles[i])
                                    : uint8_t((byte & 0x0F) | bestNibbles[i] << 4);
            }
            s1[channel] = bestS1;
            s2[channel] = bestS2;
        }
    }
    return out;
}

// Linear interpolation over interleaved frames. fromRate must not be 0, as it divides the frame
// count.
std::vector<int16_t> Resample(const std::vector<int16_t>& in, int channels, uint32_t fromRate,
                              uint32_t toRate) {
    if (fromRate == toRate || in.empty() || channels <= 0) return in;
    const std::size_t frames = in.size() / std::size_t(channels);
    // The product is taken in 64 bits before dividing: 44100 frames at 44100 Hz become 48000 at
    // 48000 Hz.
    const std::size_t outFrames = std::size_t(uint64_t(frames) * toRate / fromRate);
    std::vector<int16_t> out(outFrames * std::size_t(channels));
    for (std::size_t i = 0; i < outFrames; ++i) {
        // Worked out afresh from i rather than added up, so rounding does not drift over a long
        // track.
        double position = double(i) * fromRate / toRate;
        std::size_t at = std::size_t(position);
        double t = position - double(at);
        // The last frame has no successor and is blended with itself, which holds its value.
        std::size_t next = std::min(at + 1, frames - 1);
        for (int c = 0; c < channels; ++c) {
            double a = in[at * std::size_t(channels) + std::size_t(c)];
            double b = in[next * std::size_t(channels) + std::size_t(c)];
            out[i * std::size_t(channels) + std::size_t(c)] = Clamp16(std::lround(a + (b - a) * t));
        }
    }
    return out;
}

} // namespace sndbank
