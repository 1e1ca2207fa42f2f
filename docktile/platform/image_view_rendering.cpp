#include "docktile/platform/image_view_rendering.h"

#include <algorithm>
#include <cmath>

namespace tovrin::docktile {
namespace {

std::uint32_t pixelsFor(double points) {
  if (!(points > 0)) return 0;
  return static_cast<std::uint32_t>(std::min(std::round(points), double{maxTilePixels}));
}

// The source pixels that contribute to one destination pixel, with their weights.
struct Taps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

// A tent filter: bilinear when enlarging, widened to the scale when reducing so every
// source pixel counts.
std::vector<Taps> tapsFor(std::uint32_t sourceLength, std::uint32_t drawnLength) {
  std::vector<Taps> all(drawnLength);
  const double scale = static_cast<double>(drawnLength) / sourceLength;
  const double radius = std::max(1.0, 1.0 / scale);
  for (std::uint32_t d = 0; d < drawnLength; ++d) {
    const double centre = (d + 0.5) / scale - 0.5;
    const auto low = static_cast<std::int64_t>(std::floor(centre - radius)) + 1;
    const auto high = static_cast<std::int64_t>(std::ceil(centre + radius)) - 1;
    Taps& taps = all[d];
    const std::int64_t first = std::max<std::int64_t>(0, low);
    const std::int64_t last = std::min<std::int64_t>(sourceLength - 1, high);
    taps.first = static_cast<std::uint32_t>(first);
    float total = 0;
    for (std::int64_t s = first; s <= last; ++s) {
      float w = static_cast<float>(1.0 - std::fabs(static_cast<double>(s) - centre) / radius);
      if (w < 0) w = 0;
      taps.weights.push_back(w);
      total += w;
    }
    if (taps.weights.empty()) {  // only when the centre falls outside: use the edge pixel
      taps.first = static_cast<std::uint32_t>(
          std::clamp(std::round(centre), 0.0, static_cast<double>(sourceLength - 1)));
      taps.weights.push_back(1);
      total = 1;
    }
    for (float& w : taps.weights) w /= total;
  }
  return all;
}

}  // namespace

Image renderImageView(const ImageView& view) {
  Image out;
  out.width = pixelsFor(view.frame.width);
  out.height = pixelsFor(view.frame.height);
  out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  const Image* source = view.image.get();
  if (source == nullptr || source->width == 0 || source->height == 0 || out.width == 0 ||
      out.height == 0 || source->rgba.size() < std::size_t{source->width} * source->height * 4) {
    return out;
  }

  // Only proportional fitting is drawn faithfully; the plug-in uses nothing else.
  const double scale = std::min(static_cast<double>(out.width) / source->width,
                                static_cast<double>(out.height) / source->height);
  const auto drawnWidth =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(source->width * scale)));
  const auto drawnHeight =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(source->height * scale)));
  const std::uint32_t left = (out.width - std::min(drawnWidth, out.width)) / 2;
  const std::uint32_t top = (out.height - std::min(drawnHeight, out.height)) / 2;
  const std::vector<Taps> columns = tapsFor(source->width, drawnWidth);
  const std::vector<Taps> rows = tapsFor(source->height, drawnHeight);

  // Premultiplied floats, so transparent pixels lend no colour to their neighbours.
  std::vector<float> premultiplied(std::size_t{source->width} * source->height * 4);
  for (std::size_t i = 0; i < premultiplied.size(); i += 4) {
    const float alpha = static_cast<float>(source->rgba[i + 3]) / 255.0f;
    for (int c = 0; c < 3; ++c) {
      premultiplied[i + c] = static_cast<float>(source->rgba[i + c]) / 255.0f * alpha;
    }
    premultiplied[i + 3] = alpha;
  }
  // Horizontal pass: source rows by drawn columns.
  std::vector<float> wide(std::size_t{source->height} * drawnWidth * 4, 0);
  for (std::uint32_t y = 0; y < source->height; ++y) {
    for (std::uint32_t x = 0; x < drawnWidth; ++x) {
      const Taps& taps = columns[x];
      float* target = &wide[(std::size_t{y} * drawnWidth + x) * 4];
      for (std::size_t k = 0; k < taps.weights.size(); ++k) {
        const float* from = &premultiplied[(std::size_t{y} * source->width + taps.first + k) * 4];
        for (int c = 0; c < 4; ++c) target[c] += taps.weights[k] * from[c];
      }
    }
  }
  // Vertical pass, straight into the frame.
  for (std::uint32_t y = 0; y < drawnHeight && top + y < out.height; ++y) {
    const Taps& taps = rows[y];
    for (std::uint32_t x = 0; x < drawnWidth && left + x < out.width; ++x) {
      float pixel[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < taps.weights.size(); ++k) {
        const float* from = &wide[(std::size_t{taps.first + k} * drawnWidth + x) * 4];
        for (int c = 0; c < 4; ++c) pixel[c] += taps.weights[k] * from[c];
      }
      std::uint8_t* target = &out.rgba[(std::size_t{top + y} * out.width + left + x) * 4];
      const float alpha = std::clamp(pixel[3], 0.0f, 1.0f);
      for (int c = 0; c < 3; ++c) {
        const float straight = alpha > 0 ? pixel[c] / alpha : 0;
        target[c] = static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255));
      }
      target[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
    }
  }
  return out;
}

}  // namespace tovrin::docktile
