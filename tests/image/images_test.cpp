/*
 * Tests the cache that turns image references and generated bitmaps into numbered images. The
 * cache is passed as a value: each call takes it by move and gives back its successor, so calls
 * must be chained and the newest cache kept. Equal numbers mean that two requests share one image;
 * different numbers mean that the transform or the bitmap differs. Input files live in a scratch
 * directory that is removed when its owner goes out of scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "css/props/box_overflow.h"
#include "fixture.h"
#include "image/images.h"
#include "image/jpeg.h"

namespace zelvar {
namespace {

namespace fs = std::filesystem;

struct scratch {
  // The process id keeps test programs running at the same time out of each other's directory.
  // Being a member initialiser, this runs before the constructor body that creates the directory.
  fs::path dir = fs::temp_directory_path() / ("zelvar-images-" + std::to_string(::getpid()));
  scratch() { fs::create_directories(dir / "sub"); }
  ~scratch() { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& content) const {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone receives its path.
    std::ofstream(dir / name, std::ios::binary) << content;
    return (dir / name).string();
  }
};

resource::locator::locator file(const std::string& path) { return resource::locator::parse_absolute("file://" + path); }

TEST(Images, OneEntryPerFileAndOneNumberPerTransform) {
  scratch s;
  test::kept_log log;
  auto loader = test::make_loader(log.handle);
  const std::string png = s.write("a.png", test::tiny_png());
  fs::create_symlink(png, s.dir / "link.png");
  std::string rgb(8 * 8 * 3, 'x');
  const std::string jpeg_path = s.write(
      "b.jpg", std::string(image::jpeg::compress_pixels_to_jpeg(8, 8, 3, 8, std::nullopt, 80, bytes::from_string(rgb))
                               ->view()));
  auto cache = images::init_images({});
  const images::zelvar_image_magic plain;
  auto load = [&](const std::string& path, const images::zelvar_image_magic& magic) {
    auto [id, next] = images::load_image_info_from_locator(log.handle, loader, file(path), magic, std::move(cache));
    // The call above consumed the old cache. Without this step the next load would start from a
    // moved-from value and find no earlier entry.
    cache = std::move(next);
    return id;
  };
  auto a = load(png, plain);
  auto b = load(s.dir.string() + "/sub/../a.png", plain);
  auto c = load((s.dir / "link.png").string(), plain);
  ASSERT_TRUE(a && b && c);
  // The ".." spelling and the symbolic link both lead to a.png, so three references make one
  // entry, keyed by the file and not by the text of its path.
  EXPECT_EQ(cache.remote_cache.size(), 1u);
  EXPECT_EQ(a->image_num, b->image_num);
  EXPECT_EQ(a->image_num, c->image_num);
  EXPECT_EQ(std::get<images::image_source_external>(a->image_source).transform.image_resample,
            images::image_resample{images::resample_none{}});

  images::zelvar_image_magic verbatim;
  verbatim.source_jpeg_option = images::jpeg_verbatim{};
  auto j1 = load(jpeg_path, plain);
  auto j2 = load(jpeg_path, verbatim);
  auto j3 = load(jpeg_path, plain);
  ASSERT_TRUE(j1 && j2 && j3);
  EXPECT_NE(j1->image_num, j2->image_num);
  // Stripping and verbatim copying are different transforms of one file and get different numbers;
  // going back to the plain options finds the first number again.
  EXPECT_EQ(j1->image_num, j3->image_num);
  EXPECT_TRUE(std::get<images::image_source_external>(j1->image_source).transform.image_strip_jpeg);
  EXPECT_FALSE(std::get<images::image_source_external>(j2->image_source).transform.image_strip_jpeg);
  images::zelvar_image_magic recompress;
  recompress.source_nonjpeg_option = images::convert_to_jpeg{};
  auto converted = load(png, recompress);
  ASSERT_TRUE(converted);
  // The source is a PNG, so the wish for JPEG becomes a compression step; an option without a
  // value of its own yields 92.
  EXPECT_EQ(std::get<images::image_source_external>(converted->image_source).transform.image_resample,
            images::image_resample{images::resample_compress_jpeg{92}});

  // A missing file: one warning for the first reference, none later.
  EXPECT_FALSE(load(s.dir.string() + "/missing.png", plain));
  EXPECT_FALSE(load(s.dir.string() + "/missing.png", plain));
  EXPECT_EQ(log.count("can't open input file: "), 1);
  resource::loader::free(loader);
}

TEST(Images, GeneratedBitmapsShareByContent) {
  auto cache = images::init_images({});
  // Two pixels, both with alpha 0xFF, which is why the bitmap is expected to count as having no
  // alpha.
  const auto opaque = bytes::from_string(std::string("\x01\x02\x03\xff\x04\x05\x06\xff", 8));
  auto [a, c1] = images::add_rgba_bitmap(2, 1, opaque, std::move(cache));
  auto [b, c2] = images::add_rgba_bitmap(2, 1, opaque, std::move(c1));
  auto [c, c3] = images::add_rgba_bitmap(1, 2, opaque, std::move(c2));
  EXPECT_EQ(a.image_num, b.image_num);
  // The bytes are the same but 2 x 1 is not 1 x 2, so the dimensions belong to the identity.
  EXPECT_NE(a.image_num, c.image_num);
  EXPECT_FALSE(a.image_info.image_has_alpha);
  EXPECT_FALSE(images::has_16_bit_image(c3));

  image::image_info info;
  info.image_width = 100;
  info.image_height = 50;
  // Orientation 6 is a quarter turn: from_image swaps 100 x 50 to 50 x 100, while none keeps the
  // stored size.
  info.image_orientation = image::orientation_flags_from_tag(6).value();
  EXPECT_EQ(images::oriented_size(css::box::image_orientation::from_image, info), (std::pair{50, 100}));
  EXPECT_EQ(images::oriented_size(css::box::image_orientation::none, info), (std::pair{100, 50}));
}

}  // namespace
}  // namespace zelvar
