#pragma once

// Everything needed to start and steer tweens: the handle, the eases and the Tweens starters.
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"
#include "engine/tween/Tweens.h"
