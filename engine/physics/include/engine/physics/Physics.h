#pragma once

// The whole physics module: bodies, colliders, the world with its queries, and layer masks.

#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
