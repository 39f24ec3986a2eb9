#pragma once

// Everything of the module framework in one include.
#include <vexa/zuno/BModule.h>
#include <vexa/zuno/BUnit.h>
#include <vexa/zuno/CenterWidget.h>
#include <vexa/zuno/DoubleSpin.h>
#include <vexa/zuno/Factory.h>
#include <vexa/zuno/Registrar.h>
#include <vexa/zuno/TopMenu.h>
#include <vexa/zuno/TouchButton.h>
