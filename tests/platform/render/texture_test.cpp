// Packaged pictures: read once a run and shared, per package root, decoded when first read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/files.h"
#include "platform/render/texture.h"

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
