#pragma once
#include "Art/Paint.h"
