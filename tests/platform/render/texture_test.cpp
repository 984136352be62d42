// Packaged pictures: read once a run and shared, per package root, decoded when first read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/render/picture_cache.h"
#include "platform/render/texture.h"
#include "support/own_temp_dir.h"

using namespace aranea;

namespace {

TEST(TextureLoad, LoadsOfOneFileShareOneDecodedPictureAndRootsStayApart) {
    const std::string old_root = core::Package::root();
    core::Package::set_root(ARANEA_ASSET_BUILD);
    auto a = render::Texture::load("art/ui/button.png");
    auto b = render::Texture::load("art/ui/button.png");
    ASSERT_TRUE(a.is_ok()) << a.why();
    ASSERT_TRUE(b.is_ok());
    EXPECT_EQ(a.value(), b.value()) << "the second load decodes nothing";
    EXPECT_GT(a.value()->width(), 1);
    EXPECT_NE(render::Sprite::load("art/ui/button.png")->texture(), nullptr);
    EXPECT_EQ(render::Sprite::load("art/ui/button.png")->texture(), a.value());

    // Its size is known at once; its pixels wait for the first reader.
    auto lazy = render::Texture::load("art/ui/lock.png");
    ASSERT_TRUE(lazy.is_ok()) << lazy.why();
    EXPECT_FALSE(lazy.value()->decoded()) << "loading a picture decodes nothing";
    EXPECT_GT(lazy.value()->height(), 1);
    EXPECT_FALSE(render::Sprite::load("art/ui/lock.png")->texture()->decoded()) << "nor does making a sprite of it";
    const std::vector<uint8_t>& first = lazy.value()->pixels();
    EXPECT_TRUE(lazy.value()->decoded());
    EXPECT_EQ(first.size(), size_t(lazy.value()->width()) * size_t(lazy.value()->height()) * 4);
    EXPECT_EQ(first, render::Texture::from_image_bytes(*core::read_file(std::string(ARANEA_ASSET_BUILD) + "/art/ui/lock.png"))
                         .value()
                         ->pixels());

    // Another package root is another set of files, even under the same names.
    const auto other = std::filesystem::temp_directory_path() / ("aranea-tex-" + std::to_string(::getpid()));
    std::filesystem::create_directories(other / "art/ui");
    std::filesystem::copy_file(std::string(ARANEA_ASSET_BUILD) + "/art/ui/button_pressed.png",
                               other / "art/ui/button.png");
    // A picture cut short after its header: its size reads, its pixels do not.
    auto whole = core::read_file(std::string(ARANEA_ASSET_BUILD) + "/art/ui/button.png");
    ASSERT_TRUE(whole.has_value());
    ASSERT_TRUE(core::write_file_atomic((other / "art/ui/cut.png").string(), whole->substr(0, 120)));
    core::Package::set_root(other.string());
    auto c = render::Texture::load("art/ui/button.png");
    auto cut = render::Texture::load("art/ui/cut.png");
    core::Package::set_root(old_root);
    std::filesystem::remove_all(other);
    ASSERT_TRUE(c.is_ok()) << c.why();
    EXPECT_NE(c.value(), a.value());
    EXPECT_EQ(c.value()->pixels(), render::Texture::from_image_bytes(
                                       *core::read_file(std::string(ARANEA_ASSET_BUILD) + "/art/ui/button_pressed.png"))
                                       .value()
                                       ->pixels())
        << "the first read decodes the picture";
    ASSERT_TRUE(cut.is_ok()) << cut.why();
    EXPECT_EQ(cut.value()->width(), a.value()->width());
    EXPECT_EQ(cut.value()->pixel(0, 0), render::Color(1, 0, 1, 1)) << "drawn magenta, not left empty";
    EXPECT_FALSE(render::Texture::load("art/ui/no_such_picture.png").is_ok()) << "a miss is not remembered as a hit";
}

}  // namespace

namespace {

std::vector<uint8_t> pattern(int w, int h, uint8_t seed) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 + seed);
    return px;
}

// What a start reads back from the kept pixels, and every entry it must not trust.
TEST(PictureCache, ReadsBackWhatWasKeptAndNothingElse) {
    namespace fs = std::filesystem;
    const fs::path dir = test::own_temp_dir("aranea-picture-cache");
    const render::PictureCache cache((dir / "picturecache").string());
    const std::string backdrop = "packaged bytes of one picture", other = "packaged bytes of another";
    const int w = 512, h = 256;
    const auto px = pattern(w, h, 3);
    EXPECT_FALSE(cache.find(backdrop, w, h)) << "nothing kept yet";
    cache.store(backdrop, w, h, px);
    ASSERT_EQ(cache.find(backdrop, w, h), px);
    EXPECT_FALSE(cache.find(other, w, h)) << "a changed picture reads none of the old pixels";
    EXPECT_FALSE(cache.find(backdrop, h, w)) << "nor a picture of another size";
    cache.store(backdrop, w, h, std::vector<uint8_t>(7)) /* the wrong byte count is refused */;
    EXPECT_EQ(cache.find(backdrop, w, h), px);

    fs::path entry;
    for (const auto& e : fs::directory_iterator(dir / "picturecache")) entry = e.path();
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(entry.extension(), ".rgba") << "no temporary is left beside the entry";
    const std::string whole = core::read_file(entry.string()).value();
    const struct Damage {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"one pixel changed", [&] { std::string s = whole; s[s.size() - 5] ^= 0x40; return s; }()},
        {"longer than its pixels", whole + "x"},
        {"only a header's worth", whole.substr(0, 16)},
        {"empty", ""},
    };
    for (const Damage& d : damaged) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(core::write_file_atomic(entry.string(), d.bytes));
        EXPECT_FALSE(cache.find(backdrop, w, h));
        cache.store(backdrop, w, h, px);  // a start that decodes it writes it anew
        EXPECT_EQ(cache.find(backdrop, w, h), px);
    }
    EXPECT_FALSE(render::PictureCache::worth_keeping(128, 128)) << "small pictures are decoded each time";
    EXPECT_TRUE(render::PictureCache::worth_keeping(1024, 576));
    fs::remove_all(dir);
}

}  // namespace
