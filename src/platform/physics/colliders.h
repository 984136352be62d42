// Every collider component at once.
#pragma once
#include "platform/physics/box_collider.h"
#include "platform/physics/box_set_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/sphere_collider.h"
