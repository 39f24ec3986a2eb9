#pragma once

// Everything of the module framework in one include.
#include "BModule.h"
#include "BUnit.h"
#include "CenterWidget.h"
#include "DoubleSpin.h"
#include "Factory.h"
#include "Registrar.h"
#include "TopMenu.h"
#include "TouchButton.h"
