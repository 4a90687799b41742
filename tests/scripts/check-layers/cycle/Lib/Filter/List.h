#pragma once
#include "Core/Session.h"

#include "Art/Paint.h"
