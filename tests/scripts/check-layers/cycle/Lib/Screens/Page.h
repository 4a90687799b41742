#pragma once
#include "Models/Habit.h"
