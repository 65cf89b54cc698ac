// Writes the built-in gray, linear RGB and stand-in sRGB profiles into
// data/icc/ with Little CMS:
//   g++ -O2 scripts/make-icc-profiles.cpp -llcms2 -o /tmp/make-icc && /tmp/make-icc data/icc
// The dates are fixed so that the files are the same on every run.
#include <lcms2.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

cmsToneCurve* srgb_curve() {
  // The sRGB transfer function, tabulated at 1,024 points.
  std::vector<cmsUInt16Number> table(1024);
  // Order is exponent, scale, offset, linear slope, threshold. Both pieces give about 0.0031 at
  // the threshold 0.04045, so the curve has no visible step there.
  cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* exact = cmsBuildParametricToneCurve(nullptr, 4, params);
  // Dividing by size - 1 makes the samples hit both ends exactly: index 0 maps to 0, index 1 to 64
  // and index 1023 to 65535.
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = cmsEvalToneCurve16(exact, static_cast<cmsUInt16Number>(i * 65535 / (table.size() - 1)));
  cmsFreeToneCurve(exact);
  return cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
}

// cmsWriteTag keeps its own copy of the text, which is why one mlu can be refilled for the second
// tag and freed at the end.
void describe(cmsHPROFILE p, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
  cmsMLUsetASCII(mlu, "en", "US", "No copyright, use freely");
  cmsWriteTag(p, cmsSigCopyrightTag, mlu);
  cmsMLUfree(mlu);
}

bool save(cmsHPROFILE p, double version, const std::string& path) {
  cmsSetProfileVersion(p, version);
  cmsSetDeviceClass(p, cmsSigDisplayClass);
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only reports the size; the second fills the bytes.
  cmsSaveProfileToMem(p, nullptr, &size);
  std::vector<unsigned char> bytes(size);
  cmsSaveProfileToMem(p, bytes.data(), &size);
  // Fixed creation date: 2000-01-01 00:00:00.
  const unsigned short date[6] = {2000, 1, 1, 0, 0, 0};
  // The header holds the date at offset 24 as six big-endian 16-bit numbers, so 2000 becomes 07 D0
  // in bytes 24 and 25. Patching the saved bytes replaces the time of the run.
  for (int i = 0; i < 6; ++i) {
    bytes[24 + 2 * i] = static_cast<unsigned char>(date[i] >> 8);
    bytes[25 + 2 * i] = static_cast<unsigned char>(date[i]);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and a failed final
  // flush also counts as failure.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-icc-profiles DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};

  // One curve serves the gray profile and all three sRGB channels; the profiles copy it, so it is
  // freed once, below.
  cmsToneCurve* curve = srgb_curve();
  cmsHPROFILE gray = cmsCreateGrayProfile(&d65, curve);
  describe(gray, "sGray");
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE srgb = cmsCreateRGBProfile(&d65, &primaries, curves);
  describe(srgb, "sRGB IEC61966-2-1 black scaled");
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* linears[3] = {linear, linear, linear};
  cmsHPROFILE lin = cmsCreateRGBProfile(&d65, &primaries, linears);
  describe(lin, "sRGB IEC61966-2-1 black scaled (linear TRC)");

  // Stops at the first failed save, leaving later files unwritten, but the clean-up below still
  // runs.
  const bool ok = save(gray, 2.1, dir + "/gray.icc") && save(srgb, 2.1, dir + "/sRGB_IEC61966-2-1_black_scaled.icc") &&
                  save(lin, 2.0, dir + "/linear_rgb.icc");
  cmsCloseProfile(gray);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lin);
  cmsFreeToneCurve(curve);
  cmsFreeToneCurve(linear);
  return ok ? 0 : 1;
}
