#pragma once

// Everything in engine::math: scalars, vectors, quaternions and Euler angles, matrices,
// colours and the random stream. Space is left-handed, +X right, +Y up, +Z forward; angles
// at this interface are in degrees.

#include "engine/math/Color.h"
#include "engine/math/Matrix.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/math/Scalar.h"
#include "engine/math/Vector.h"
