#pragma once

// Everything of the core library in one include.
#include "BaseCommand.h"
#include "CommandManager.h"
#include "CreatorManager.h"
#include "ModuleManager.h"
#include "ModuleObject.h"
#include "NetManager.h"
#include "NetObject.h"
#include "QLog.h"
#include "Translator.h"
#include "VersionManager.h"
