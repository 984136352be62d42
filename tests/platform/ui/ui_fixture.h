// A headless world with the UI system and one 800 x 480 canvas at scale 1.
#pragma once
#include <gtest/gtest.h>

#include "platform/core/device.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_system.h"

namespace aranea::test {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::Device::set_screen_size(800, 480);
        ui = world.add_system<ui::UiSystem>(world, nullptr);
        input = ui::UiInput(world);
        canvas = world.create("Canvas");
        canvas->add<ui::Canvas>();
        canvas->add<ui::RectTransform>();
    }
    // A widget object with a rectangle (lower-left corner and size, canvas units) and an image.
    core::Object* box(const char* name, glm::vec2 at, glm::vec2 size, core::Object* parent = nullptr) {
        core::Object* o = world.create(name, parent ? parent : canvas);
        auto* rt = o->add<ui::RectTransform>();
        rt->set_anchored({0, 0}, at, size);
        o->add<ui::Image>();
        return o;
    }
    core::World world;
    ui::UiSystem* ui = nullptr;
    core::Object* canvas = nullptr;
    ui::UiInput input{world};   // rebound to the UI in SetUp
};

}  // namespace aranea::test
